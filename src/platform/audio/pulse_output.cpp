#include <pthread.h>
#include <pulse/pulseaudio.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/bass.h"
#include "audio/integer_samples.h"
#include "audio/output.h"

namespace kolvarin::audio {
namespace {

// The loop's thread renders against a deadline of one period: where the
// system allows it (a real-time limit, or the right to set one), it is
// scheduled before the ordinary threads that would hold it off the CPU under
// load, a step below the sound server's own. Elsewhere it stays as it is.
void preferLoopThread()
{
    constexpr int kLoopPriority = 4;
    sched_param param{};
    param.sched_priority = kLoopPriority;
    if (rlimit limit{}; getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0 && limit.rlim_cur != RLIM_INFINITY)
        param.sched_priority = std::min(kLoopPriority, static_cast<int>(limit.rlim_cur));
    pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param);
}

using Clock = std::chrono::steady_clock;

// How often a volume slide sets the server's volume of the stream: steps of
// 10 ms are below what the ear tells from a ramp.
constexpr std::chrono::milliseconds kVolumeStep{10};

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
        return connectContext();
    }

    bool open(int rate, int channels, int periodMs, Render render, int& error) override
    {
        render_ = std::move(render);
        rate_ = rate;
        channels_ = channels;
        period_ =
            static_cast<int>(std::clamp<std::int64_t>(std::int64_t{rate} * std::max(periodMs, 5) / 1000, 1, 16384));
        Locked lock(loop_);
        return openStream(error);
    }
    void close() override
    {
        if (!loop_)
            return;
        {
            Locked lock(loop_);
            dropStream();
            if (context_) {
                pa_context_disconnect(context_);
                pa_context_unref(context_);
                context_ = nullptr;
            }
        }
        // No render call runs once the loop's thread has ended.
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
    // The stream goes and the server lets the sink sleep; the connection
    // stays, which costs the server nothing. A stream the server ended held
    // what it held when it ended.
    std::int64_t suspend() override
    {
        Locked lock(loop_);
        const std::int64_t dropped = failed_ ? heldAtLoss_ : heldFrames();
        dropStream();
        return dropped;
    }
    // Also takes a stream back that the server ended (a server restarted,
    // a sink went), connecting again where the server went away. The stream
    // starts corked: the change that follows says whether anything plays.
    bool resume(int& error) override
    {
        Locked lock(loop_);
        if (stream_ && !ready())
            dropStream();
        const bool back = stream_ || openStream(error);
        setLost(!back);
        return back;
    }
    bool suspended() const override { return suspended_ || failed_; }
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
            // While corked nothing of the last render call is played.
            const Clock::time_point now = Clock::now();
            if (corked_)
                corkedAt_ = now;
            else
                renderedAt_ += now - corkedAt_;
            release(pa_stream_cork(stream_, corked_ ? 1 : 0, nullptr, nullptr));
        }
        // What the server asked for while the change waited, at once.
        fill();
    }
    bool changeStopsRender() const override { return true; }
    bool ownsVolume() const override { return true; }
    void setVolume(float volume, int ms) override
    {
        Locked lock(loop_);
        const Clock::time_point now = Clock::now();
        volumeFrom_ = volumeAt(now);
        volumeTo_ = volume;
        // The slide's first step is heard at once, not a step after the
        // command: it runs a step ahead of its start.
        volumeStart_ = now - kVolumeStep;
        volumeTime_ = std::chrono::milliseconds(std::max(ms, 0));
        applyVolume(volumeAt(now));
        if (now - volumeStart_ >= volumeTime_)
            return;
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
    // render call runs in one; taken after the engine's lock, which a
    // render call never takes.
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

    bool connectContext()
    {
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Kolvarin");
        if (!context_)
            return false;
        pa_context_set_state_callback(
            context_, [](pa_context*, void* loop) { signalLoop(loop); }, loop_);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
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

    // Under the loop's lock. Asks the sink's format at each opening: the
    // default sink may have changed meanwhile.
    bool openStream(int& error)
    {
        if (!context_ || pa_context_get_state(context_) != PA_CONTEXT_READY) {
            // The server went away and may be back.
            if (context_)
                pa_context_unref(context_);
            context_ = nullptr;
            if (!connectContext()) {
                error = bass::kErrorDriver;
                return false;
            }
        }
        SinkQuery sink;
        sink.wanted = wanted_;
        sink.loop = loop_;
        await(wanted_.empty() ? pa_context_get_sink_info_by_name(context_, "@DEFAULT_SINK@", &onSink, &sink)
                              : pa_context_get_sink_info_list(context_, &onSink, &sink));
        if (!wanted_.empty() && !sink.found) {
            error = bass::kErrorDevice;
            return false;
        }
        const pa_sample_spec spec{writtenFormat(sink.format), static_cast<std::uint32_t>(rate_),
                                  static_cast<std::uint8_t>(channels_)};
        frameBytes_ = static_cast<int>(pa_frame_size(&spec));
        format_ = spec.format;
        mix_.resize(static_cast<std::size_t>(period_) * channels_);
        periodBytes_.resize(static_cast<std::size_t>(period_) * frameBytes_);
        written_ = periodBytes_.size();
        pa_channel_map map{};
        pa_channel_map_init_extend(&map, static_cast<unsigned>(channels_), PA_CHANNEL_MAP_WAVEEX);
        stream_ = pa_stream_new(context_, "Playback", &spec, &map);
        if (!stream_) {
            error = bass::kErrorDriver;
            return false;
        }
        failed_ = false;
        pa_stream_set_state_callback(
            stream_,
            [](pa_stream* stream, void* self) {
                auto* output = static_cast<PulseOutput*>(self);
                if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) && !output->failed_) {
                    output->failed_ = true;
                    // The server went away or killed the stream (its sink
                    // went, and no other took the stream over).
                    if (output->connected_) {
                        output->heldAtLoss_ = output->heldWhenLost();
                        output->setLost(true);
                    }
                }
                signalLoop(output->loop_);
            },
            this);
        pa_stream_set_write_callback(
            stream_, [](pa_stream*, size_t, void* self) { static_cast<PulseOutput*>(self)->fill(); }, this);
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
        // Corked until a change plays: rendered before the channel's own
        // state is set, the first period would be silence heard first.
        corked_ = true;
        corkedAt_ = renderedAt_ = Clock::time_point{};
        connected_ = false;
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                          PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_START_CORKED);
        // The default sink is not named: the server moves the stream when the default changes.
        if (pa_stream_connect_playback(stream_, wanted_.empty() ? nullptr : sink.name.c_str(), &attr, flags, &volume,
                                       nullptr) < 0) {
            dropStream();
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
        connected_ = true;
        suspended_ = false;
        return true;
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
        suspended_ = true;
        failed_ = false;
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

    // Under the loop's lock: writes what the server asks for, while it
    // plays, from a whole period rendered at once when the last one is
    // written (a render call per request, a fiftieth of a second, cost the
    // program a tenth more). A corked stream keeps what it holds for the
    // resume, so nothing is rendered into it meanwhile.
    void fill()
    {
        if (!ready() || corked_)
            return;
        if (!loopThreadPreferred_ && pa_threaded_mainloop_in_thread(loop_)) {
            preferLoopThread();
            loopThreadPreferred_ = true;
        }
        for (;;) {
            const std::size_t writable = pa_stream_writable_size(stream_) / frameBytes_ * frameBytes_;
            if (writable == 0)
                return;
            if (written_ == periodBytes_.size()) {
                // The engine places the syncs of this call by what is ahead of it.
                pa_usec_t usec = 0;
                int negative = 0;
                latencyUs_ = pa_stream_get_latency(stream_, &usec, &negative) == 0 && !negative ? usec : 0;
                renderedAt_ = Clock::now();
                render_(mix_.data(), period_, channels_);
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

    // Under the loop's lock, once the stream failed and the server can no
    // longer be asked: the output frames it held unheard, by the account of
    // the last render call (what was ahead of it then, and the call's own
    // frames, less what has been played since, up to a cork).
    std::int64_t heldWhenLost() const
    {
        const double ahead = static_cast<double>(latencyUs_.load()) * rate_ / 1000000 + period_;
        const double played =
            std::chrono::duration<double>((corked_ ? corkedAt_ : Clock::now()) - renderedAt_).count() * rate_;
        return std::llround(std::clamp(ahead - played, 0.0, ahead));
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
    pa_threaded_mainloop* loop_ = nullptr;
    // What follows is used under the loop's lock.
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_sample_format_t format_ = PA_SAMPLE_FLOAT32NE;
    int frameBytes_ = 8;
    std::vector<float> mix_;
    // The last render call in the stream's format, written up to written_.
    std::vector<std::uint8_t> periodBytes_;
    std::size_t written_ = 0;
    bool corked_ = false;
    bool loopThreadPreferred_ = false;
    // When the last render call began, and when the stream was corked.
    Clock::time_point renderedAt_{}, corkedAt_{};
    // The stream was ready: its failure is a loss, not a failed opening.
    bool connected_ = false;
    // What the stream held unheard when it failed.
    std::int64_t heldAtLoss_ = 0;
    float volumeFrom_ = 1, volumeTo_ = 1;
    Clock::time_point volumeStart_{};
    std::chrono::milliseconds volumeTime_{0};
    pa_time_event* volumeTimer_ = nullptr;
    // Read without the lock.
    int rate_ = 44100;
    int channels_ = 2;
    int period_ = 0;
    std::atomic<bool> suspended_{false};
    // The server ended the stream: the next play opens another.
    std::atomic<bool> failed_{false};
    // Ahead of the frames being rendered, when the render call began.
    std::atomic<std::uint64_t> latencyUs_{0};
};

} // namespace

std::unique_ptr<Output> makePulseOutput(const std::string& deviceName)
{
    auto output = std::make_unique<PulseOutput>(deviceName);
    if (!output->connect())
        return nullptr;
    return output;
}

} // namespace kolvarin::audio
