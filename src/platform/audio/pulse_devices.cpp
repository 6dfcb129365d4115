// The sound server's sinks, asked over a connection that lives for one
// question: no stream need be open, and a server that takes the connection
// but never answers costs one bounded wait, not a hang.

#include <pulse/pulseaudio.h>
#include <sys/time.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/output.h"

namespace kolvarin::audio {
namespace {

constexpr std::chrono::microseconds kAnswerWait{std::chrono::seconds(2)};

class ServerQuestion {
public:
    ServerQuestion()
    {
        loop_ = pa_threaded_mainloop_new();
        if (loop_ && pa_threaded_mainloop_start(loop_) < 0) {
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
        }
    }
    ~ServerQuestion()
    {
        if (!loop_)
            return;
        {
            const auto lock = locked();
            // Disconnecting cancels what still runs: no callback comes after it.
            if (context_) {
                pa_context_disconnect(context_);
                pa_context_unref(context_);
            }
            if (deadline_)
                pa_threaded_mainloop_get_api(loop_)->time_free(deadline_);
        }
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
    ServerQuestion(const ServerQuestion&) = delete;
    ServerQuestion& operator=(const ServerQuestion&) = delete;

    // Whether a server answers within the wait.
    bool connect()
    {
        if (!loop_)
            return false;
        const auto lock = locked();
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        timeval due{};
        gettimeofday(&due, nullptr);
        due.tv_sec += static_cast<time_t>(kAnswerWait.count() / 1000000);
        due.tv_usec += static_cast<suseconds_t>(kAnswerWait.count() % 1000000);
        due.tv_sec += due.tv_usec / 1000000;
        due.tv_usec %= 1000000;
        deadline_ = api->time_new(api, &due, &ServerQuestion::onDeadline, this);
        context_ = pa_context_new(api, "Kolvarin");
        if (!context_)
            return false;
        pa_context_set_state_callback(
            context_, [](pa_context*, void* self) { static_cast<ServerQuestion*>(self)->signal(); }, this);
        const auto settled = [this] {
            const pa_context_state_t state = pa_context_get_state(context_);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        };
        return pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 && waitFor(settled) &&
               pa_context_get_state(context_) == PA_CONTEXT_READY;
    }

    // The sinks, the default one marked; empty when the server does not
    // tell within the wait. After a connect that succeeded.
    std::vector<OutputDevice> sinks()
    {
        const auto lock = locked();
        if (!await(pa_context_get_server_info(context_, &ServerQuestion::onServer, this)) ||
            !await(pa_context_get_sink_info_list(context_, &ServerQuestion::onSink, this)))
            return {};
        for (OutputDevice& sink : sinks_)
            sink.isDefault = sink.name == defaultSink_;
        return sinks_;
    }

private:
    // The loop's lock until the result goes: callbacks run under it.
    std::unique_ptr<pa_threaded_mainloop, void (*)(pa_threaded_mainloop*)> locked()
    {
        pa_threaded_mainloop_lock(loop_);
        return {loop_, &pa_threaded_mainloop_unlock};
    }

    void signal() { pa_threaded_mainloop_signal(loop_, 0); }

    // Under the loop's lock: waits until done() or the deadline; done()'s
    // last answer.
    template <typename Done>
    bool waitFor(Done done)
    {
        while (!done() && !late_)
            pa_threaded_mainloop_wait(loop_);
        return done();
    }
    // Under the loop's lock: whether the operation ended before the deadline.
    bool await(pa_operation* operation)
    {
        if (!operation)
            return false;
        const bool done = waitFor([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }) &&
                          pa_operation_get_state(operation) == PA_OPERATION_DONE;
        pa_operation_unref(operation);
        return done;
    }

    static void onDeadline(pa_mainloop_api*, pa_time_event*, const timeval*, void* user)
    {
        auto* self = static_cast<ServerQuestion*>(user);
        self->late_ = true;
        self->signal();
    }
    static void onServer(pa_context*, const pa_server_info* info, void* user)
    {
        auto* self = static_cast<ServerQuestion*>(user);
        if (info && info->default_sink_name)
            self->defaultSink_ = info->default_sink_name;
        self->signal();
    }
    static void onSink(pa_context*, const pa_sink_info* info, int eol, void* user)
    {
        auto* self = static_cast<ServerQuestion*>(user);
        if (eol == 0 && info && info->name && self->sinks_.size() < kMaxOutputDevices)
            self->sinks_.push_back(
                {info->name, info->description ? info->description : info->name, info->channel_map.channels, false});
        if (eol != 0)
            self->signal();
    }

    pa_threaded_mainloop* loop_ = nullptr;
    // What follows is used under the loop's lock.
    pa_context* context_ = nullptr;
    pa_time_event* deadline_ = nullptr;
    bool late_ = false;
    std::string defaultSink_;
    std::vector<OutputDevice> sinks_;
};

} // namespace

bool pulseServerAnswers()
{
    // SDL_AUDIODRIVER naming another driver (the tests' dummy and disk
    // drivers) keeps the sound with SDL.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver && *driver && std::string_view(driver) != "pulseaudio")
        return false;
    return ServerQuestion().connect();
}

std::vector<OutputDevice> pulseDevices()
{
    ServerQuestion server;
    return server.connect() ? server.sinks() : std::vector<OutputDevice>{};
}

} // namespace kolvarin::audio
