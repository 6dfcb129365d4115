#include <pulse/pulseaudio.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/bass.h"
#include "audio/integer_samples.h"
#include "audio/output.h"

namespace kolvarin::audio {
namespace {

using Clock = std::chrono::steady_clock;

// How often a volume slide sets the server's volume of the stream: steps of
// 10 ms are below what the ear tells from a ramp.
constexpr std::chrono::milliseconds kVolumeStep{10};
// How often a server that went away is asked again.
constexpr std::chrono::milliseconds kRetry{500};

// SDL_AUDIODRIVER naming another driver (the tests' dummy and disk drivers)
// keeps the sound with SDL.
bool serverWanted()
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return !driver || !*driver || std::string_view(driver) == "pulseaudio";
}

// What the stream is written in: the sink's own format where we can write
// it, so the server copies instead of converting; else float.
pa_sample_format_t writtenFormat(pa_sample_format_t sink)
{
    return sink == PA_SAMPLE_S16NE || sink == PA_SAMPLE_S32NE ? sink : PA_SAMPLE_FLOAT32NE;
}

// The sink a device name stands for, and its format: the default sink for
// an empty name, else the one with that description (as SDL names them) or
// that name.
struct SinkQuery {
    std::string wanted;
    pa_threaded_mainloop* loop = nullptr;
    std::string name;
    pa_sample_format_t format = PA_SAMPLE_INVALID;
    bool found = false;
};

void onSink(pa_context*, const pa_sink_info* info, int eol, void* user)
{
    auto* query = static_cast<SinkQuery*>(user);
    if (eol == 0 && info && !query->found &&
        (query->wanted.empty() || (info->description && query->wanted == info->description) ||
         (info->name && query->wanted == info->name))) {
        query->found = true;
        query->name = info->name ? info->name : "";
        query->format = info->sample_spec.format;
    }
    if (eol != 0)
        pa_threaded_mainloop_signal(query->loop, 0);
}

void signalLoop(void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }

// The main loop's timers run on the wall clock.
timeval stepAfter(timeval at)
{
    at.tv_usec += std::chrono::microseconds(kVolumeStep).count();
    at.tv_sec += at.tv_usec / 1000000;
    at.tv_usec %= 1000000;
    return at;
}

class PulseOutput final : public Output {
public:
    explicit PulseOutput(std::string name) : wanted_(std::move(name)) {}
    ~PulseOutput() override { close(); }
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // Whether a server answers; the output is of no use otherwise.
    bool connect()
    {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_ || pa_threaded_mainloop_start(loop_) < 0)
            return false;
        Locked lock(loop_);
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        deferred_ = api->defer_new(api, &PulseOutput::onDeferred, this);
        api->defer_enable(deferred_, 0);
        return connectContext();
    }

    bool open(int rate, int channels, int periodMs, Render render, HandOver handOver, int& error) override
    {
        render_ = std::move(render);
        handOver_ = std::move(handOver);
        rate_ = rate;
        channels_ = channels;
        period_ =
            static_cast<int>(std::clamp<std::int64_t>(std::int64_t{rate} * std::max(periodMs, 5) / 1000, 1, 16384));
        mix_.resize(static_cast<std::size_t>(period_) * channels_);
        Locked lock(loop_);
        return openStream(error, false);
    }
    void close() override
    {
        if (!loop_)
            return;
        {
            Locked lock(loop_);
            closing_ = true;
            setLost(false);
            dropStream();
            pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
            if (retry_) {
                api->time_free(retry_);
                retry_ = nullptr;
            }
            if (deferred_) {
                api->defer_free(deferred_);
                deferred_ = nullptr;
            }
            dropContext();
        }
        // No render call runs once the loop's thread has ended.
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
    // The stream goes and the server lets the sink sleep; the connection
    // stays, which costs the server nothing.
    std::int64_t suspend() override
    {
        Locked lock(loop_);
        const std::int64_t dropped = heldFrames();
        dropStream();
        suspended_ = true;
        return dropped;
    }
    // The stream comes back corked: what the caller changes next is the
    // first thing rendered, and Output::change uncorks it.
    bool resume(int& error) override
    {
        Locked lock(loop_);
        if (ready())
            return true;
        dropStream();
        return openStream(error, true);
    }
    bool suspended() const override { return suspended_ || lost_; }
    bool lost() const override { return lost_; }
    std::int64_t takeDropped() override { return dropped_.exchange(0, std::memory_order_acq_rel); }
    int rate() const override { return rate_; }
    int channels() const override { return channels_; }
    int latencyMs() const override { return static_cast<int>(latencyUs_.load() / 1000); }
    int periodMs() const override { return rate_ ? period_ * 1000 / rate_ : 0; }
    bool offline() const override { return false; }

    void change(bool flush, const std::function<bool(std::int64_t dropped)>& change) override
    {
        Locked lock(loop_);
        std::int64_t dropped = 0;
        if (flush && ready()) {
            dropped = heldFrames();
            release(pa_stream_flush(stream_, nullptr, nullptr));
        }
        const bool playing = change(dropped);
        if (ready() && playing == corked_) {
            corked_ = !playing;
            release(pa_stream_cork(stream_, corked_ ? 1 : 0, nullptr, nullptr));
        }
        // What the server asked for while the change waited comes on the
        // loop's thread, never this one's.
        wakeFill();
    }
    bool ownsVolume() const override { return true; }
    void setVolume(float volume, int ms) override
    {
        Locked lock(loop_);
        const Clock::time_point now = Clock::now();
        volumeFrom_ = volumeAt(now);
        volumeTo_ = volume;
        volumeStart_ = now;
        volumeTime_ = std::chrono::milliseconds(std::max(ms, 0));
        if (ms <= 0) {
            applyVolume(volume);
            return;
        }
        timeval wall{};
        gettimeofday(&wall, nullptr);
        const timeval due = stepAfter(wall);
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        if (volumeTimer_)
            api->time_restart(volumeTimer_, &due);
        else
            volumeTimer_ = api->time_new(api, &due, &PulseOutput::onVolumeStep, this);
    }

private:
    // The loop's lock: callbacks run under it on the loop's thread, and a
    // render call runs in one; taken before the engine's lock.
    class Locked {
    public:
        explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
        ~Locked() { pa_threaded_mainloop_unlock(loop_); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    static void release(pa_operation* operation)
    {
        if (operation)
            pa_operation_unref(operation);
    }
    // Waits, under the loop's lock, until the operation has called back.
    void await(pa_operation* operation)
    {
        if (!operation)
            return;
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(loop_);
        pa_operation_unref(operation);
    }

    // Under the loop's lock: a new connection; waits for it when wait, else
    // the state callback goes on (onContextState).
    bool startContext()
    {
        dropContext();
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Kolvarin");
        if (!context_)
            return false;
        pa_context_set_state_callback(context_, &PulseOutput::onContextState, this);
        return pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    }
    bool connectContext()
    {
        if (!startContext())
            return false;
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY)
                return true;
            if (!PA_CONTEXT_IS_GOOD(state))
                return false;
            pa_threaded_mainloop_wait(loop_);
        }
    }
    void dropContext()
    {
        if (!context_)
            return;
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    static void onContextState(pa_context* context, void* user)
    {
        auto* self = static_cast<PulseOutput*>(user);
        pa_threaded_mainloop_signal(self->loop_, 0);
        const pa_context_state_t state = pa_context_get_state(context);
        if (!PA_CONTEXT_IS_GOOD(state))
            self->serverGone();
        else if (state == PA_CONTEXT_READY && self->lost_)
            self->reopen();
    }

    // Under the loop's lock: the sink a device name stands for. Asks the
    // sink's format at each opening: the default sink may have changed.
    SinkQuery querySink()
    {
        SinkQuery sink;
        sink.wanted = wanted_;
        sink.loop = loop_;
        await(wanted_.empty() ? pa_context_get_sink_info_by_name(context_, "@DEFAULT_SINK@", &onSink, &sink)
                              : pa_context_get_sink_info_list(context_, &onSink, &sink));
        return sink;
    }

    // Under the loop's lock, on a caller's thread: a stream on a server that
    // answers, waiting until it is ready. corked: it starts corked.
    bool openStream(int& error, bool corked)
    {
        if ((!context_ || pa_context_get_state(context_) != PA_CONTEXT_READY) && !connectContext()) {
            // The server went away and may be back.
            error = bass::kErrorDriver;
            return false;
        }
        const SinkQuery sink = querySink();
        if (!wanted_.empty() && !sink.found) {
            error = bass::kErrorDevice;
            return false;
        }
        if (!createStream(sink, corked)) {
            error = bass::kErrorDriver;
            return false;
        }
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY)
                break;
            if (!PA_STREAM_IS_GOOD(state)) {
                dropStream();
                error = bass::kErrorDriver;
                return false;
            }
            pa_threaded_mainloop_wait(loop_);
        }
        suspended_ = false;
        return true;
    }

    // Under the loop's lock: a stream to the sink, connecting (its state
    // callback tells the rest). False when the server refused it at once.
    bool createStream(const SinkQuery& sink, bool corked)
    {
        const pa_sample_spec spec{writtenFormat(sink.format), static_cast<std::uint32_t>(rate_),
                                  static_cast<std::uint8_t>(channels_)};
        frameBytes_ = static_cast<int>(pa_frame_size(&spec));
        format_ = spec.format;
        periodBytes_.resize(static_cast<std::size_t>(period_) * frameBytes_);
        written_ = periodBytes_.size();
        pa_channel_map map{};
        pa_channel_map_init_extend(&map, static_cast<unsigned>(channels_), PA_CHANNEL_MAP_WAVEEX);
        stream_ = pa_stream_new(context_, "Playback", &spec, &map);
        if (!stream_)
            return false;
        pa_stream_set_state_callback(stream_, &PulseOutput::onStreamState, this);
        pa_stream_set_write_callback(
            stream_,
            [](pa_stream*, size_t, void* user) {
                auto* self = static_cast<PulseOutput*>(user);
                self->fill();
                if (self->handOverDue_)
                    self->wakeFill();
            },
            this);
        // The whole buffer is one period, as long as the server keeps asleep
        // between two wake-ups; what changes is heard through the stream's
        // volume, corking and flushing, not by waiting for it.
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(period_ * frameBytes_);
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        pa_cvolume volume{};
        pa_cvolume_set(&volume, static_cast<unsigned>(channels_), pa_sw_volume_from_linear(volumeAt(Clock::now())));
        corked_ = corked;
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                    PA_STREAM_AUTO_TIMING_UPDATE);
        if (corked)
            flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_START_CORKED);
        // The default sink is not named: the server moves the stream when the default changes.
        if (pa_stream_connect_playback(stream_, wanted_.empty() ? nullptr : sink.name.c_str(), &attr, flags, &volume,
                                       nullptr) < 0) {
            dropStream();
            return false;
        }
        return true;
    }

    static void onStreamState(pa_stream* stream, void* user)
    {
        auto* self = static_cast<PulseOutput*>(user);
        pa_threaded_mainloop_signal(self->loop_, 0);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (!PA_STREAM_IS_GOOD(state)) {
            self->serverGone();
        } else if (state == PA_STREAM_READY && self->lost_) {
            self->setLost(false);
            self->suspended_ = false;
        }
    }

    // Loop's thread: the stream or the whole server went away while the
    // output was in use (a server restarted, a sink that went away). What it
    // held unheard is rendered again once a stream is back (takeDropped),
    // and a connection is tried again until the server answers.
    void serverGone()
    {
        if (closing_ || lost_ || suspended_ || !stream_)
            return;
        const auto unwritten = static_cast<std::int64_t>((periodBytes_.size() - written_) / frameBytes_);
        if (!corked_)
            dropped_.fetch_add(unwritten + static_cast<std::int64_t>(latencyUs_.load() * rate_ / 1000000),
                               std::memory_order_acq_rel);
        dropStream();
        setLost(true);
        scheduleRetry();
    }
    void scheduleRetry()
    {
        timeval due{};
        gettimeofday(&due, nullptr);
        due.tv_usec += std::chrono::microseconds(kRetry).count();
        due.tv_sec += due.tv_usec / 1000000;
        due.tv_usec %= 1000000;
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        if (retry_)
            api->time_restart(retry_, &due);
        else
            retry_ = api->time_new(api, &due, &PulseOutput::onRetry, this);
    }
    static void onRetry(pa_mainloop_api*, pa_time_event*, const timeval*, void* user)
    {
        auto* self = static_cast<PulseOutput*>(user);
        if (!self->lost_ || self->closing_)
            return;
        if (self->context_ && pa_context_get_state(self->context_) == PA_CONTEXT_READY)
            self->reopen();
        else if (!self->startContext())
            self->scheduleRetry();
        // Else the context's state callback goes on.
    }
    // Loop's thread, the server back: a stream again, as it was (corked or
    // not); the sink is asked without waiting.
    void reopen()
    {
        if (stream_)
            return;
        reopenSink_ = {};
        reopenSink_.wanted = wanted_;
        const bool found = [&] {
            pa_operation* query =
                wanted_.empty()
                    ? pa_context_get_sink_info_by_name(context_, "@DEFAULT_SINK@", &PulseOutput::onReopenSink, this)
                    : pa_context_get_sink_info_list(context_, &PulseOutput::onReopenSink, this);
            release(query);
            return query != nullptr;
        }();
        if (!found)
            scheduleRetry();
    }
    static void onReopenSink(pa_context* context, const pa_sink_info* info, int eol, void* user)
    {
        auto* self = static_cast<PulseOutput*>(user);
        SinkQuery& sink = self->reopenSink_;
        sink.loop = self->loop_;
        onSink(context, info, eol, &sink);
        if (eol == 0 || self->stream_ || !self->lost_ || self->closing_)
            return;
        if ((!self->wanted_.empty() && !sink.found) || !self->createStream(sink, self->wasCorked_))
            self->scheduleRetry();
    }
    void setLost(bool lost)
    {
        if (lost == lost_)
            return;
        lost_ = lost;
        if (lost)
            wasCorked_ = corked_;
        lostOutputs().fetch_add(lost ? 1 : -1, std::memory_order_acq_rel);
    }

    // Under the loop's lock.
    void dropStream()
    {
        if (volumeTimer_) {
            pa_threaded_mainloop_get_api(loop_)->time_free(volumeTimer_);
            volumeTimer_ = nullptr;
        }
        if (!stream_)
            return;
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
        latencyUs_ = 0;
        written_ = periodBytes_.size();
    }

    bool ready() const { return stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY; }

    // Under the loop's lock: the output frames rendered and not yet heard
    // (what the server holds, by its account asked now, as the one it sends
    // by itself may be older than a cork's rewind of the sink, and what of
    // the last render call is not written yet), which are dropped.
    std::int64_t heldFrames()
    {
        if (!ready())
            return 0;
        await(pa_stream_update_timing_info(
            stream_, [](pa_stream*, int, void* loop) { signalLoop(loop); }, loop_));
        const auto unwritten = static_cast<std::int64_t>((periodBytes_.size() - written_) / frameBytes_);
        written_ = periodBytes_.size();
        pa_usec_t usec = 0;
        int negative = 0;
        if (!ready() || pa_stream_get_latency(stream_, &usec, &negative) < 0 || negative)
            return unwritten;
        return unwritten + static_cast<std::int64_t>(usec * static_cast<std::uint64_t>(rate_) / 1000000);
    }

    // Loop's thread, under its lock: writes what the server asks for, while
    // it plays, from a whole period rendered at once when the last one is
    // written (a render call per request, a fiftieth of a second, cost the
    // program a tenth more). A corked stream keeps what it holds for the
    // resume, so nothing is rendered into it meanwhile.
    void fill()
    {
        if (!ready() || corked_)
            return;
        for (;;) {
            const std::size_t writable = pa_stream_writable_size(stream_) / frameBytes_ * frameBytes_;
            if (writable == 0)
                return;
            if (written_ == periodBytes_.size()) {
                // The mixer places the syncs of this call by what is ahead of it.
                pa_usec_t usec = 0;
                int negative = 0;
                latencyUs_ = pa_stream_get_latency(stream_, &usec, &negative) == 0 && !negative ? usec : 0;
                if (render_(mix_.data(), period_, channels_))
                    handOverDue_ = true;
                const std::size_t samples = mix_.size();
                if (format_ == PA_SAMPLE_S16NE)
                    toInteger<std::int16_t>(mix_.data(), periodBytes_.data(), samples);
                else if (format_ == PA_SAMPLE_S32NE)
                    toInteger<std::int32_t>(mix_.data(), periodBytes_.data(), samples);
                else
                    std::memcpy(periodBytes_.data(), mix_.data(), periodBytes_.size());
                written_ = 0;
            }
            const std::size_t bytes = std::min(writable, periodBytes_.size() - written_);
            if (pa_stream_write(stream_, periodBytes_.data() + written_, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            written_ += bytes;
        }
    }

    // Under the loop's lock: the loop's thread fills (and hands the syncs
    // over) in its next round, out of the write callback.
    void wakeFill()
    {
        if (deferred_)
            pa_threaded_mainloop_get_api(loop_)->defer_enable(deferred_, 1);
    }
    static void onDeferred(pa_mainloop_api* api, pa_defer_event* event, void* user)
    {
        auto* self = static_cast<PulseOutput*>(user);
        api->defer_enable(event, 0);
        self->fill();
        if (self->handOverDue_) {
            self->handOverDue_ = false;
            if (self->handOver_)
                self->handOver_();
        }
    }

    // Under the loop's lock: where the volume slide is at a time.
    float volumeAt(Clock::time_point now) const
    {
        if (volumeTime_.count() <= 0 || now - volumeStart_ >= volumeTime_)
            return volumeTo_;
        const double done = std::chrono::duration<double>(now - volumeStart_) / volumeTime_;
        return static_cast<float>(volumeFrom_ + (volumeTo_ - volumeFrom_) * done);
    }
    void applyVolume(float volume)
    {
        if (!ready())
            return; // the next stream starts at the volume then
        pa_cvolume levels{};
        pa_cvolume_set(&levels, static_cast<unsigned>(channels_), pa_sw_volume_from_linear(volume));
        release(pa_context_set_sink_input_volume(context_, pa_stream_get_index(stream_), &levels, nullptr, nullptr));
    }
    static void onVolumeStep(pa_mainloop_api* api, pa_time_event* event, const timeval* due, void* user)
    {
        auto* self = static_cast<PulseOutput*>(user);
        const Clock::time_point now = Clock::now();
        self->applyVolume(self->volumeAt(now));
        if (now - self->volumeStart_ >= self->volumeTime_) {
            api->time_free(event);
            self->volumeTimer_ = nullptr;
            return;
        }
        const timeval next = stepAfter(*due);
        api->time_restart(event, &next);
    }

    std::string wanted_;
    Render render_;
    HandOver handOver_;
    pa_threaded_mainloop* loop_ = nullptr;
    // What follows is used under the loop's lock.
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    // Runs onDeferred on the loop's thread.
    pa_defer_event* deferred_ = nullptr;
    bool handOverDue_ = false;
    pa_time_event* retry_ = nullptr;
    SinkQuery reopenSink_;
    bool closing_ = false;
    bool wasCorked_ = false;
    pa_sample_format_t format_ = PA_SAMPLE_FLOAT32NE;
    int frameBytes_ = 8;
    std::vector<float> mix_;
    // The last render call in the stream's format, written up to written_.
    std::vector<std::uint8_t> periodBytes_;
    std::size_t written_ = 0;
    bool corked_ = false;
    float volumeFrom_ = 1, volumeTo_ = 1;
    Clock::time_point volumeStart_{};
    std::chrono::milliseconds volumeTime_{0};
    pa_time_event* volumeTimer_ = nullptr;
    // Read without the lock.
    int rate_ = 44100;
    int channels_ = 2;
    int period_ = 0;
    std::atomic<bool> suspended_{false};
    // The server went away under a stream in use; a new one comes by itself.
    std::atomic<bool> lost_{false};
    // Output frames the server dropped unheard when it went away, for the
    // mixer to render again.
    std::atomic<std::int64_t> dropped_{0};
    // Ahead of the frames being rendered, when the render call began.
    std::atomic<std::uint64_t> latencyUs_{0};
};

} // namespace

std::optional<std::vector<std::string>> pulseDevices()
{
    if (!serverWanted())
        return std::nullopt;
    pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
    if (!loop)
        return std::nullopt;
    if (pa_threaded_mainloop_start(loop) < 0) {
        pa_threaded_mainloop_free(loop);
        return std::nullopt;
    }
    std::optional<std::vector<std::string>> names;
    pa_threaded_mainloop_lock(loop);
    pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Kolvarin");
    if (context) {
        pa_context_set_state_callback(
            context, [](pa_context*, void* l) { signalLoop(l); }, loop);
        bool ready = pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
        while (ready && pa_context_get_state(context) != PA_CONTEXT_READY) {
            ready = PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
            if (ready)
                pa_threaded_mainloop_wait(loop);
        }
        if (ready) {
            struct List {
                pa_threaded_mainloop* loop;
                std::vector<std::string> names;
            } list{loop, {}};
            pa_operation* operation = pa_context_get_sink_info_list(
                context,
                [](pa_context*, const pa_sink_info* info, int eol, void* user) {
                    auto* l = static_cast<List*>(user);
                    if (eol == 0 && info)
                        l->names.emplace_back(info->description ? info->description : info->name ? info->name : "");
                    if (eol != 0)
                        pa_threaded_mainloop_signal(l->loop, 0);
                },
                &list);
            if (operation) {
                while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
                    pa_threaded_mainloop_wait(loop);
                pa_operation_unref(operation);
                names = std::move(list.names);
            }
        }
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_threaded_mainloop_unlock(loop);
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
    return names;
}

std::unique_ptr<Output> makePulseOutput(const std::string& deviceName)
{
    if (!serverWanted())
        return nullptr;
    auto output = std::make_unique<PulseOutput>(deviceName);
    if (!output->connect())
        return nullptr;
    return output;
}

} // namespace kolvarin::audio
