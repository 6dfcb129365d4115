/*
 * Runs a single-input renderer's sample timing on the streaming thread, driven by the filter's
 * state calls. OnStop, OnPause, OnRun and the flush calls set flags under stateLock_ and notify
 * stateChanged_, which wakes Receive and WaitUntil. Receive records any type change and drops
 * samples that end before the segment. In a pause it renders the first sample as preroll and then
 * holds until the run. Otherwise it waits for the sample's start by the clock before Render.
 * EndOfStream waits for the last stop time and then posts EC_COMPLETE.
 */
#include "media/core/renderer.h"

#include <algorithm>
#include <chrono>

#include "media/core/graphif.h"

namespace kolvarin::media {

Renderer::Renderer(const CLSID& clsid, std::u16string name) : BaseFilter(clsid, std::move(name))
{
    input_ = &AddInputPin(u"Input");
}

HRESULT Renderer::CheckMediaType(BasePin&, const AMMediaType& type) { return CheckInputType(type); }

HRESULT Renderer::CompleteConnect(BasePin&, IPin*)
{
    // Passes the negotiated type to the subclass so that Render knows the format before the first
    // sample.
    SetInputType(input_->CurrentMediaType());
    return S_OK;
}

REFERENCE_TIME Renderer::StreamTime() const
{
    auto clock = Clock();
    REFERENCE_TIME start = 0;
    {
        // The state and the start of one run: a pause and a new run may
        // come between two reads.
        MutexLock lock(stateLock_);
        if (!clock || StateLocked() != State_Running)
            return 0;
        start = StartTime();
    }
    REFERENCE_TIME now = 0;
    clock->GetTime(&now);
    // Both values are in 100 ns units.
    return now - start;
}

bool Renderer::WaitUntil(REFERENCE_TIME t)
{
    MutexLock lock(stateLock_);
    for (;;) {
        if (Aborted())
            return false;
        if (StateLocked() == State_Running) {
            // StreamTime takes stateLock_ itself, so the lock is dropped around the call; state
            // and abort are then checked again because a stop, flush or pause may have come in
            // between.
            lock.Unlock();
            const REFERENCE_TIME now = StreamTime();
            lock.Lock();
            if (Aborted())
                return false;
            if (StateLocked() == State_Running) {
                if (now >= t)
                    return true;
                // The wait is capped at 10 ms so that clock drift and state changes are noticed.
                // For example, t - now = 500000 (50 ms) gives 50000 µs, which is capped to 10000
                // µs.
                const auto wait = std::chrono::microseconds(std::min<REFERENCE_TIME>((t - now) / 10, 10000));
                lock.WaitFor(stateChanged_, wait);
                continue;
            }
        }
        // Paused or stopped without an abort: sleeps until a state change is notified.
        lock.Wait(stateChanged_);
    }
}

HRESULT Renderer::Receive(InputPin&, IMediaSample* sample)
{
    AMMediaType changed;
    // An S_OK result means that this sample carries a new type.
    if (sample->GetMediaType(&changed) == S_OK) {
        input_->SetCurrentMediaType(changed);
        SetInputType(changed);
    }
    REFERENCE_TIME start = 0, stop = 0;
    const bool timed = Succeeded(sample->GetTime(&start, &stop));
    if (timed && stop <= 0)
        return S_OK; // before the segment start: decoded only to reach it
    {
        MutexLock lock(stateLock_);
        if (Aborted())
            return S_FALSE;
        if (timed)
            lastStop_ = stop;
        // The first sample in a pause is rendered outside the lock, because Render may block.
        // prerolled_ is then set and waiters are notified so that the pause can complete. The
        // sample is held until a run or an abort.
        if (!prerolled_ && StateLocked() == State_Paused) {
            lock.Unlock();
            Render(sample);
            lock.Lock();
            prerolled_ = true;
            stateChanged_.notify_all();
            lock.Wait(stateChanged_,
                      [&]() REQUIRES(stateLock_) { return Aborted() || StateLocked() == State_Running; });
            return Aborted() ? S_FALSE : S_OK;
        }
        // Any later sample, or one that comes while running, counts as prerolled and goes on to
        // the timed wait.
        prerolled_ = true;
    }
    // An aborted wait drops the sample without rendering it.
    if (Scheduled() && timed && Clock() && !WaitUntil(start))
        return S_FALSE;
    Render(sample);
    return S_OK;
}

HRESULT Renderer::EndOfStream(InputPin&)
{
    REFERENCE_TIME stop;
    {
        MutexLock lock(stateLock_);
        endOfStream_ = true;
        prerolled_ = true;
        stop = lastStop_;
    }
    stateChanged_.notify_all();
    // lastStop_ is 0 when no timed sample came, so once running the wait ends at once. An aborted
    // wait posts no EC_COMPLETE.
    if (Scheduled() && Clock() && !WaitUntil(stop))
        return S_OK;
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<intptr_t>(static_cast<IBaseFilter*>(this)));
    return S_OK;
}

HRESULT Renderer::BeginFlush(InputPin&)
{
    {
        MutexLock lock(stateLock_);
        flushing_ = true;
        // Clearing prerolled_ makes the first sample after a flush preroll again if the filter is
        // paused.
        prerolled_ = false;
        endOfStream_ = false;
    }
    stateChanged_.notify_all();
    OnFlush();
    return S_OK;
}

HRESULT Renderer::EndFlush(InputPin&)
{
    MutexLock lock(stateLock_);
    flushing_ = false;
    return S_OK;
}

HRESULT Renderer::NewSegment(InputPin&, REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }

void Renderer::OnStop()
{
    {
        MutexLock lock(stateLock_);
        stoppedFlag_ = true;
        prerolled_ = false;
        endOfStream_ = false;
    }
    stateChanged_.notify_all();
    OnFlush();
}

void Renderer::OnPause(FILTER_STATE from)
{
    MutexLock lock(stateLock_);
    stoppedFlag_ = false;
    // Only a pause from stopped starts a new preroll. A pause from running keeps prerolled_, so
    // the next sample waits for the run.
    if (from == State_Stopped) {
        prerolled_ = false;
        endOfStream_ = false;
    }
}

void Renderer::OnRun(REFERENCE_TIME)
{
    MutexLock lock(stateLock_);
    stoppedFlag_ = false;
}

bool Renderer::Intermediate() const
{
    MutexLock lock(stateLock_);
    // The pause is incomplete only while a connected input still owes its first sample and has not
    // ended.
    return !prerolled_ && !endOfStream_ && input_->IsConnected();
}

} // namespace kolvarin::media
