#pragma once

// The timers the play system's helper threads (the device's syncs, the tag
// reader, the opener) start, kept for a benchmark's own event loop, which
// runs their handlers on its thread between periods.

#include <atomic>

#include "playback/ksystem.h"

namespace kbench {

class SyncTimers : public kolvarin::TKPlayTimerHost {
public:
    void StartTimerFromSync(kolvarin::TKPlayTimer t) override
    {
        using kolvarin::TKPlayTimer;
        switch (t) {
        case TKPlayTimer::SyncFadeOutProcStartTimer: fade_ = true; break;
        case TKPlayTimer::SyncEndProcStartTimer: end_ = true; break;
        case TKPlayTimer::TagsReadTimer: tags_ = true; break;
        case TKPlayTimer::StreamOpenedTimer: opened_ = true; break;
        default: break;
        }
    }
    bool Opened() const { return opened_; }
    // Runs the handlers of the timers started since the last call.
    void RunStarted(kolvarin::TKSystem& system)
    {
        if (fade_.exchange(false))
            system.SyncFadeOutProcStartTimerTimer();
        if (end_.exchange(false))
            system.SyncEndProcStartTimerTimer();
        if (tags_.exchange(false))
            system.TagsReadTimerTimer();
        if (opened_.exchange(false))
            system.StreamOpenedTimerTimer();
    }

private:
    std::atomic<bool> fade_{false}, end_{false}, tags_{false}, opened_{false};
};

} // namespace kbench
