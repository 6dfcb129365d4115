#pragma once

#include <thread>

#include <QObject>

namespace kolvarin {

// FFmpeg's libraries (some 130 with what they bring, 20 MB resident) load on
// a thread of their own once the playlist holds something to play, so the
// first medium does not wait for them; a player with nothing to play goes
// without them. A medium that comes before they are in loads what it needs
// itself. Main thread, after the windows and the playlist exist.
class TKFFmpegPreload : public QObject {
public:
    TKFFmpegPreload();
    // A shutdown waits for the library being loaded only.
    void Stop();

private:
    void StartWhenNeeded();

    std::jthread loader_;
};

} // namespace kolvarin
