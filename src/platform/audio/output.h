#pragma once

// Where the mixer's frames go: a stream of a PulseAudio-protocol sound
// server, an SDL audio device, or the offline clock that tests and tools pull
// from. The engine opens one output at BASS_Init.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kolvarin::audio {

class Output {
public:
    // Fills frames interleaved float frames of channels channels. Called on
    // the output's thread (SDL's audio thread) or, offline, by the puller.
    using Render = std::function<void(float* out, int frames, int channels)>;
    virtual ~Output() = default;
    // rate and channels are wishes; the output reports what it got. periodMs
    // is how much a render call mixes ahead. false with error (a bass::Error)
    // when the device cannot be opened.
    virtual bool open(int rate, int channels, int periodMs, Render render, int& error) = 0;
    // Stops calling render; returns once no render call runs any more (a
    // device may finish closing later, see SdlAudioUse).
    virtual void close() = 0;
    // Lets the device go, so that the sound server neither mixes nor wakes
    // for it, keeping the format it was opened with; resume takes it back
    // with that format (false with error when it cannot). Offline there is
    // no device and neither does anything. Returns the output frames the
    // device held unheard and threw away (0 where it cannot tell).
    virtual std::int64_t suspend() = 0;
    virtual bool resume(int& error) = 0;
    virtual bool suspended() const = 0;
    virtual int rate() const = 0;
    virtual int channels() const = 0;
    virtual int latencyMs() const = 0;
    virtual int periodMs() const = 0;
    virtual bool offline() const = 0;

    // A change of what plays that should be heard at once: change runs while
    // no render call runs or starts, with the output frames the device held
    // unheard and dropped (flush true on an output that can drop them, else
    // 0), so that the mixer renders those again from the changed state.
    // change returns whether anything plays: while nothing does, an output
    // that can holds what it has (corked) until a change plays again. The
    // base class only calls change. Not called under the engine lock.
    virtual void change(bool flush, const std::function<bool(std::int64_t dropped)>& change)
    {
        (void)flush;
        change(0);
    }
    // Whether the output applies the volume of everything it plays itself
    // (setVolume, moving linearly over ms), so that what it holds follows a
    // change at once; else the mixer applies it. Not under the engine lock.
    virtual bool ownsVolume() const { return false; }
    virtual void setVolume(float volume, int ms)
    {
        (void)volume;
        (void)ms;
    }
};

// The output of a PulseAudio-protocol sound server (PulseAudio, or
// PipeWire's server of that protocol), or null when none answers or the
// environment asks SDL for another driver. deviceName as for SDL: empty for
// the default; else a sink's description, as SDL lists them.
std::unique_ptr<Output> makePulseOutput(const std::string& deviceName);

// deviceName empty: the backend's default device.
std::unique_ptr<Output> makeSdlOutput(const std::string& deviceName);

// SDL's audio subsystem for one use (device list, device spec): waits for a
// device that is still closing and keeps every other use of SDL's audio out
// until destroyed, so SDL is never used from two threads at once. ok() is
// false when SDL has no audio.
class SdlAudioUse {
public:
    SdlAudioUse();
    ~SdlAudioUse();
    SdlAudioUse(const SdlAudioUse&) = delete;
    SdlAudioUse& operator=(const SdlAudioUse&) = delete;
    bool ok() const { return ok_; }

private:
    std::unique_lock<std::mutex> lock_;
    bool ok_;
};

// What SDL lists for the named output device or, for the default (""), what
// every listed device shares; 0 where they differ or nothing is listed. SDL's
// own default lookup is not asked: its PulseAudio backend compares against
// the default sink's name, which its hot-plug thread frees and renews without
// a lock whenever that sink changes, as opening and closing a stream makes
// it do. Called under an SdlAudioUse or an output's own hold of SDL.
struct ListedDevice {
    std::uint16_t format = 0; // an SDL_AudioFormat
    int channels = 0;
};
ListedDevice listedDevice(const std::string& name);

std::unique_ptr<Output> makeOfflineOutput();

} // namespace kolvarin::audio
