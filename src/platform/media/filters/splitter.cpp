/*
 * Opens a media file or URL with FFmpeg's demuxers, lists its usable streams and gives each kind
 * (video, audio, subtitle) one output pin carrying the chosen stream of that kind. From pause,
 * StartStreaming seeks, sends a new segment and starts a reading thread. That thread routes
 * packets by stream into per-pin PacketQueues, each drained by its own delivery thread, while
 * subtitle packets skip the queue and go out from the reading thread. A seek or stream switch
 * stops every thread, flushes downstream and starts again from start_. abort_, the queues and
 * streamLock_ are what the main thread and the streaming threads share.
 */
#include "media/filters/splitter.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
}

#include "audio/file_input.h"
#include "codepage/codepage.h"
#include "media/core/controlif.h"
#include "media/core/filterbase.h"
#include "media/core/graphif.h"
#include "media/core/uuids.h"
#include "media/filters/ffmediatypes.h"
#include "media/filters/locale.h"
#include "media/filters/packetqueue.h"

namespace kolvarin::media {
namespace {

// Reference time, 100 ns per tick: the unit of sample times, start_ and segment_.start.
constexpr AVRational kTime100ns{1, 10000000};
// Reading pauses for a pin once its queue holds 32 MiB or four seconds of its stream;
// kHardQueueBytes (160 MiB) is how far a queue may grow while another pin starves.
constexpr int64_t kSoftQueueBytes = 32 << 20;
constexpr int64_t kHardQueueBytes = 160 << 20;
constexpr int64_t kSoftQueueSeconds = 4;

// Doubles as the index into pins_ and as the group reported by Info; kGroups is the count.
enum Group { kVideo = 0, kAudio = 1, kSubtitle = 2, kGroups = 3 };

// One usable stream of the file: index is its position in the format context's stream list, and
// type is the media type offered for it.
struct Stream {
    int index = -1;
    Group group = kVideo;
    AMMediaType type;
    LCID lcid = 0;
    std::u16string name;
};

// Streaming state of one output pin, held in pins_[group]; the queue and thread go unused for the
// subtitle pin, which is sent directly.
struct PinState {
    OutputPin* pin = nullptr;
    int active = -1; // index into streams_
    PacketQueue queue;
    std::thread thread;
    int delivered = -1; // the file's stream the last packet came from
    bool first = true; // the next sample starts a segment
};

class Splitter final : public FilterWith<IFileSourceFilter, IAMStreamSelect, IMediaSeeking> {
public:
    Splitter() : Extend(CLSID_MediaSplitter, u"Media Splitter") {}
    ~Splitter() override
    {
        // The threads read fmt_, so they are stopped before it is closed.
        StopStreaming();
        avformat_close_input(&fmt_);
    }

    // ---- IFileSourceFilter
    HRESULT Load(const std::u16string& fileName, const AMMediaType*) override
    {
        // A filter loads once; a second Load fails.
        if (fmt_)
            return E_UNEXPECTED;
        const std::string path = codepage::Utf16ToFileName(fileName);
        // Any name with a scheme separator is opened by FFmpeg as a URL; other names must be an
        // existing regular file and are read through input_.
        const bool url = path.find("://") != std::string::npos;
        std::error_code ec;
        if (!url && !std::filesystem::is_regular_file(path, ec))
            return E_FILE_NOT_FOUND;
        // Runs once per process, the first time any splitter loads.
        static const bool quiet = [] {
            av_log_set_level(AV_LOG_FATAL); // bad files are reported by our results, not on stderr
            return true;
        }();
        (void)quiet;
        fmt_ = avformat_alloc_context();
        if (!fmt_)
            return E_OUTOFMEMORY;
        // Lets blocking reads inside FFmpeg give up once abort_ is set, so the join in
        // StopStreaming does not wait on a stalled read.
        fmt_->interrupt_callback = {&Splitter::Interrupted, this};
        if ((url ? avformat_open_input(&fmt_, path.c_str(), nullptr, nullptr) : input_.open(fmt_, path)) < 0)
            return VFW_E_UNKNOWN_FILE_TYPE;
        // Without stream info the input is closed and fmt_ is left null, so Load may be tried
        // again.
        if (avformat_find_stream_info(fmt_, nullptr) < 0) {
            avformat_close_input(&fmt_);
            return VFW_E_INVALID_FILE_FORMAT;
        }
        file_ = fileName;
        CollectStreams();
        // Files with no stream that maps to a media type are refused in the same way.
        if (streams_.empty()) {
            avformat_close_input(&fmt_);
            return VFW_E_UNSUPPORTED_STREAM;
        }
        static constexpr const char16_t* kPinNames[kGroups] = {u"Video", u"Audio", u"Subtitle"};
        // Makes one pin per group that has a stream, in video, audio, subtitle order. The group's
        // first stream starts active and counts as the last delivered, so its first sample carries
        // no type change.
        for (int g = 0; g < kGroups; ++g)
            for (size_t i = 0; i < streams_.size(); ++i)
                if (streams_[i].group == g) {
                    pins_[g].pin = &AddOutputPin(kPinNames[g]);
                    pins_[g].active = static_cast<int>(i);
                    pins_[g].delivered = streams_[i].index;
                    break;
                }
        return S_OK;
    }

    HRESULT GetCurFile(std::u16string* fileName, AMMediaType* type) override
    {
        if (!fileName)
            return E_POINTER;
        *fileName = file_;
        // The connection type is not kept; a type that is asked for comes back cleared.
        if (type)
            *type = {};
        // The name is returned even when nothing is loaded, together with E_FAIL.
        return fmt_ ? S_OK : E_FAIL;
    }

    // ---- IAMStreamSelect
    HRESULT Count(uint32_t* streams) override
    {
        if (!streams)
            return E_POINTER;
        *streams = static_cast<uint32_t>(streams_.size());
        return S_OK;
    }

    HRESULT Info(int32_t index, AMMediaType* type, uint32_t* flags, LCID* lcid, uint32_t* group, std::u16string* name,
                 IUnknown** object, IUnknown** unk) override
    {
        // Out-of-range indexes give S_FALSE, as a plain end of the list.
        if (index < 0 || index >= static_cast<int32_t>(streams_.size()))
            return S_FALSE;
        const Stream& s = streams_[index];
        if (type)
            *type = s.type;
        if (flags)
            *flags = pins_[s.group].active == index ? AMSTREAMSELECTINFO_ENABLED : 0;
        if (lcid)
            *lcid = s.lcid;
        if (group)
            *group = s.group;
        if (name)
            *name = s.name;
        // The object handed back is this filter.
        if (object)
            *object = ComPtr<IUnknown>(static_cast<IBaseFilter*>(this)).detach();
        if (unk)
            *unk = nullptr;
        return S_OK;
    }

    HRESULT Enable(int32_t index, uint32_t flags) override
    {
        if (index < 0 || index >= static_cast<int32_t>(streams_.size()))
            return E_INVALIDARG;
        // Streams are switched by enabling another one in the group; disabling is not supported.
        if (!(flags & AMSTREAMSELECTENABLE_ENABLE))
            return E_NOTIMPL;
        PinState& p = pins_[streams_[index].group];
        {
            // The reading thread routes packets by active, so active changes only under
            // streamLock_.
            std::lock_guard lock(streamLock_);
            if (p.active == index)
                return S_OK;
            p.active = index;
            // A connected pin switches its type now; the samples themselves announce the change
            // from Send when the new stream's first packet goes out.
            if (p.pin && p.pin->IsConnected())
                p.pin->SetCurrentMediaType(streams_[index].type);
        }
        // The new stream is read from where playback is: what was read
        // ahead holds only the old one.
        const auto seeking = streaming_ && Graph() ? QueryAs<IMediaSeeking>(Graph()) : ComPtr<IMediaSeeking>();
        int64_t now = 0;
        if (seeking && Succeeded(seeking->GetCurrentPosition(&now)))
            seeking->SetPositions(&now, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        return S_OK;
    }

    // ---- IMediaSeeking
    HRESULT GetCapabilities(uint32_t* caps) override
    {
        if (!caps)
            return E_POINTER;
        *caps = AM_SEEKING_CanGetCurrentPos;
        // Seeking is offered only when FFmpeg reports the input as normally seekable; otherwise
        // the filter can only report its position.
        if (fmt_ && fmt_->pb && (fmt_->pb->seekable & AVIO_SEEKABLE_NORMAL))
            *caps |= AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                     AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
        return S_OK;
    }
    HRESULT CheckCapabilities(uint32_t* caps) override
    {
        uint32_t have = 0;
        GetCapabilities(&have);
        return CheckSeekingCapabilities(have, caps);
    }
    HRESULT GetTimeFormat(GUID* format) override { return GetMediaTimeFormat(format); }
    HRESULT SetTimeFormat(const GUID& format) override { return SetMediaTimeFormat(format); }
    HRESULT GetDuration(int64_t* duration) override
    {
        if (!duration)
            return E_POINTER;
        // Unknown or non-positive durations report 0 with E_NOTIMPL.
        if (!fmt_ || fmt_->duration == AV_NOPTS_VALUE || fmt_->duration <= 0) {
            *duration = 0;
            return E_NOTIMPL;
        }
        *duration = fmt_->duration * 10;
        return S_OK;
    }
    HRESULT GetStopPosition(int64_t* stop) override { return GetDuration(stop); }
    HRESULT GetCurrentPosition(int64_t* current) override
    {
        if (!current)
            return E_POINTER;
        *current = start_;
        return S_OK;
    }
    HRESULT SetPositions(int64_t* current, uint32_t currentFlags, int64_t*, uint32_t) override
    {
        // Only the current position is used; the stop position and its flags are ignored.
        if (!current || (currentFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_NoPositioning)
            return S_OK;
        start_ = std::max<int64_t>(0, *current);
        if (!streaming_)
            return S_OK;
        // Flushing starts before the threads stop, so deliveries held downstream can return and
        // the joins in StopStreaming can finish; the flush ends before the new segment is sent.
        for (auto& p : pins_)
            if (p.pin && p.pin->IsConnected())
                p.pin->DeliverBeginFlush();
        StopStreaming();
        for (auto& p : pins_)
            if (p.pin && p.pin->IsConnected())
                p.pin->DeliverEndFlush();
        StartStreaming();
        return S_OK;
    }
    HRESULT GetPositions(int64_t* current, int64_t* stop) override
    {
        if (current)
            *current = start_;
        return stop ? GetDuration(stop) : S_OK;
    }
    HRESULT GetAvailable(int64_t* earliest, int64_t* latest) override
    {
        if (earliest)
            *earliest = 0;
        return latest ? GetDuration(latest) : S_OK;
    }
    // Takes effect from the next start of streaming (the graph seeks).
    HRESULT SetRate(double rate) override
    {
        // Written as !(rate > 0) so NaN is refused along with zero and negatives.
        if (!(rate > 0))
            return E_INVALIDARG;
        rate_ = rate;
        return S_OK;
    }
    HRESULT GetRate(double* rate) override
    {
        if (!rate)
            return E_POINTER;
        *rate = rate_;
        return S_OK;
    }

    // ---- pins
    HRESULT CheckMediaType(BasePin& pin, const AMMediaType& type) override
    {
        const PinState* p = StateOf(pin);
        // Only a pin of this filter that has a stream can connect.
        if (!p || p->active < 0)
            return E_UNEXPECTED;
        const AMMediaType& mine = streams_[p->active].type;
        // Only the major type and subtype must match; the format block is not compared.
        return type.majortype == mine.majortype && type.subtype == mine.subtype ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(BasePin& pin, int position, AMMediaType* type) override
    {
        const PinState* p = StateOf(pin);
        // Each pin offers exactly one type, its active stream's, at position 0.
        if (!p || p->active < 0 || position > 0)
            return VFW_S_NO_MORE_ITEMS;
        if (position < 0)
            return E_INVALIDARG;
        *type = streams_[p->active].type;
        return S_OK;
    }

protected:
    void OnPause(FILTER_STATE from) override
    {
        // Pausing from running leaves the threads as they are; only the first pause after a stop
        // starts them.
        if (from == State_Stopped)
            StartStreaming();
    }
    void OnStop() override { StopStreaming(); }

private:
    // FFmpeg's interrupt callback: a nonzero result makes the blocking call under way fail.
    static int Interrupted(void* self) { return static_cast<Splitter*>(self)->abort_.load() ? 1 : 0; }

    // Maps an output pin back to its state; null for a pin that is not one of these.
    PinState* StateOf(BasePin& pin)
    {
        for (auto& p : pins_)
            if (p.pin == &pin)
                return &p;
        return nullptr;
    }

    void CollectStreams()
    {
        int counts[kGroups] = {};
        // Every stream starts discarded; StartStreaming lets through only the active streams of
        // connected pins.
        for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
            AVStream* st = fmt_->streams[i];
            st->discard = AVDISCARD_ALL;
            Stream s;
            // A sound alone in its file has the file's bit rate when it states none.
            s.type = MediaTypeOfStream(st, SoundBitRateOfContainer(fmt_));
            // Streams without a known media type are left out, so indexes into streams_ differ
            // from the file's stream indexes.
            if (s.type.majortype == GUID_NULL)
                continue;
            s.index = static_cast<int>(i);
            const auto kind = st->codecpar->codec_type;
            // Any kind other than video or audio falls into the subtitle group.
            s.group = kind == AVMEDIA_TYPE_VIDEO ? kVideo : kind == AVMEDIA_TYPE_AUDIO ? kAudio : kSubtitle;
            ++counts[s.group];
            const AVDictionaryEntry* lang = av_dict_get(st->metadata, "language", nullptr, 0);
            const AVDictionaryEntry* title = av_dict_get(st->metadata, "title", nullptr, 0);
            // No language tag gives LCID 0.
            s.lcid = lang ? LcidFromLanguageCode(lang->value) : 0;
            // The name is the title; failing that, it is a language code that has no LCID, unless
            // the code is und.
            if (title && title->value)
                s.name = codepage::Utf8ToUtf16(title->value);
            else if (!s.lcid && lang && std::string(lang->value) != "und")
                s.name = codepage::Utf8ToUtf16(lang->value);
            streams_.push_back(std::move(s));
        }
    }

    // Delivers packets of one pin until aborted, the end or a failure.
    void DeliverLoop(PinState& p)
    {
        // Pop gives nullptr at end of stream, which Send passes on without ending the loop, so the
        // thread then waits for the abort in StopStreaming.
        AVPacket* packet = nullptr;
        while (p.queue.Pop(&packet))
            if (!Send(p, packet))
                return;
    }

    // Sends one packet (nullptr: the end of the stream) on the pin and frees
    // it. False when the pin failed: that aborts the graph.
    bool Send(PinState& p, AVPacket* packet)
    {
        if (!packet) {
            p.pin->DeliverEndOfStream();
            return true;
        }
        // The packet's data is copied into a new sample, because the packet is freed before
        // delivery.
        const AVStream* st = fmt_->streams[packet->stream_index];
        ComPtr<MediaSample> sample = MakeCom<MediaSample>(packet->size);
        uint8_t* data = nullptr;
        sample->GetPointer(&data);
        std::copy(packet->data, packet->data + packet->size, data);
        sample->SetActualDataLength(packet->size);
        // The pts is preferred and the dts is the fallback; a packet with neither goes out
        // untimed.
        const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (ts != AV_NOPTS_VALUE) {
            // start_time is in microseconds, and times 10 matches the 100 ns values.
            const int64_t offset = fmt_->start_time != AV_NOPTS_VALUE ? fmt_->start_time * 10 : 0;
            // Sample times run on the stream's clock: faster at a faster rate.
            const double at =
                double(av_rescale_q(ts, st->time_base, kTime100ns) - offset - segment_.start) / segment_.rate;
            // Worked example: with time base 1/1000, pts 5000 gives 50,000,000; with no start
            // offset, a segment start of 20,000,000 and rate 2, the sample starts at 15,000,000. A
            // 40 ms duration gives a length of 200,000.
            const double length = double(av_rescale_q(packet->duration, st->time_base, kTime100ns)) / segment_.rate;
            REFERENCE_TIME start = std::llround(at);
            // A sample is at least one tick long, even when the packet states no duration.
            REFERENCE_TIME stop = start + std::max<int64_t>(1, std::llround(length));
            sample->SetTime(&start, &stop);
        }
        // Key packets are sync points; the first sample after each start is a discontinuity.
        sample->SetSyncPoint(packet->flags & AV_PKT_FLAG_KEY);
        sample->SetDiscontinuity(std::exchange(p.first, false));
        // The first packet from a stream other than the last delivered one carries that stream's
        // type, which tells downstream of a switch made by Enable.
        if (packet->stream_index != p.delivered) {
            p.delivered = packet->stream_index;
            for (const Stream& other : streams_)
                if (other.index == packet->stream_index)
                    sample->SetMediaType(&other.type);
        }
        av_packet_free(&packet);
        const HRESULT hr = p.pin->Deliver(sample.get());
        // A pin that is not connected is no error. Any other failure posts EC_ERRORABORT and stops
        // this pin's delivery.
        if (Failed(hr) && hr != VFW_E_NOT_CONNECTED) {
            NotifyEvent(EC_ERRORABORT, hr, 0);
            return false;
        }
        return true;
    }

    PinState* PinOfStream(int streamIndex)
    {
        // Locked because Enable may change active meanwhile.
        std::lock_guard lock(streamLock_);
        for (auto& p : pins_)
            if (p.pin && p.pin->IsConnected() && p.active >= 0 && streams_[p.active].index == streamIndex)
                return &p;
        return nullptr;
    }

    void ReadLoop()
    {
        for (;;) {
            // Each packet gets its own allocation, since its ownership passes to a queue or to
            // Send.
            AVPacket* packet = av_packet_alloc();
            if (!packet)
                break;
            const int r = av_read_frame(fmt_, packet);
            // End of file, a read error and an interrupt from abort_ all end reading the same way.
            if (r < 0) {
                av_packet_free(&packet);
                break;
            }
            PinState* p = PinOfStream(packet->stream_index);
            // Packets of streams that no connected pin carries are dropped.
            if (!p) {
                av_packet_free(&packet);
                continue;
            }
            // Only queued pins wait for room; direct sends go out at once.
            if (!Direct(*p))
                WaitForRoom(*p, fmt_->streams[packet->stream_index]);
            // Checked after the wait, which also ends on an abort.
            if (abort_) {
                av_packet_free(&packet);
                return;
            }
            if (Direct(*p) ? !Send(*p, packet) : !p->queue.Push(packet)) // the queue frees what it refuses
                return;
        }
        // After an abort no end of stream is sent. Otherwise each connected pin gets one, queued
        // behind its remaining packets.
        if (abort_)
            return;
        for (auto& p : pins_) {
            if (!p.pin || !p.pin->IsConnected())
                continue;
            if (Direct(p))
                Send(p, nullptr);
            else
                p.queue.Push(nullptr);
        }
    }

    // Subtitles go out on the reading thread, in file order with the other
    // packets: a picture then never reaches a subtitle filter before the
    // subtitle that covers it, however the threads are scheduled on a busy
    // machine. Their receivers only take them in, so reading never waits long.
    bool Direct(const PinState& p) const { return &p == &pins_[kSubtitle]; }

    // Waits while this pin's queue is full, unless another pin starves (a
    // file whose streams are far apart must not stall the player).
    void WaitForRoom(PinState& p, const AVStream* st)
    {
        // Four seconds in the stream's time base: for 1/90000 that is 360,000.
        const int64_t maxDuration = av_rescale_q(kSoftQueueSeconds, {1, 1}, st->time_base);
        // Loops until both limits are met again or streaming aborts.
        while (!abort_ && (p.queue.Bytes() >= kSoftQueueBytes || p.queue.Duration() >= maxDuration)) {
            bool starving = false;
            for (auto& other : pins_)
                if (&other != &p && other.pin && other.pin->IsConnected() && !Direct(other) && other.queue.Empty())
                    starving = true;
            // Example: video holds 40 MiB while the audio queue is empty. Audio starves, so
            // reading goes on until the video queue reaches 160 MiB.
            if (starving && p.queue.Bytes() < kHardQueueBytes)
                return;
            // The 20 ms time-out makes the loop re-check the other pins even when this queue does
            // not drain.
            p.queue.WaitForRoom(kSoftQueueBytes, maxDuration, 20);
        }
    }

    void StartStreaming()
    {
        // Does nothing when already running or when no file is loaded.
        if (streaming_ || !fmt_)
            return;
        // Cleared first, or the interrupt callback and WaitForRoom would stop the new threads at
        // once.
        abort_ = false;
        // Stream choices may have changed since the last start, so every stream is discarded and
        // then the active ones of connected pins are let through.
        for (auto& s : streams_)
            fmt_->streams[s.index]->discard = AVDISCARD_ALL;
        for (auto& p : pins_)
            if (p.pin && p.pin->IsConnected() && p.active >= 0)
                fmt_->streams[streams_[p.active].index]->discard = AVDISCARD_DEFAULT;
        // A first start at 0 reads from the file's beginning without a seek; any later start
        // seeks. start_ / 10 turns 100 ns into the microseconds FFmpeg uses with stream -1,
        // shifted by the file's start time, and BACKWARD lands at or before the target.
        if (readBefore_ || start_ > 0) {
            const int64_t offset = fmt_->start_time != AV_NOPTS_VALUE ? fmt_->start_time : 0;
            av_seek_frame(fmt_, -1, start_ / 10 + offset, AVSEEK_FLAG_BACKWARD);
        }
        readBefore_ = true;
        // Set before the threads start, since they read it to time every sample.
        segment_ = {start_, rate_};
        int64_t duration = 0;
        // Stays 0 when the duration is unknown.
        GetDuration(&duration);
        for (auto& p : pins_) {
            if (!p.pin || !p.pin->IsConnected())
                continue;
            // Clear also lifts the abort left by the last StopStreaming.
            p.queue.Clear();
            p.first = true;
            p.pin->DeliverNewSegment(segment_.start, duration, segment_.rate);
            // Capturing p by reference holds because pins_ is a fixed array inside the filter.
            if (!Direct(p))
                p.thread = std::thread([this, &p] { DeliverLoop(p); });
        }
        // The reader starts last, once every queue has its deliverer.
        reader_ = std::thread([this] { ReadLoop(); });
        streaming_ = true;
    }

    void StopStreaming()
    {
        if (!streaming_)
            return;
        // abort_ is set first so blocked reads and reader waits end; then each queue is aborted to
        // wake Pop, Push and WaitForRoom.
        abort_ = true;
        for (auto& p : pins_)
            p.queue.Abort();
        // The reader is joined before the pin threads, so nothing is pushed after they exit. Clear
        // then frees what is left and resets each queue for the next start.
        if (reader_.joinable())
            reader_.join();
        for (auto& p : pins_) {
            if (p.thread.joinable())
                p.thread.join();
            p.queue.Clear();
        }
        streaming_ = false;
    }

    // Outlives fmt_, which reads through it.
    audio::FileInput input_;
    // Owned here; closed by the destructor or by a failed Load.
    AVFormatContext* fmt_ = nullptr;
    std::u16string file_;
    // Usable streams only, in file order.
    std::vector<Stream> streams_;
    // Indexed by Group; a pin is null when the file has no stream of that group.
    PinState pins_[kGroups];
    // Guards each pin's active stream against the reading thread, which
    // routes packets by it; taken alone.
    std::mutex streamLock_;
    std::thread reader_;
    // Set by StopStreaming and read by the reading thread and by FFmpeg's interrupt callback.
    std::atomic<bool> abort_{false};
    bool streaming_ = false;
    // True once streaming has started, so a later restart from 0 seeks back.
    bool readBefore_ = false;
    int64_t start_ = 0; // segment start, 100 ns
    // Playback rate for the next segment; SetRate keeps it positive.
    double rate_ = 1.0;
    // The running segment's start and rate: the main thread sets the next
    // ones while the streaming threads time their samples by these.
    struct {
        int64_t start = 0;
        double rate = 1.0;
    } segment_;
};

} // namespace

ComPtr<IBaseFilter> MakeMediaSplitter() { return ComPtr<IBaseFilter>(MakeCom<Splitter>().get()); }

} // namespace kolvarin::media
