#pragma once

#include <array>

#include <QObject>
#include <QTimer>

#include "playback/kplaytimerhost.h"

namespace kolvarin {

// The play system's timers (TKPlayTimer), kept by the main window and
// handed to the play system as its timer host: the play timer (333 ms: the update while
// a medium plays), the fade-out stop, the two single-shot sync timers that
// carry an audio-library callback's track change onto the main thread, the
// single-shot move-on after a failed start, and the readers' and the
// opener's news, run as soon as the event loop takes it. Each timeout runs the
// global play system's handler while AppRunning(), so at shutdown a late
// timer reaches nothing. Main thread only, but for StartFromSync.
class TKPlayTimers : public QObject, public TKPlayTimerHost {
public:
    TKPlayTimers();

    // Enables (with the interval, when above 0) or disables the timer.
    void SetTimer(TKPlayTimer timer, bool enabled, int intervalMs) override;
    // From any thread: the timer starts on the main thread's event loop, or
    // the news timers' work runs there at once.
    void StartTimerFromSync(TKPlayTimer timer) override;

private:
    QTimer& Timer(TKPlayTimer timer) { return timers_[static_cast<size_t>(timer)]; }

    std::array<QTimer, kPlayTimerCount> timers_;
};

} // namespace kolvarin
