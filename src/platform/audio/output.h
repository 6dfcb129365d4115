#pragma once

// Where the mixer's frames go: a stream of a PulseAudio-protocol sound
// server, an SDL audio device, or the offline clock that tests and tools pull
// from. The engine opens one output at BASS_Init.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kolvarin::audio {

// How soon the owner of a lost output tries again to take its device back,
// the wait doubling after each failure up to the last: a server that
// restarts is back within a fraction of a second, one that stays away costs
// an attempt every two seconds.
inline constexpr std::chrono::milliseconds kFirstRetry{100};
inline constexpr std::chrono::milliseconds kLastRetry{2000};

class Output {
public:
    // Fills frames interleaved float frames of channels channels. Called on
    // the output's thread (SDL's audio thread) or, offline, by the puller.
    using Render = std::function<void(float* out, int frames, int channels)>;
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    virtual ~Output() { setLost(false); }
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

    // A change of what plays that should be heard at once: change is called
    // with the output frames the device held unheard and dropped (flush
    // true on an output that can drop them, else 0), so that the mixer
    // renders those again from the changed state, and the output renders
    // after it at once where it can. On an output whose changeStopsRender,
    // no render call runs or starts meanwhile. change returns whether
    // anything plays: while nothing does, an output that can holds what it
    // has (corked) until a change plays again. The base class only calls
    // change. Called under the engine lock, which no render call takes.
    virtual void change(bool flush, const std::function<bool(std::int64_t dropped)>& change)
    {
        (void)flush;
        change(0);
    }
    // Whether no render call runs while a change does (its lock is the one
    // the render call runs under), so that the change may act for it.
    virtual bool changeStopsRender() const { return false; }
    // Whether the output applies the volume of everything it plays itself
    // (setVolume, moving linearly over ms), so that what it holds follows a
    // change at once; else the mixer applies it. Not under the engine lock.
    virtual bool ownsVolume() const { return false; }
    virtual void setVolume(float volume, int ms)
    {
        (void)volume;
        (void)ms;
    }

    // Whether the device went away under the output (a sound server that
    // ended, a sink that was removed) and has not been taken back: nothing
    // it renders is heard. suspend lets the dead device go; resume opens it
    // again, which ends the loss, or fails (and marks it lost) while it is
    // not there. Waits for no device. An output that nothing tells asks its
    // device here (SDL).
    virtual bool lost() { return lost_; }
    // Called each time the output becomes lost, on the thread that found
    // it (the sound server's own), which it must not hold up. Set before open.
    void setLostNotice(std::function<void()> notice) { lostNotice_ = std::move(notice); }

protected:
    // Marks the output lost or not, keeping the process's count of lost
    // outputs (anyOutputLost). Any thread, without waiting.
    void setLost(bool lost);
    bool markedLost() const { return lost_; }

private:
    std::atomic<bool> lost_{false};
    std::function<void()> lostNotice_;
};

// Whether an output of the process (the audio library's, a video's sound)
// has lost its device and not taken it back yet.
bool anyOutputLost();

// While it lives, a device that should be there and could not be opened at
// all (a video's sound started while the sound server is down) counts as a
// lost output.
class UnopenedOutput {
public:
    UnopenedOutput();
    ~UnopenedOutput();
    UnopenedOutput(const UnopenedOutput&) = delete;
    UnopenedOutput& operator=(const UnopenedOutput&) = delete;
};

// A device an output can play on.
struct OutputDevice {
    std::string name; // what the output is made with
    std::string description; // what the user is shown
    int channels = 0; // 0 where the output does not tell
    bool isDefault = false; // the one the default plays on, where the output tells it
};
// Devices beyond it are not listed: the list is read from a server or a library.
inline constexpr std::size_t kMaxOutputDevices = 64;

// The output of a PulseAudio-protocol sound server (PulseAudio, or
// PipeWire's server of that protocol), or null when none answers.
// deviceName: empty for the default, else a sink's name or description.
std::unique_ptr<Output> makePulseOutput(const std::string& deviceName);
// Whether the environment leaves the choice to us and a server answers.
bool pulseServerAnswers();
// The server's sinks; empty when none answers.
std::vector<OutputDevice> pulseDevices();

// deviceName empty: the backend's default device.
std::unique_ptr<Output> makeSdlOutput(const std::string& deviceName);
// Whether SDL has audio.
bool sdlAvailable();
// SDL's output devices; none of them marked the default (see sdl_output.cpp).
std::vector<OutputDevice> sdlDevices();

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

std::unique_ptr<Output> makeOfflineOutput();

} // namespace kolvarin::audio
