// Channel control: play state, positions, attributes and slides, syncs,
// FFT data and tags. Each call reads the stream's view and queues what it
// changes for the render (Engine::post).

#include <algorithm>
#include <cmath>

#include "audio/bass.h"
#include "audio/engine.h"
#include "audio/fft.h"

namespace kolvarin::audio {
namespace {

using audio::ChannelState;
using audio::Command;
using audio::CommandType;
using audio::Engine;
using audio::fail;
using audio::Stream;
using audio::succeed;

constexpr QWORD kNoValue = static_cast<QWORD>(-1);
constexpr float kMinFreq = 100.0f;
constexpr float kMaxFreq = 1000000.0f;

std::int64_t bytesPerFrame(const Stream& s) { return static_cast<std::int64_t>(s.format().channels) * 2; }

float currentAttribute(const Stream& s, DWORD attrib)
{
    const float value = s.attribute(attrib);
    if (attrib == bass::kAttribFreq && value <= 0)
        return static_cast<float>(s.format().rate);
    return value;
}

bool clampAttribute(DWORD attrib, float& value)
{
    if (!std::isfinite(value))
        return false;
    switch (attrib) {
    case bass::kAttribFreq:
        if (value != 0)
            value = std::clamp(value, kMinFreq, kMaxFreq);
        return true;
    case bass::kAttribVol: value = std::clamp(value, 0.0f, 1.0f); return true;
    case bass::kAttribPan: value = std::clamp(value, -1.0f, 1.0f); return true;
    default: return false;
    }
}

Command commandFor(Stream& s, CommandType type)
{
    Command c;
    c.type = type;
    c.channel = &s.channel;
    return c;
}

// Runs body with the stream of handle under the engine lock; result on failure.
template <typename R, typename F>
R withStream(DWORD handle, R failure, F body)
{
    Engine& engine = Engine::get();
    std::lock_guard lock(engine.mutex);
    const std::shared_ptr<Stream> s = engine.stream(handle);
    if (!s)
        return failure;
    return body(*s, engine);
}

// Takes a suspended device back before a channel plays or slides: under the
// device lock until the channel's state is queued, so the keeper cannot let
// it go in between.
bool wakeOutput(Engine& engine) { return engine.wakeOutput() || fail(bass::kErrorDriver, false); }

// Under the device lock: runs body on the stream as a change the output
// makes heard at once (Engine::changeHeard); while nothing plays afterwards,
// the output holds what it has for the resume.
template <typename F>
bool changeStream(Engine& engine, DWORD handle, bool flush, F body)
{
    if (!engine.output)
        return withStream(handle, false, body);
    return engine.changeHeard(flush, [&] {
        const std::shared_ptr<Stream> s = engine.stream(handle);
        return s && body(*s, engine);
    });
}

// Under the engine lock: the producer decodes from frame on and the render
// plays from there. False when the source cannot seek there.
bool seekTo(Stream& s, Engine& engine, std::int64_t frame)
{
    const std::uint32_t generation = s.nextGeneration();
    if (!s.producer.seek(frame, generation))
        return false;
    Command c = commandFor(s, CommandType::Seek);
    c.frame = frame;
    c.generation = generation;
    c.seq = s.setPosition(frame);
    engine.post(c);
    return true;
}

void queueState(Stream& s, Engine& engine, ChannelState state, bool restart)
{
    Command c = commandFor(s, CommandType::State);
    c.state = state;
    c.restart = restart;
    c.seq = s.setState(state, state == ChannelState::Stopped && s.ended());
    engine.post(c);
}

} // namespace

bool BASS_ChannelPlay(DWORD handle, bool restart)
{
    Engine& engine = Engine::get();
    std::lock_guard device(engine.deviceMutex);
    if (!wakeOutput(engine))
        return false;
    // A channel that starts afresh (another medium) is heard at once, not
    // after what the device holds; a paused one goes on with what it holds.
    const bool fresh = withStream(
        handle, false, [&](Stream& s, Engine&) { return restart || s.ended() || s.state() == ChannelState::Stopped; });
    return changeStream(engine, handle, fresh, [&](Stream& s, Engine& e) {
        const bool starts = restart || s.ended() || s.state() == ChannelState::Stopped;
        if ((restart || s.ended()) && !seekTo(s, e, 0) && restart)
            return fail(bass::kErrorNotAvail, false);
        queueState(s, e, ChannelState::Playing, starts);
        s.producer.wake();
        return succeed(true);
    });
}

bool BASS_ChannelStop(DWORD handle)
{
    return withStream(handle, false, [](Stream& s, Engine& engine) {
        queueState(s, engine, ChannelState::Stopped, false);
        return succeed(true);
    });
}

bool BASS_ChannelPlayAfter(DWORD handle, DWORD previous)
{
    return withStream(handle, false, [&](Stream& s, Engine& engine) {
        if (s.state() != ChannelState::Stopped)
            return fail(bass::kErrorAlready, false);
        Command c = commandFor(s, CommandType::After);
        if (previous != 0) {
            const std::shared_ptr<Stream> p = engine.stream(previous);
            if (!p)
                return false;
            if (p.get() == &s || p->state() == ChannelState::Stopped || p->ended())
                return fail(bass::kErrorNotAvail, false);
            c.other = &p->channel;
        }
        c.seq = s.other();
        engine.post(c);
        if (previous != 0)
            s.producer.wake();
        return succeed(true);
    });
}

bool BASS_ChannelPause(DWORD handle)
{
    Engine& engine = Engine::get();
    std::lock_guard device(engine.deviceMutex);
    return changeStream(engine, handle, false, [](Stream& s, Engine& e) {
        if (s.state() != ChannelState::Playing || s.ended())
            return fail(bass::kErrorNotAvail, false);
        queueState(s, e, ChannelState::Paused, false);
        return succeed(true);
    });
}

DWORD BASS_ChannelIsActive(DWORD handle)
{
    return withStream(handle, bass::kActiveStopped, [](Stream& s, Engine&) {
        if (s.ended())
            return succeed(bass::kActiveStopped);
        switch (s.state()) {
        case ChannelState::Playing: {
            // Asked of the ring itself: the render may not run while it waits.
            const int resume = s.producer.options().resumeFrames;
            const bool refilling = s.channel.published.rebuffering.load() && !s.producer.starved() &&
                                   s.producer.ring().queuedBlocks() * audio::SampleRing::kBlockFrames < resume;
            const bool waiting = resume > 0 && (!s.producer.started() || refilling);
            return succeed(waiting ? bass::kActiveStalled : bass::kActivePlaying);
        }
        case ChannelState::Paused: return succeed(bass::kActivePaused);
        case ChannelState::Stopped: break;
        }
        return succeed(bass::kActiveStopped);
    });
}

DWORD BASS_ChannelFlags(DWORD handle, DWORD flags, DWORD mask)
{
    // No flag of a stream can be changed after its creation here.
    (void)flags;
    (void)mask;
    return withStream(handle, static_cast<DWORD>(-1), [](Stream& s, Engine&) { return succeed(s.flags()); });
}

bool BASS_ChannelGetInfo(DWORD handle, BassChannelInfo* info)
{
    if (!info)
        return fail(bass::kErrorIllParam, false);
    return withStream(handle, false, [&](Stream& s, Engine&) {
        const audio::PcmFormat& f = s.format();
        *info = {static_cast<DWORD>(f.rate),
                 static_cast<DWORD>(f.channels),
                 s.flags(),
                 f.ctype,
                 static_cast<DWORD>(f.bits),
                 s.name().c_str()};
        return succeed(true);
    });
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode)
{
    return withStream(handle, kNoValue, [&](Stream& s, Engine&) {
        if (mode != bass::kPosByte)
            return fail(bass::kErrorIllType, kNoValue);
        const std::int64_t frames = s.producer.length();
        if (frames < 0)
            return fail(bass::kErrorNotAvail, kNoValue);
        return succeed(static_cast<QWORD>(frames * bytesPerFrame(s)));
    });
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode)
{
    return withStream(handle, kNoValue, [&](Stream& s, Engine&) {
        if (mode != bass::kPosByte)
            return fail(bass::kErrorIllType, kNoValue);
        return succeed(static_cast<QWORD>(s.position() * bytesPerFrame(s)));
    });
}

bool BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode)
{
    Engine& engine = Engine::get();
    std::lock_guard device(engine.deviceMutex);
    // What the device holds of the old place is not heard.
    const bool sounding =
        withStream(handle, false, [](Stream& s, Engine&) { return s.state() != ChannelState::Stopped; });
    return changeStream(engine, handle, sounding, [&](Stream& s, Engine& e) {
        if (mode != bass::kPosByte)
            return fail(bass::kErrorIllType, false);
        const std::int64_t length = s.producer.length();
        const QWORD frame = pos / static_cast<QWORD>(bytesPerFrame(s));
        if ((length >= 0 && frame > static_cast<QWORD>(length)) || frame > (1ull << 62))
            return fail(bass::kErrorPosition, false);
        if (!seekTo(s, e, static_cast<std::int64_t>(frame)))
            return fail(bass::kErrorPosition, false);
        return succeed(true);
    });
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos)
{
    return withStream(handle, -1.0, [&](Stream& s, Engine&) {
        return succeed(static_cast<double>(pos / static_cast<QWORD>(bytesPerFrame(s))) / s.format().rate);
    });
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos)
{
    return withStream(handle, kNoValue, [&](Stream& s, Engine&) {
        if (!(pos >= 0) || pos > 1e9)
            return fail(bass::kErrorIllParam, kNoValue);
        const auto frames = static_cast<QWORD>(std::floor(pos * s.format().rate));
        return succeed(frames * static_cast<QWORD>(bytesPerFrame(s)));
    });
}

bool BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value)
{
    return withStream(handle, false, [&](Stream& s, Engine& engine) {
        if (!clampAttribute(attrib, value))
            return fail(bass::kErrorIllType, false);
        Command c = commandFor(s, CommandType::Attribute);
        c.attrib = attrib;
        c.value = value;
        c.seq = s.setAttribute(attrib, value, false);
        engine.post(c);
        return succeed(true);
    });
}

bool BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value)
{
    if (!value)
        return fail(bass::kErrorIllParam, false);
    return withStream(handle, false, [&](Stream& s, Engine&) {
        if (attrib == bass::kAttribBitrate) {
            *value = static_cast<float>(s.format().bitrate) / 1000.0f;
            return succeed(true);
        }
        if (attrib < bass::kAttribFreq || attrib > bass::kAttribPan)
            return fail(bass::kErrorIllType, false);
        *value = currentAttribute(s, attrib);
        return succeed(true);
    });
}

bool BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time)
{
    Engine& device = Engine::get();
    std::lock_guard deviceLock(device.deviceMutex);
    if (!wakeOutput(device))
        return false;
    return withStream(handle, false, [&](Stream& s, Engine& engine) {
        if (!clampAttribute(attrib, value))
            return fail(bass::kErrorIllType, false);
        if (attrib == bass::kAttribFreq && value == 0)
            value = static_cast<float>(s.format().rate);
        const std::int64_t frames = static_cast<std::int64_t>(time) * engine.outRate / 1000;
        Command c = commandFor(s, frames > 0 ? CommandType::Slide : CommandType::Attribute);
        c.attrib = attrib;
        c.value = value;
        c.frame = frames;
        c.seq = frames > 0 ? s.setAttribute(attrib, s.attribute(attrib), true) : s.setAttribute(attrib, value, false);
        engine.post(c);
        return succeed(true);
    });
}

bool BASS_ChannelIsSliding(DWORD handle, DWORD attrib)
{
    return withStream(handle, false, [&](Stream& s, Engine&) {
        if (attrib < bass::kAttribFreq || attrib > bass::kAttribPan)
            return fail(bass::kErrorIllType, false);
        return succeed(s.sliding(attrib));
    });
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user)
{
    return withStream(handle, 0u, [&](Stream& s, Engine& engine) {
        const DWORD kind = type & ~bass::kSyncOneTime;
        if (kind != bass::kSyncPos && kind != bass::kSyncEnd)
            return fail(bass::kErrorIllType, 0u);
        if (!proc)
            return fail(bass::kErrorIllParam, 0u);
        if (s.syncs.size() >= audio::Channel::kMaxSyncs)
            return fail(bass::kErrorMemory, 0u);
        const std::int64_t frame =
            kind == bass::kSyncPos ? static_cast<std::int64_t>(std::min<QWORD>(param, 1ull << 62) / bytesPerFrame(s))
                                   : 0;
        engine.nextSync = (engine.nextSync & 0x3FFFFFFF) == 0 ? 1 : engine.nextSync;
        const HSYNC sync = (static_cast<DWORD>(audio::HandleKind::Sync) << 30) | (engine.nextSync++ & 0x3FFFFFFF);
        Command c = commandFor(s, CommandType::AddSync);
        c.sync = {sync, type, frame, proc, user, frame >= s.position()};
        c.seq = s.other();
        s.syncs.push_back(sync);
        engine.post(c);
        return succeed(sync);
    });
}

bool BASS_ChannelRemoveSync(DWORD handle, HSYNC sync)
{
    return withStream(handle, false, [&](Stream& s, Engine& engine) {
        const auto it = std::find(s.syncs.begin(), s.syncs.end(), sync);
        if (it == s.syncs.end())
            return fail(bass::kErrorHandle, false);
        s.syncs.erase(it);
        Command c = commandFor(s, CommandType::RemoveSync);
        c.handle = sync;
        c.seq = s.other();
        engine.post(c);
        return succeed(true);
    });
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length)
{
    constexpr DWORD kFailed = static_cast<DWORD>(-1);
    // The window is copied under the lock, the spectrum worked out after it.
    std::array<float, 1024> window;
    const bool taken = withStream(handle, false, [&](Stream& s, Engine& engine) {
        if (length != BASS_DATA_FFT1024)
            return fail(bass::kErrorIllType, false);
        if (!buffer)
            return fail(bass::kErrorIllParam, false);
        // The spectrum of what is heard now, not of what was mixed last: in
        // step with the sound, and moving between two render calls.
        window = s.channel.history(engine.mixer.unheardFrames(s.channel));
        return true;
    });
    if (!taken)
        return kFailed;
    audio::magnitudeSpectrum1024(window, static_cast<float*>(buffer));
    return succeed(static_cast<DWORD>(512 * sizeof(float)));
}

const char* BASS_ChannelGetTags(DWORD handle, DWORD tags)
{
    return withStream(handle, static_cast<const char*>(nullptr), [&](Stream& s, Engine&) -> const char* {
        if (tags >= s.tagCopies.size())
            return fail(bass::kErrorNotAvail, nullptr);
        std::string& copy = s.tagCopies[tags];
        if (!s.producer.tag(tags, copy))
            return fail(bass::kErrorNotAvail, nullptr);
        return succeed(copy.c_str());
    });
}

} // namespace kolvarin::audio
