/*
 * Inserts a pass-through audio transform into a graph, shows each PCM buffer to a callback and
 * keeps a ring of recent bytes from which the main thread copies the slice that matches the clock.
 * DSPFilter describes the negotiated format, refreshes that description when a sample carries a
 * new type, and feeds the ring either before or after the callback. GetVisualData turns the clock
 * (or, behind one of the listed navigators, the ring's own end time) into a stream time and copies
 * 16384 frames from there. TDSKitQxDSPFilter owns the filter, joins a TFilterGraph, and turns the
 * callback object's calls and a Qt timer's ticks into its handlers. All ring state sits under
 * ringLock_, which is taken before the callback's lock.
 */
#include "video/dskitdspfilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QTimer>

#include "media/core/uuids.h"
#include "media/graph/devenum.h"

namespace kolvarin::video {

using namespace media;

namespace {

// Frames in each visual slice: at 16-bit stereo (block of 4 bytes) a slice is 4 * 16384 = 65536
// bytes.
constexpr int kSliceFrames = 16384;
// At 44100 Hz, 16-bit stereo the ring holds 4 * 44100 * 4 = 705600 bytes.
constexpr int kRingSeconds = 4;
// Only used when a navigator is in the graph: the visual slice then starts this far after the
// oldest byte in the ring instead of at the clock's time.
constexpr REFERENCE_TIME kNavigatorLead = 36200000; // 3.62 s
// Class ids compared with every filter in the graph when the output connects; any match sets
// navigator_.
constexpr GUID kNavigators[] = {
    {0x9B8C4620, 0x2C1A, 0x11D0, {0x84, 0x93, 0x00, 0xA0, 0x24, 0x38, 0xAD, 0x48}},
    {0xAABC1235, 0x776D, 0x11D2, {0x80, 0x10, 0x00, 0x10, 0x4B, 0x9B, 0x85, 0x92}},
    {0x10D5F9E1, 0x0360, 0x11D5, {0x8F, 0x2A, 0x00, 0x80, 0xC8, 0x4E, 0x9C, 0x39}},
};

// A transform filter exposing the DSP and visual interfaces; streaming methods run on the graph's
// thread, the interface getters and setters on the main thread.
class DSPFilter final : public Extend<TransformFilter, IDSKitQxDSPFilterInterface, IDSKitQxDSPFilterVisualInterface> {
public:
    DSPFilter() : Extend(CLSID_DSPFilter, u"DSP Filter", true) {}

    // ---- type checks
    static HRESULT CheckTypes(const AMMediaType& t)
    {
        // Only audio with a WAVEFORMATEX block passes; each refusal returns its own error code so
        // a caller can tell which test failed.
        if (t.majortype != MEDIATYPE_Audio)
            return VFW_E_INVALIDMEDIATYPE;
        // GUID_NULL is in the list, so a type whose subtype is null is accepted as well.
        static const GUID subs[] = {MEDIASUBTYPE_PCM,       MEDIASUBTYPE_IEEE_FLOAT, MEDIASUBTYPE_WAVE_DOLBY_AC3_SPDIF,
                                    MEDIASUBTYPE_DOLBY_AC3, MEDIASUBTYPE_DTS,        GUID_NULL};
        if (std::find(std::begin(subs), std::end(subs), t.subtype) == std::end(subs))
            return VFW_E_INVALIDSUBTYPE;
        if (t.formattype != FORMAT_WaveFormatEx)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }

    // Fills a description from the type; refuses what the ring cannot hold.
    static HRESULT Describe(const AMMediaType& t, TDSStream& s)
    {
        // Describe only overwrites the format fields, so Size and anything else in s keep the
        // caller's values.
        HRESULT hr = CheckTypes(t);
        if (hr != S_OK)
            return hr;
        auto w = ReadWaveFormat(t.formatBytes());
        // A missing or unreadable format block, or values outside AudioInBounds, is refused before
        // the ring is ever sized from them.
        if (!w || !AudioInBounds(w->nSamplesPerSec, w->nChannels, w->wBitsPerSample))
            return VFW_E_TYPE_NOT_ACCEPTED;
        // Only whole-byte sample widths are accepted, so Bits / 8 is never zero when the ring is
        // built from this description.
        if (w->wBitsPerSample != 8 && w->wBitsPerSample != 16 && w->wBitsPerSample != 24 && w->wBitsPerSample != 32)
            return VFW_E_TYPE_NOT_ACCEPTED;
        s.SampleRate = static_cast<int32_t>(w->nSamplesPerSec);
        s.Channels = w->nChannels;
        s.Bits = w->wBitsPerSample;
        const auto sub = ExtensibleSubFormat(*w);
        // Float, AC3 and DTS use -1 for true, so they compare and pass as 32-bit flags in
        // TDSStream.
        s.Float = (t.subtype == MEDIASUBTYPE_IEEE_FLOAT || w->wFormatTag == WAVE_FORMAT_IEEE_FLOAT ||
                   (sub && *sub == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT))
                      ? -1
                      : 0;
        // These format tags only set the flags; the subtype list above already decided acceptance.
        s.AC3 = (w->wFormatTag == 0x0092 || w->wFormatTag == 0x2000) ? -1 : 0;
        s.DTS = (w->wFormatTag == 0x0008 || w->wFormatTag == 0x2001) ? -1 : 0;
        return S_OK;
    }

    HRESULT CheckInputType(const AMMediaType& type) override
    {
        // Starts from the current description so a refusal leaves current_ untouched.
        TDSStream s = Current();
        const HRESULT hr = Describe(type, s);
        if (hr != S_OK)
            return hr;
        MutexLock lock(ringLock_);
        current_ = s;
        // MediaTypeChanged is only sent when the description differs from the last one reported,
        // and it runs while ringLock_ is held, which fixes the lock order ringLock_ then the
        // callback's lock.
        if (callback_ && !(s == reported_))
            callback_->MediaTypeChanged(&current_);
        reported_ = s;
        return S_OK;
    }

    // Output type is not checked; the filter never changes the format it passes through.
    HRESULT CheckTransform(const AMMediaType& in, const AMMediaType&) override { return CheckTypes(in); }

    HRESULT DecideBufferSize(MemAllocator& allocator, ALLOCATOR_PROPERTIES& request) override
    {
        if (!Input().IsConnected())
            return E_UNEXPECTED;
        const TDSStream s = Current();
        // Buffer size scales with channels and sample bytes: 2 channels at 16 bits ask for 2 *
        // 352800 * 2 = 1411200 bytes; a request over INT32_MAX fails rather than wrap.
        const int64_t bytes = int64_t(s.Channels) * 352800 * (s.Bits / 8);
        if (bytes > INT32_MAX)
            return E_FAIL;
        // A single buffer; the connection fails if the allocator grants none or grants a smaller
        // buffer than asked.
        request.cBuffers = 1;
        request.cbBuffer = static_cast<int32_t>(bytes);
        ALLOCATOR_PROPERTIES actual;
        const HRESULT hr = allocator.SetProperties(request, &actual);
        if (Failed(hr))
            return hr;
        return actual.cBuffers < 1 || actual.cbBuffer < request.cbBuffer ? E_FAIL : S_OK;
    }

    HRESULT CompleteConnect(PIN_DIRECTION dir, IPin*) override
    {
        // Only the output side's connection, with the input already linked, sets up streaming
        // state; other calls succeed without effect.
        if (dir != PINDIR_OUTPUT || !Input().IsConnected())
            return S_OK;
        // The navigator check is redone on every connection because the graph's contents may have
        // changed.
        navigator_ = false;
        if (auto* graph = Graph()) {
            ComPtr<IEnumFilters> e;
            graph->EnumFilters(e.put());
            ComPtr<IBaseFilter> f;
            while (e && e->Next(1, f.put(), nullptr) == S_OK)
                for (const auto& id : kNavigators)
                    navigator_ = navigator_ || ClassIdOf(f.get()) == id;
        }
        // firstSample_ makes the first sample's start time anchor the ring's end time.
        MutexLock lock(ringLock_);
        firstSample_ = true;
        SetUpRing();
        return S_OK;
    }

    // ---- streaming
    HRESULT Transform(IMediaSample* sample) override
    {
        uint8_t* data = nullptr;
        sample->GetPointer(&data);
        const int32_t delivered = sample->GetActualDataLength();
        // size may shrink or grow through the callback; delivered keeps the original length to
        // detect a change.
        int32_t size = delivered;
        AMMediaType changed;
        // A sample that carries a new type re-describes the stream and rebuilds the ring;
        // changing_ makes GetVisualData answer S_FALSE for the duration.
        if (sample->GetMediaType(&changed) == S_OK) {
            MutexLock lock(ringLock_);
            changing_ = true;
            TDSStream s = current_;
            const HRESULT hr = Describe(changed, s);
            // A refused type fails the sample and keeps the previous description.
            if (hr != S_OK) {
                changing_ = false;
                return hr;
            }
            current_ = s;
            if (callback_ && !(s == reported_))
                callback_->MediaTypeChanged(&current_);
            reported_ = s;
            SetUpRing();
            changing_ = false;
        }
        REFERENCE_TIME start = 0, stop = 0;
        // Samples without a time still pass, but cannot re-anchor the ring or be delayed.
        const bool timed = Succeeded(sample->GetTime(&start, &stop));
        TDSStream s;
        ComPtr<IDSKitQxDSPFilterCallBack> callback;
        {
            MutexLock lock(ringLock_);
            callback = callback_;
            // Duration of this buffer in 100 ns units: 17640 bytes at 44100 Hz 16-bit stereo
            // (about 56.69 per byte) gives 1000000.
            lastDuration_ = std::llround(size * timePerByte_);
            if (!navigator_ && timed) {
                // The ring's end jumps to this sample's start on the first sample, after a clear,
                // or when time goes back by more than one buffer; otherwise WriteRing keeps
                // extending it.
                if (firstSample_ || ringStart_ < 0 || start < ringEnd_ - lastDuration_)
                    ringEnd_ = start; // a new stretch of time: the ring starts again here
                firstSample_ = false;
            }
            // With visualAfterDSP_ off the ring stores the bytes before the callback sees them.
            if (!visualAfterDSP_)
                WriteRing(data, size);
            current_.Size = size;
            s = current_;
        }
        // Compressed pass-through (AC3, DTS) never reaches the callback; the callback is called
        // outside ringLock_ with the copy taken under it.
        if (!s.AC3 && !s.DTS && callback) {
            int32_t newSize = size;
            callback->PCMData(data, size, &newSize, &s);
            // A new length is accepted only if it fits the sample's buffer; anything negative or
            // larger is ignored and the original length stays.
            if (newSize != size && newSize >= 0 && newSize <= sample->GetSize()) {
                size = newSize;
                sample->SetActualDataLength(size);
            }
        }
        if (size != delivered && s.Channels && s.Bits >= 8 && s.SampleRate) {
            // New span in 100 ns units from the new length: 17640 bytes at 2 channels, 16 bits,
            // 44100 Hz gives 1000000, so stop becomes start plus 0.1 s.
            const int64_t span = int64_t(size) * 10000000 / s.Channels / (s.Bits / 8) / s.SampleRate;
            int64_t ms = 0, me = 0;
            if (Succeeded(sample->GetMediaTime(&ms, &me))) {
                me = ms + span;
                sample->SetMediaTime(&ms, &me);
            }
            if (timed) {
                stop = start + span;
                sample->SetTime(&start, &stop);
            }
        }
        sample->SetSyncPoint(true);
        if (delayEnabled_ && timed) {
            // delay_ is in milliseconds; times 10000 converts to 100 ns units, so 250 ms moves
            // both times by 2500000.
            start += int64_t(delay_) * 10000;
            stop += int64_t(delay_) * 10000;
            sample->SetTime(&start, &stop);
        }
        // After DSP the ring gets the callback's output at its final length.
        if (visualAfterDSP_) {
            MutexLock lock(ringLock_);
            WriteRing(data, size);
        }
        return S_OK;
    }

    HRESULT OnEndOfStream() override
    {
        {
            MutexLock lock(ringLock_);
            // Visual data keeps flowing for two buffers' length past the last byte's time, then
            // GetVisualData stops at endTime_.
            endTime_ = ringEnd_ + 2 * lastDuration_;
            endOfStream_ = true;
        }
        return TransformFilter::OnEndOfStream();
    }

    HRESULT OnBeginFlush() override
    {
        ComPtr<IDSKitQxDSPFilterCallBack> callback;
        {
            MutexLock lock(ringLock_);
            // The ring is emptied at once so no stale slice is served while flushing.
            flushing_ = true;
            ClearRing();
            callback = callback_;
        }
        // Flush is forwarded outside ringLock_.
        if (callback)
            callback->Flush();
        return TransformFilter::OnBeginFlush();
    }

    HRESULT OnEndFlush() override
    {
        {
            MutexLock lock(ringLock_);
            flushing_ = false;
        }
        return TransformFilter::OnEndFlush();
    }

    // ---- IDSKitQxDSPFilterInterface
    HRESULT SetCallBack(IDSKitQxDSPFilterCallBack* callback) override
    {
        MutexLock lock(ringLock_);
        callback_ = callback;
        return S_OK;
    }
    HRESULT GetStream(TDSStream* stream) override
    {
        // A null pointer is ignored and still returns S_OK; the same holds for the other getters
        // below.
        if (stream)
            *stream = Current();
        return S_OK;
    }
    HRESULT GetDelayEnabled(bool* enabled) override
    {
        if (enabled)
            *enabled = delayEnabled_;
        return S_OK;
    }
    HRESULT SetDelayEnabled(bool enabled) override
    {
        delayEnabled_ = enabled;
        return S_OK;
    }
    HRESULT GetDelay(int32_t* ms) override
    {
        if (ms)
            *ms = delay_;
        return S_OK;
    }
    HRESULT SetDelay(int32_t ms) override
    {
        delay_ = ms;
        return S_OK;
    }

    // ---- IDSKitQxDSPFilterVisualInterface
    HRESULT GetVisualAfterDSP(bool* after) override
    {
        if (after)
            *after = visualAfterDSP_;
        return S_OK;
    }
    HRESULT SetVisualAfterDSP(bool after) override
    {
        visualAfterDSP_ = after;
        return S_OK;
    }
    HRESULT GetVisualData(std::vector<uint8_t>* data, TDSStream* stream) override
    {
        if (!data || !stream)
            return E_POINTER;
        data->clear();
        FILTER_STATE state;
        REFERENCE_TIME start = 0;
        {
            MutexLock lock(stateLock_);
            state = StateLocked();
            start = StartTime();
        }
        auto clock = Clock();
        REFERENCE_TIME now = 0;
        if (clock)
            clock->GetTime(&now);
        MutexLock lock(ringLock_);
        *stream = current_;
        // *stream is filled even when S_FALSE is returned; no data is produced while the type
        // changes, during a flush, when not running, for compressed audio, without a clock or
        // without a ring.
        if (changing_ || flushing_ || state != State_Running || current_.AC3 || current_.DTS || !clock || ring_.empty())
            return S_FALSE;
        // Without a navigator t is stream time (clock minus start time); with one it is the oldest
        // byte's time plus kNavigatorLead, so a full 4 s ring shows the slice starting 3.62 s in.
        const REFERENCE_TIME t = navigator_ ? ringEnd_ - filled_ * timePerByte_ + kNavigatorLead : now - start;
        if (endOfStream_ && t >= endTime_)
            return S_FALSE;
        // CopySlice fails when t lies outside the bytes the ring holds.
        return CopySlice(t, *data) ? S_OK : S_FALSE;
    }

protected:
    void OnStop() override
    {
        // Stopping drops all buffered audio; running again only clears the end-of-stream mark.
        MutexLock lock(ringLock_);
        ClearRing();
    }
    void OnRun(REFERENCE_TIME) override
    {
        MutexLock lock(ringLock_);
        endOfStream_ = false;
    }

private:
    TDSStream Current()
    {
        MutexLock lock(ringLock_);
        return current_;
    }

    // A ring of four seconds for the current description.
    void SetUpRing() REQUIRES(ringLock_)
    {
        // The ring is always emptied; the allocation is kept when the description is the one it
        // was built for.
        ClearRing();
        if (current_ == ringFor_ && !ring_.empty())
            return;
        ringFor_ = current_;
        const int bytesPerSample = current_.Bits / 8;
        blockAlign_ = bytesPerSample * current_.Channels;
        // A zero block size or rate leaves the ring empty, which WriteRing and GetVisualData treat
        // as nothing to do.
        if (blockAlign_ <= 0 || current_.SampleRate <= 0) {
            ring_.clear();
            return;
        }
        // 100 ns units per byte: 1e7 / 44100 / 4 is about 56.69 for 16-bit stereo.
        timePerByte_ = 1e7 / current_.SampleRate / blockAlign_;
        ring_.assign(size_t(blockAlign_) * current_.SampleRate * kRingSeconds, 0);
    }

    void ClearRing() REQUIRES(ringLock_)
    {
        // Negative ringEnd_ and ringStart_ mean no time is anchored yet; Transform and CopySlice
        // both test for that.
        filled_ = 0;
        writePos_ = 0;
        ringEnd_ = -1;
        ringStart_ = -1;
        endOfStream_ = false;
        std::fill(ring_.begin(), ring_.end(), 0);
    }

    // Appends n bytes; only the last ring's worth of a longer buffer is kept.
    void WriteRing(const uint8_t* data, int32_t n) REQUIRES(ringLock_)
    {
        // Compressed audio and zero-length buffers leave the ring as it is.
        if (ring_.empty() || current_.AC3 || current_.DTS || n <= 0)
            return;
        const size_t size = ring_.size();
        size_t count = static_cast<size_t>(n);
        if (ringEnd_ < 0)
            ringEnd_ = 0;
        // The end time advances by the whole buffer, even when only its last part is stored.
        ringEnd_ += std::llround(count * timePerByte_);
        ringStart_ = 0;
        // A buffer larger than the ring keeps only its last ring-size bytes, so the write below
        // never overruns.
        if (count > size) {
            data += count - size;
            count = size;
        }
        // The copy wraps at most once: first up to the ring's end, then the rest from index 0
        // (zero bytes when nothing wraps).
        const size_t first = std::min(count, size - writePos_);
        std::memcpy(ring_.data() + writePos_, data, first);
        std::memcpy(ring_.data(), data + first, count - first);
        writePos_ = (writePos_ + count) % size;
        // filled_ saturates at the ring size once the ring has gone round.
        filled_ = std::min(size, filled_ + count);
    }

    // Copies the slice that starts at stream time t.
    bool CopySlice(REFERENCE_TIME t, std::vector<uint8_t>& out) REQUIRES(ringLock_)
    {
        if (ringEnd_ < 0 || timePerByte_ <= 0)
            return false;
        const double back = (ringEnd_ - t) / timePerByte_; // bytes from t to the newest byte
        if (back < 0 || back > static_cast<double>(filled_))
            return false;
        // offset counts from the oldest byte; with filled_ 705600 and t one second before ringEnd_
        // (back 176400 bytes), offset is 529200.
        size_t offset = filled_ - static_cast<size_t>(back);
        // Rounded down to a whole frame so channels are not swapped in the slice.
        offset -= offset % static_cast<size_t>(blockAlign_);
        const size_t size = ring_.size();
        // Index of the oldest byte: writePos_ less filled_, wrapped round the ring.
        const size_t oldest = (writePos_ + size - filled_) % size;
        const size_t slice = size_t(blockAlign_) * kSliceFrames;
        out.assign(slice, 0);
        // Frames missing at the newest end stay zero: out is fully zero-filled before the copy.
        const size_t have = std::min(slice, filled_ - offset);
        // At most two runs: to the ring's end, then from index 0.
        for (size_t i = 0, at = (oldest + offset) % size; i < have;) {
            const size_t run = std::min(have - i, size - at);
            std::memcpy(out.data() + i, ring_.data() + at, run);
            i += run;
            at = 0;
        }
        return true;
    }

    // Guards the stream's description, the callback and the ring, between
    // the streaming thread and the main thread. Taken before the callback's
    // lock (a type change is reported under it).
    Mutex ringLock_;
    // current_ is the live description, reported_ the last one sent to the callback, ringFor_ the
    // one the ring was sized for.
    TDSStream current_ GUARDED_BY(ringLock_), reported_ GUARDED_BY(ringLock_), ringFor_ GUARDED_BY(ringLock_);
    ComPtr<IDSKitQxDSPFilterCallBack> callback_ GUARDED_BY(ringLock_);
    std::vector<uint8_t> ring_ GUARDED_BY(ringLock_);
    // filled_ is the count of valid bytes, writePos_ the next write index; both stay below or at
    // the ring size.
    size_t filled_ GUARDED_BY(ringLock_) = 0, writePos_ GUARDED_BY(ringLock_) = 0;
    int blockAlign_ GUARDED_BY(ringLock_) = 0;
    double timePerByte_ GUARDED_BY(ringLock_) = 0;
    // ringEnd_ is the stream time just after the newest stored byte.
    REFERENCE_TIME ringStart_ GUARDED_BY(ringLock_) = -1, ringEnd_ GUARDED_BY(ringLock_) = -1;
    // lastDuration_ is the most recent buffer's duration; endTime_ the time past which no visual
    // data is served after end of stream.
    REFERENCE_TIME lastDuration_ GUARDED_BY(ringLock_) = 0, endTime_ GUARDED_BY(ringLock_) = 0;
    bool endOfStream_ GUARDED_BY(ringLock_) = false, flushing_ GUARDED_BY(ringLock_) = false;
    bool changing_ GUARDED_BY(ringLock_) = false, firstSample_ GUARDED_BY(ringLock_) = true;
    bool navigator_ = false; // set on connection, while no sample flows
    // Set from the main thread, read on the streaming thread.
    std::atomic<bool> visualAfterDSP_ = false, delayEnabled_ = false;
    std::atomic<int32_t> delay_ = 0;
};

} // namespace

// Factory used by the component and by the registration below.
ComPtr<IBaseFilter> MakeDSPFilter()
{
    return ComPtr<IBaseFilter>(static_cast<IBaseFilter*>(MakeCom<DSPFilter>().get()));
}

void RegisterDSPFilter()
{
    // Registered with MERIT_DO_NOT_USE in the legacy category, accepting the audio major type with
    // a null subtype.
    RegisterFilterClass({CLSID_DSPFilter,
                         u"DSP Filter",
                         MERIT_DO_NOT_USE,
                         CLSID_LegacyAmFilterCategory,
                         {{MEDIATYPE_Audio, GUID_NULL}},
                         MakeDSPFilter});
}

// The component's callback object: forwards to the component while it lives.
// Its lock is the component's critical section: the streaming thread's calls
// run inside it, and the component's destructor waits for them.
class TDSKitQxDSPFilter::CallBack final : public ComObject<CallBack, IDSKitQxDSPFilterCallBack> {
public:
    explicit CallBack(TDSKitQxDSPFilter* owner) : owner_(owner) {}
    void Detach()
    {
        MutexLock lock(lock_);
        owner_ = nullptr;
    }
    HRESULT PCMData(void* buffer, int32_t size, int32_t* newSize, PDSStream stream) override
    {
        *newSize = size;
        MutexLock lock(lock_);
        int n = size;
        // The handler gets n preset to size; its value is taken only when a handler was actually
        // called.
        if (owner_ && owner_->dspEnabled_ && owner_->OnPCMData(buffer, size, n, stream))
            *newSize = n;
        return S_OK;
    }
    HRESULT MediaTypeChanged(PDSStream stream) override
    {
        MutexLock lock(lock_);
        if (owner_)
            owner_->OnMediaTypeChanged(stream);
        return S_OK;
    }
    HRESULT Flush() override
    {
        MutexLock lock(lock_);
        if (owner_)
            owner_->OnFlush();
        return S_OK;
    }

private:
    // Guards owner_; taken after the filter's ring lock.
    Mutex lock_;
    TDSKitQxDSPFilter* owner_ GUARDED_BY(lock_);
};

TDSKitQxDSPFilter::TDSKitQxDSPFilter(QObject* parent)
    : QObject(parent), base_(MakeDSPFilter()), timer_(new QTimer(this))
{
    // Both interfaces are taken once from the filter object and kept for the component's life.
    filter_ = base_.as<IDSKitQxDSPFilterInterface>();
    visual_ = base_.as<IDSKitQxDSPFilterVisualInterface>();
    // The callback holds a raw owner pointer, cleared by Detach in the destructor.
    callback_ = MakeCom<CallBack>(this);
    timer_->setInterval(visualInterval_);
    // Ticks only run while SetVisualEnabled(true) has started the timer.
    connect(timer_, &QTimer::timeout, this, [this] { VisualTick(); });
}

TDSKitQxDSPFilter::~TDSKitQxDSPFilter()
{
    // The timer stops first so no VisualTick runs during teardown.
    timer_->stop();
    // Leaving the graph stops and removes the filter through NotifyFilter before the callback is
    // cleared.
    SetFilterGraph(nullptr);
    if (filter_)
        filter_->SetCallBack(nullptr);
    // Detach waits for any callback running on the streaming thread, so none reaches this object
    // after the destructor.
    callback_->Detach();
}

void TDSKitQxDSPFilter::SetVisualEnabled(bool on)
{
    // The flag only mirrors the timer's running state.
    visualEnabled_ = on;
    if (on)
        timer_->start();
    else
        timer_->stop();
}

void TDSKitQxDSPFilter::SetVisualInterval(int ms)
{
    visualInterval_ = ms;
    timer_->setInterval(ms);
}

void TDSKitQxDSPFilter::SetVisualAfterDSP(bool after)
{
    // Stored here too so NotifyFilter can push it again after the filter rejoins a graph.
    visualAfterDSP_ = after;
    if (visual_)
        visual_->SetVisualAfterDSP(after);
}

bool TDSKitQxDSPFilter::DelayEnabled() const
{
    bool on = false;
    filter_->GetDelayEnabled(&on);
    return on;
}

void TDSKitQxDSPFilter::SetDelayEnabled(bool on) { filter_->SetDelayEnabled(on); }

int TDSKitQxDSPFilter::Delay() const
{
    int32_t ms = 0;
    filter_->GetDelay(&ms);
    return ms;
}

void TDSKitQxDSPFilter::SetDelay(int ms) { filter_->SetDelay(ms); }

void TDSKitQxDSPFilter::SetFilterGraph(TFilterGraph* graph)
{
    // Setting the same graph again does nothing, so a component is never added twice.
    if (graph == graph_)
        return;
    if (graph_)
        graph_->RemoveFilter(this);
    graph_ = graph;
    if (graph_)
        graph_->InsertFilter(this);
}

std::u16string TDSKitQxDSPFilter::GetName()
{
    // The graph gets this as the filter's name; an unnamed object uses a fixed default.
    return objectName().isEmpty() ? std::u16string(u"DSP Filter") : objectName().toStdU16String();
}

void TDSKitQxDSPFilter::NotifyFilter(Operation operation, int)
{
    // Callback and visual order are pushed whenever the filter joins or is refreshed, as a new
    // graph may follow an earlier removal.
    if (operation == foAdded || operation == foRefresh) {
        filter_->SetCallBack(callback_.get());
        visual_->SetVisualAfterDSP(visualAfterDSP_);
    } else if (operation == foRemoving) {
        // The filter is stopped before the graph removes it.
        base_->Stop();
    }
}

void TDSKitQxDSPFilter::VisualTick()
{
    // Without a handler the filter is not asked for data at all.
    if (!visual_ || !OnVisualData)
        return;
    std::vector<uint8_t> data;
    TDSStream stream;
    // Only S_OK passes data; at 16-bit stereo size is 65536.
    if (visual_->GetVisualData(&data, &stream) == S_OK)
        OnVisualData(data.data(), static_cast<int>(data.size()), &stream);
}

} // namespace kolvarin::video
