#include <SDL2/SDL.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/bass.h"
#include "audio/integer_samples.h"
#include "audio/output.h"

namespace kolvarin::audio {
namespace {

// SDL plays out two more periods when a device closes, which would hold up
// BASS_Free (and so the program's shutdown) for as long: the close finishes
// on a thread of its own, and the next use of SDL's audio waits for it.
struct Closing {
    // Guards the count; taken alone.
    std::mutex mutex;
    std::condition_variable done;
    int pending = 0;
};

Closing& closing()
{
    // Never destroyed: a close may still run while the process exits.
    static Closing* state = new Closing;
    return *state;
}

// SDL's audio subsystem guards neither its reference count nor its device
// table, and outputs open and close on several threads (the mixer's, the
// media renderers' streaming threads, the background closes): a close that
// ran beside an open once joined an audio thread that never ended. Every
// init, open, close and quit holds this lock.
// SDL frees its per-thread data (the error text) only for threads it made;
// a thread of ours that used SDL frees it when it ends.
struct SdlThreadData {
    SdlThreadData() = default;
    SdlThreadData(const SdlThreadData&) = delete;
    SdlThreadData& operator=(const SdlThreadData&) = delete;
    ~SdlThreadData() { SDL_TLSCleanup(); }
};

std::mutex& sdlLock()
{
    thread_local SdlThreadData threadData;
    static auto* lock = new std::mutex; // never destroyed, as closing()
    return *lock;
}

void waitForClosedDevices()
{
    Closing& c = closing();
    std::unique_lock lock(c.mutex);
    c.done.wait(lock, [&] { return c.pending == 0; });
}

// Takes the subsystem reference of the device with it.
void closeInBackground(SDL_AudioDeviceID device)
{
    Closing& c = closing();
    {
        std::lock_guard lock(c.mutex);
        ++c.pending;
    }
    std::thread([device, &c] {
        {
            std::lock_guard sdl(sdlLock());
            SDL_CloseAudioDevice(device);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        std::lock_guard lock(c.mutex);
        --c.pending;
        c.done.notify_all();
    }).detach();
}

// The wished period in frames (at least 5 ms, at most 16384 frames: 372 ms
// at 44.1 kHz). Not rounded to a power of two: on PulseAudio the period is
// the stream's whole buffer, and the server wakes about every half of it.
Uint16 periodFrames(int rate, int periodMs)
{
    return static_cast<Uint16>(std::clamp<std::int64_t>(std::int64_t{rate} * std::max(periodMs, 5) / 1000, 1, 16384));
}

// The sample format SDL lists for the named output device or, for the
// default (""), the one every listed device shares; 0 where they differ or
// nothing is listed. SDL's own default lookup is not asked: its PulseAudio
// backend compares against the default sink's name, which its hot-plug
// thread frees and renews without a lock whenever that sink changes, as
// opening and closing a stream makes it do. Under sdlLock, the subsystem
// initialised.
SDL_AudioFormat listedFormat(const std::string& name)
{
    SDL_AudioFormat shared = 0;
    bool first = true;
    // A listed name stays valid until the list is counted again, which only
    // a holder of SDL does; it may be null for a device just unplugged.
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* listed = SDL_GetAudioDeviceName(i, 0);
        if (!name.empty() && (!listed || name != listed))
            continue;
        SDL_AudioSpec spec{};
        if (SDL_GetAudioDeviceSpec(i, 0, &spec) != 0)
            continue;
        if (first)
            shared = spec.format;
        else if (shared != spec.format)
            shared = 0;
        first = false;
        if (!name.empty())
            break;
    }
    return shared;
}

// The sample format the device mixes at, where the backend tells it and we
// can write it; else float. A stream in the device's own format costs the
// sound server no conversion. Under sdlLock, the subsystem initialised.
SDL_AudioFormat deviceFormat(const std::string& name)
{
    const SDL_AudioFormat format = listedFormat(name);
    return format == AUDIO_S16SYS || format == AUDIO_S32SYS ? format : AUDIO_F32SYS;
}

class SdlOutput final : public Output {
public:
    explicit SdlOutput(std::string name) : name_(std::move(name)) {}
    ~SdlOutput() override { close(); }

    bool open(int rate, int channels, int periodMs, Render render, int& error) override
    {
        render_ = std::move(render);
        want_ = SDL_AudioSpec{};
        want_.freq = rate;
        want_.channels = static_cast<Uint8>(channels);
        want_.samples = periodFrames(rate, periodMs);
        want_.callback = &SdlOutput::callback;
        want_.userdata = this;
        if (!openDevice(error))
            return false;
        // Reopened after a suspend, the device is asked for what it gave.
        want_.freq = rate_;
        want_.channels = static_cast<Uint8>(channels_);
        want_.samples = static_cast<Uint16>(period_);
        return true;
    }
    void close() override
    {
        if (device_ == 0)
            return;
        {
            // Pausing waits for a running callback; after it none comes.
            std::lock_guard sdl(sdlLock());
            SDL_PauseAudioDevice(device_, 1);
        }
        closeInBackground(device_);
        device_ = 0;
    }
    // SDL's paused device still feeds the server silence: only a closed one
    // lets it sleep. It plays out what it holds.
    std::int64_t suspend() override
    {
        close();
        return 0;
    }
    bool resume(int& error) override
    {
        if (device_ != 0)
            return true;
        const bool back = openDevice(error);
        setLost(!back);
        return back;
    }
    bool suspended() const override { return device_ == 0 && rate_ != 0; }
    // SDL tells nobody when its device goes away (a sound server that ended):
    // it marks the device stopped and goes on calling back, for nothing.
    bool lost() override
    {
        if (device_ != 0) {
            std::lock_guard sdl(sdlLock());
            if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED)
                setLost(true);
        }
        return markedLost();
    }
    int rate() const override { return rate_; }
    int channels() const override { return channels_; }
    int latencyMs() const override { return rate_ ? queued_ * 1000 / rate_ : 0; }
    int periodMs() const override { return rate_ ? period_ * 1000 / rate_ : 0; }
    bool offline() const override { return false; }

private:
    bool openDevice(int& error)
    {
        waitForClosedDevices();
        std::lock_guard sdl(sdlLock());
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = bass::kErrorDriver;
            return false;
        }
        // Asked again at each resume: the device may have changed meanwhile.
        want_.format = deviceFormat(name_);
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(name_.empty() ? nullptr : name_.c_str(), 0, &want_, &have, 0);
        if (device_ == 0) {
            error = bass::kErrorDriver;
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        rate_ = have.freq;
        channels_ = have.channels;
        period_ = have.samples;
        format_ = have.format;
        mix_.reserve(format_ == AUDIO_F32SYS ? 0 : static_cast<std::size_t>(period_) * channels_);
        const std::string driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
        queued_ = driver == "disk" || driver == "dummy" ? 0 : period_;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    static void callback(void* user, Uint8* stream, int length)
    {
        auto* self = static_cast<SdlOutput*>(user);
        const int channels = self->channels_;
        const int frames = length / (SDL_AUDIO_BITSIZE(self->format_) / 8 * channels);
        if (self->format_ == AUDIO_F32SYS) {
            self->render_(reinterpret_cast<float*>(stream), frames, channels);
            return;
        }
        // SDL asks for one period a call, which mix_ was sized for.
        const std::size_t samples = static_cast<std::size_t>(frames) * channels;
        self->mix_.resize(samples);
        self->render_(self->mix_.data(), frames, channels);
        if (self->format_ == AUDIO_S16SYS)
            toInteger<Sint16>(self->mix_.data(), stream, samples);
        else
            toInteger<Sint32>(self->mix_.data(), stream, samples);
    }

    std::string name_;
    Render render_;
    SDL_AudioSpec want_{};
    SDL_AudioDeviceID device_ = 0;
    int rate_ = 0;
    int channels_ = 2;
    int period_ = 0;
    SDL_AudioFormat format_ = AUDIO_F32SYS;
    // The float frames of one call, when the device takes another format.
    std::vector<float> mix_;
    // Frames between a buffer's mixing and its first frame being heard: a
    // sound card plays the buffer before it; the disk and dummy drivers
    // take it at once.
    int queued_ = 0;
};

} // namespace

std::unique_ptr<Output> makeSdlOutput(const std::string& deviceName) { return std::make_unique<SdlOutput>(deviceName); }

bool sdlAvailable() { return SdlAudioUse().ok(); }

std::vector<OutputDevice> sdlDevices()
{
    std::vector<OutputDevice> devices;
    const SdlAudioUse sdl;
    if (!sdl.ok())
        return devices;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count && devices.size() < kMaxOutputDevices; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (!name)
            continue;
        SDL_AudioSpec spec{};
        const int channels = SDL_GetAudioDeviceSpec(i, 0, &spec) == 0 ? spec.channels : 0;
        devices.push_back({name, name, channels, false});
    }
    return devices;
}

SdlAudioUse::SdlAudioUse()
{
    waitForClosedDevices();
    lock_ = std::unique_lock(sdlLock());
    ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

SdlAudioUse::~SdlAudioUse()
{
    if (ok_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace kolvarin::audio
