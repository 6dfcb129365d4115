// Initialisation, devices, configuration and the offline clock.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "audio/bass.h"
#include "audio/engine.h"
#include "audio/offline.h"
#include "audio/output_table.h"

namespace kolvarin::audio {
namespace {

using audio::Engine;
using audio::fail;
using audio::succeed;

constexpr DWORD kVersion = 0x02040001;
std::atomic<int> offlineSpeakers{8};

// Device names handed out stay valid: they are interned for the process.
const char* intern(const std::string& text)
{
    // Guards the names; taken alone.
    static std::mutex mutex;
    static std::set<std::string> names;
    std::lock_guard lock(mutex);
    return names.insert(text).first->c_str();
}

// The speakers of the device an output is made for: the named one's, else
// the default one's where the output marks it, else what every listed
// device has; stereo where that is not known.
int speakersOf(const std::vector<audio::OutputDevice>& devices, const std::string& name)
{
    const auto chosen = std::ranges::find_if(
        devices, [&](const audio::OutputDevice& d) { return name.empty() ? d.isDefault : d.name == name; });
    int channels = 0;
    if (chosen != devices.end())
        channels = chosen->channels;
    else if (name.empty() && !devices.empty() &&
             std::ranges::all_of(devices, [&](const auto& d) { return d.channels == devices.front().channels; }))
        channels = devices.front().channels;
    return channels >= 2 ? std::min(8, channels & ~1) : 2;
}

} // namespace

DWORD BASS_GetVersion() { return succeed(kVersion); }

int BASS_ErrorGetCode() { return audio::lastErrorCode(); }
bool BASS_IsOutputLost() { return succeed(audio::anyOutputLost()); }
const char* BASS_ErrorGetText() { return audio::lastErrorDescription().c_str(); }

bool BASS_GetDeviceInfo(DWORD device, BassDeviceInfo* info)
{
    if (!info)
        return fail(bass::kErrorIllParam, false);
    Engine& engine = Engine::get();
    bool inUse = false;
    {
        std::lock_guard lock(engine.mutex);
        inUse = engine.initialised;
    }
    if (device == 0) {
        *info = {intern("No sound (offline clock)"), intern("offline"), bass::kDeviceEnabled};
        return succeed(true);
    }
    const audio::OutputDriver* output = audio::usableOutput();
    if (!output)
        return fail(bass::kErrorDevice, false);
    const char* driver = intern(std::string(output->name));
    if (device == 1) {
        *info = {intern("Default"), driver,
                 bass::kDeviceEnabled | bass::kDeviceDefault | (inUse ? bass::kDeviceInit : 0u)};
        return succeed(true);
    }
    const std::vector<audio::OutputDevice> devices = output->devices();
    if (device - 2 >= devices.size())
        return fail(bass::kErrorDevice, false);
    const audio::OutputDevice& listed = devices[device - 2];
    *info = {intern(listed.description), driver, bass::kDeviceEnabled | (listed.isDefault ? bass::kDeviceDefault : 0u)};
    return succeed(true);
}

bool BASS_Init(int device, DWORD freq, DWORD flags, void* window, const void* clsid)
{
    (void)window;
    (void)clsid;
    if (device < -1)
        return fail(bass::kErrorDevice, false);
    const int rate = freq == 0 ? 44100 : static_cast<int>(freq);
    if (rate < 8000 || rate > 384000)
        return fail(bass::kErrorIllParam, false);
    Engine& engine = Engine::get();
    {
        std::lock_guard lock(engine.mutex);
        if (engine.initialised || engine.initialising)
            return fail(bass::kErrorAlready, false);
        engine.initialising = true;
    }
    // The device is opened without the engine lock: the output holds its own
    // lock around the render call, which takes the engine lock.
    const auto failed = [&engine](int error) {
        std::lock_guard lock(engine.mutex);
        engine.initialising = false;
        return fail(error, false);
    };
    std::unique_ptr<audio::Output> output;
    int channels = 2;
    if (device == 0) {
        output = audio::makeOfflineOutput();
        if (flags & bass::kDeviceSpeakers)
            channels = offlineSpeakers;
    } else {
        const audio::OutputDriver* driver = audio::usableOutput();
        if (!driver)
            return failed(bass::kErrorDriver);
        std::vector<audio::OutputDevice> devices;
        if (device >= 2 || (flags & bass::kDeviceSpeakers))
            devices = driver->devices();
        std::string name;
        if (device >= 2) {
            if (static_cast<std::size_t>(device - 2) >= devices.size())
                return failed(bass::kErrorDevice);
            name = devices[device - 2].name;
        }
        if (flags & bass::kDeviceSpeakers)
            channels = speakersOf(devices, name);
        output = driver->make(name);
        if (!output)
            return failed(bass::kErrorDriver);
        output->setLostNotice([&engine] { engine.outputLost(); });
    }
    {
        // The render may be called from the opening on.
        std::lock_guard lock(engine.mutex);
        engine.startMixing(output.get());
    }
    int error = bass::kOk;
    // One device period is both how far ahead the mixer runs and, on the
    // sound server, the stream's whole buffer: the buffer length the setting
    // asks for lets the server sleep about half of it between wake-ups,
    // where the update period (a twentieth of a second by default) woke it,
    // and the mixer with it, twenty times a second even for silence.
    if (!output->open(
            rate, channels, engine.config.bufferMs,
            [&engine](float* out, int frames, int outChannels) { engine.render(out, frames, outChannels); }, error)) {
        {
            std::lock_guard lock(engine.mutex);
            engine.stopMixing();
        }
        return failed(error);
    }
    const bool onDevice = !output->offline();
    {
        std::scoped_lock lock(engine.deviceMutex, engine.mutex);
        engine.initialising = false;
        engine.outRate = output->rate();
        engine.outChannels = output->channels();
        engine.output = std::move(output);
        engine.syncs.start();
        engine.initialised = true;
    }
    if (onDevice)
        engine.startKeeper();
    return succeed(true);
}

bool BASS_Free()
{
    Engine& engine = Engine::get();
    {
        std::lock_guard lock(engine.mutex);
        if (!engine.initialised)
            return fail(bass::kErrorInit, false);
    }
    engine.stopKeeper();
    std::unique_ptr<audio::Output> output;
    std::vector<std::shared_ptr<audio::Channel>> channels;
    {
        std::scoped_lock lock(engine.deviceMutex, engine.mutex);
        if (!engine.initialised)
            return fail(bass::kErrorInit, false);
        engine.initialised = false;
        output = std::move(engine.output);
        channels = engine.channels.all();
        engine.channels.clear();
        engine.fxOwners.clear();
    }
    // Outside the lock: closing waits for a render call, which a sync's
    // callback freeing the library may be waiting for.
    output->close();
    std::vector<std::shared_ptr<audio::Channel>> retired;
    {
        std::lock_guard lock(engine.mutex);
        engine.stopMixing();
        retired = engine.freeRetired();
    }
    retired.clear();
    channels.clear();
    engine.syncs.stop();
    return succeed(true);
}

bool BASS_Start()
{
    Engine& engine = Engine::get();
    std::lock_guard device(engine.deviceMutex);
    if (!engine.initialised)
        return fail(bass::kErrorInit, false);
    engine.wakeOutput();
    return succeed(true);
}

bool BASS_SetVolume(float volume, DWORD time)
{
    if (!std::isfinite(volume))
        return fail(bass::kErrorIllParam, false);
    volume = std::clamp(volume, 0.0f, 1.0f);
    Engine& engine = Engine::get();
    std::lock_guard device(engine.deviceMutex);
    int ms = 0;
    {
        std::lock_guard lock(engine.mutex);
        // A slide while nothing is heard would wait for the next sound.
        const std::int64_t frames = engine.playing() ? std::int64_t{time} * engine.outRate / 1000 : 0;
        if (frames > 0)
            ms = static_cast<int>(std::min<DWORD>(time, 0x7FFFFFFF));
        engine.setVolume(volume, frames);
    }
    if (engine.output && engine.output->ownsVolume())
        engine.output->setVolume(volume, ms);
    return succeed(true);
}

float BASS_GetVolume()
{
    Engine& engine = Engine::get();
    std::lock_guard lock(engine.mutex);
    return succeed(engine.volumeNow());
}

bool BASS_GetInfo(BassInfo* info)
{
    if (!info)
        return fail(bass::kErrorIllParam, false);
    Engine& engine = Engine::get();
    std::lock_guard lock(engine.mutex);
    if (!engine.initialised)
        return fail(bass::kErrorInit, false);
    info->speakers = static_cast<DWORD>(engine.outChannels);
    info->freq = static_cast<DWORD>(engine.outRate);
    info->latency = static_cast<DWORD>(engine.output->latencyMs());
    info->minbuf = static_cast<DWORD>(engine.output->periodMs());
    return succeed(true);
}

namespace {

// The setting behind an option; null for an unknown option.
std::atomic<int>* configValue(DWORD option)
{
    audio::Config& c = Engine::get().config;
    switch (option) {
    case bass::kConfigBuffer: return &c.bufferMs;
    case bass::kConfigUpdatePeriod: return &c.updatePeriodMs;
    case bass::kConfigNetTimeout: return &c.netTimeoutMs;
    case bass::kConfigNetPrebuf: return &c.netPrebufPercent;
    case bass::kConfigUpdateThreads: return &c.updateThreads;
    default: return nullptr;
    }
}

} // namespace

bool BASS_SetConfig(DWORD option, DWORD value)
{
    std::atomic<int>* setting = configValue(option);
    if (!setting)
        return fail(bass::kErrorIllType, false);
    int v = static_cast<int>(std::min<DWORD>(value, 0x7FFFFFFF));
    if (option == bass::kConfigBuffer)
        v = std::max(v, 5);
    else if (option == bass::kConfigNetTimeout)
        v = std::max(v, 1);
    else if (option == bass::kConfigNetPrebuf)
        v = std::min(v, 100);
    *setting = v;
    return succeed(true);
}

DWORD BASS_GetConfig(DWORD option)
{
    const std::atomic<int>* setting = configValue(option);
    if (!setting)
        return fail(bass::kErrorIllType, static_cast<DWORD>(-1));
    return succeed(static_cast<DWORD>(setting->load()));
}

void setOfflineSpeakers(int speakers)
{
    if (speakers == 2 || speakers == 4 || speakers == 6 || speakers == 8)
        offlineSpeakers = speakers;
}

bool offlineRender(float* out, int frames)
{
    Engine& engine = Engine::get();
    // The callers apply their commands themselves meanwhile (Engine::renderIdle).
    std::lock_guard lock(engine.mutex);
    if (!engine.initialised || !engine.output->offline())
        return false;
    engine.render(out, frames, engine.outChannels);
    return true;
}

std::vector<float> offlineRender(int frames)
{
    Engine& engine = Engine::get();
    int channels = 2;
    {
        std::lock_guard lock(engine.mutex);
        channels = engine.outChannels;
    }
    std::vector<float> out(static_cast<std::size_t>(frames) * channels);
    if (!offlineRender(out.data(), frames))
        out.clear();
    return out;
}

void waitForSyncs() { Engine::get().syncs.waitIdle(); }

} // namespace kolvarin::audio
