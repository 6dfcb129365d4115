#pragma once

// The timers the play system runs on: the program's event loop keeps them
// (the main window's TKPlayTimers), the tests' offline loop in theirs. Each
// runs the play system's handler of its name when it fires.

#include <cstddef>

namespace kolvarin {

enum class TKPlayTimer {
    PlayTimer, // 333 ms: TKSystem::Update
    SyncFadeOutProcStartTimer, // 1 ms: TKSystem::SyncFadeOutProcStartTimerTimer
    SyncEndProcStartTimer, // 1 ms: TKSystem::SyncEndProcStartTimerTimer
    FadeOutStopTimer, // the fade time: TKSystem::FadeOutStopTimerTimer
    MoveOnTimer, // 1 ms: TKSystem::MoveOnTimerTimer
    TagsReadTimer, // at once when started from a thread: TKSystem::TagsReadTimerTimer
    StreamOpenedTimer, // at once when started from a thread: TKSystem::StreamOpenedTimerTimer
    EntriesReadTimer, // at once when started from a thread: TKSystem::EntriesReadTimerTimer
};
inline constexpr size_t kPlayTimerCount = 8;

// Without a host the timers never fire.
class TKPlayTimerHost {
public:
    virtual ~TKPlayTimerHost() = default;
    // Enables (with the interval, when above 0) or disables a timer. Main thread.
    virtual void SetTimer(TKPlayTimer, bool /*enabled*/, int /*intervalMs*/ = 0) {}
    // From the audio library's threads, the tag readers' and the opener's:
    // enables a timer through the event loop; never touches the timer from the
    // calling thread.
    virtual void StartTimerFromSync(TKPlayTimer) {}
};

} // namespace kolvarin
