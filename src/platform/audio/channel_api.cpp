// Channel control: play state, positions, attributes and slides, syncs,
// FFT data and tags.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "audio/bass.h"
#include "audio/engine.h"
#include "audio/fft.h"

namespace kolvarin::audio {
namespace {

using audio::Channel;
using audio::ChannelState;
using audio::Command;
using audio::CommandType;
using audio::Engine;
using audio::fail;
using audio::succeed;

constexpr QWORD kNoValue = static_cast<QWORD>(-1);
constexpr float kMinFreq = 100.0f;
constexpr float kMaxFreq = 1000000.0f;

// Assumes two bytes per sample, so a stereo channel has 4 bytes per frame and a mono one has 2.
// Every byte-to-frame conversion in this file goes through here.
std::int64_t bytesPerFrame(const Channel& c) { return static_cast<std::int64_t>(c.format().channels) * 2; }

// Used both for reading an attribute and for the starting point of a slide. A frequency of zero or
// less reads back as the format's own rate, so callers never see the "original rate" sentinel.
float currentAttribute(const Channel& c, DWORD attrib)
{
    const float value = c.attribNow(attrib);
    if (attrib == bass::kAttribFreq && value <= 0)
        return static_cast<float>(c.format().rate);
    return value;
}

// Fails on NaN, infinities and attributes other than these four. Otherwise it clamps in place and
// succeeds, so an out-of-range value is never rejected. A frequency of 0 is kept as 0, meaning the
// original rate; any other frequency is clamped, so 50 becomes 100.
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
    case bass::kAttribGain: value = std::clamp(value, 0.0f, bass::kMaxGain); return true;
    default: return false;
    }
}

// Queues a command for channel c; returns its sequence number.
std::uint64_t send(Engine& engine, Channel& c, Command command)
{
    // The command carries its channel so the engine knows whose queue it joins.
    command.channel = &c;
    engine.send(command);
    return c.asked.sent;
}

// A change of the channel's state, as it reads back at once.
void sendState(Engine& engine, Channel& c, Command command, ChannelState state)
{
    const std::uint64_t seq = send(engine, c, command);
    // The asked state is stored with the number of the command that asked for it.
    c.asked.state = state;
    c.asked.stateAt = seq;
}

// Sets an attribute at once; a gain set drops the one waiting for its frame.
void setNow(Engine& engine, Channel& c, DWORD attrib, float value)
{
    const std::uint64_t seq = send(engine, c, {.type = CommandType::Attribute, .attrib = attrib, .value = value});
    c.asked.attrib[attrib] = value;
    // A direct set ends any slide on this attribute in the asked view.
    c.asked.sliding[attrib] = false;
    c.asked.attribAt[attrib] = seq;
}

// Runs body with the locked channel of handle; result on failure.
template <typename R, typename F>
R withChannel(DWORD handle, R failure, F body)
{
    Engine& engine = Engine::get();
    // The engine mutex is held for the whole body, so the lookup and every asked-field update
    // happen together.
    std::lock_guard lock(engine.mutex);
    const std::shared_ptr<Channel> c = engine.channel(handle);
    // An unknown handle returns the failure value without running body, and sets no error code
    // here.
    if (!c)
        return failure;
    return body(*c, engine);
}

// Under the device lock: runs body on the channel as a change the output
// makes heard at once (Engine::changeHeard); while nothing plays afterwards,
// the output holds what it has for the resume.
template <typename F>
bool changeChannel(Engine& engine, DWORD handle, bool flush, F body)
{
    // With no output open, nothing heard needs changing, so the body runs under the channel lock
    // alone.
    if (!engine.output)
        return withChannel(handle, false, body);
    return engine.changeHeard(flush, [&] {
        // The channel is looked up again inside changeHeard, and a vanished handle gives false.
        const std::shared_ptr<Channel> c = engine.channel(handle);
        return c && body(*c, engine);
    });
}

// The frame a byte position stands for; false past the end.
bool frameAt(Channel& c, QWORD pos, std::int64_t& frame)
{
    const std::int64_t length = c.length();
    // Example: a stereo channel at byte 4000 is frame 1000. A frame equal to the length is
    // allowed, because that is the end itself.
    const QWORD at = pos / static_cast<QWORD>(bytesPerFrame(c));
    // The 2^62 cap keeps the later cast to int64 in range when the length is unknown (negative).
    if ((length >= 0 && at > static_cast<QWORD>(length)) || at > (1ull << 62))
        return false;
    frame = static_cast<std::int64_t>(at);
    return true;
}

} // namespace

bool BASS_ChannelPlay(DWORD handle, bool restart)
{
    Engine& engine = Engine::get();
    // The device is taken back under the device lock until the channel's
    // state is set, so the keeper cannot let it go in between.
    std::lock_guard device(engine.deviceMutex);
    engine.wakeOutput();
    // A channel that starts afresh (another medium) is heard at once, not
    // after what the device holds; a paused one goes on with what it holds.
    const bool fresh = withChannel(handle, false, [&](Channel& c, Engine&) {
        // Restarting, an ended channel and a stopped one all count as fresh. Fresh is passed as
        // changeChannel's flush, so what the device holds is dropped.
        return restart || c.endedNow() || c.stateNow() == ChannelState::Stopped;
    });
    return changeChannel(engine, handle, fresh, [&](Channel& c, Engine& e) {
        // Restarting a source that cannot seek fails. An ended, unseekable channel still plays,
        // but without resetting its asked position.
        const bool fromStart = (restart || c.endedNow()) && c.source().seekable();
        if (restart && !fromStart)
            return fail(bass::kErrorNotAvail, false);
        const std::uint64_t seq = send(e, c, {.type = CommandType::Play, .restart = restart});
        c.asked.state = ChannelState::Playing;
        // Setting endedAt to this command's number supersedes any end that was recorded earlier.
        c.asked.stateAt = c.asked.endedAt = seq;
        if (fromStart) {
            c.asked.position = 0;
            c.asked.positionAt = seq;
        }
        return succeed(true);
    });
}

bool BASS_ChannelStop(DWORD handle)
{
    // Unlike play and pause, stop takes neither the device lock nor changeChannel.
    return withChannel(handle, false, [](Channel& c, Engine& engine) {
        sendState(engine, c, {.type = CommandType::Stop}, ChannelState::Stopped);
        return succeed(true);
    });
}

bool BASS_ChannelPlayAfter(DWORD handle, DWORD previous)
{
    return withChannel(handle, false, [&](Channel& c, Engine& engine) {
        // Only a stopped channel can be queued after another. A previous of 0 queues it after
        // none.
        if (c.stateNow() != ChannelState::Stopped)
            return fail(bass::kErrorAlready, false);
        if (previous != 0) {
            const std::shared_ptr<Channel> p = engine.channel(previous);
            // An unknown previous handle returns false without this code setting an error.
            if (!p)
                return false;
            // The previous channel may not be this one, and it must still be sounding and not yet
            // ended.
            if (p.get() == &c || p->stateNow() == ChannelState::Stopped || p->endedNow())
                return fail(bass::kErrorNotAvail, false);
        }
        send(engine, c, {.type = CommandType::After, .handle = previous});
        return succeed(true);
    });
}

bool BASS_ChannelPause(DWORD handle)
{
    Engine& engine = Engine::get();
    std::lock_guard device(engine.deviceMutex);
    // No flush: the output keeps what it holds, so a resume goes on from there.
    return changeChannel(engine, handle, false, [](Channel& c, Engine& e) {
        if (c.stateNow() != ChannelState::Playing)
            return fail(bass::kErrorNotAvail, false);
        sendState(e, c, {.type = CommandType::Pause}, ChannelState::Paused);
        return succeed(true);
    });
}

DWORD BASS_ChannelIsActive(DWORD handle)
{
    return withChannel(handle, bass::kActiveStopped, [](Channel& c, Engine&) {
        switch (c.stateNow()) {
        case ChannelState::Playing:
            // A playing channel whose source is buffering reports stalled.
            return succeed(c.source().buffering() ? bass::kActiveStalled : bass::kActivePlaying);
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
    // The arguments are ignored; the current flags are returned, or -1 for an unknown handle.
    return withChannel(handle, static_cast<DWORD>(-1), [](Channel& c, Engine&) { return succeed(c.flags()); });
}

bool BASS_ChannelGetInfo(DWORD handle, BassChannelInfo* info)
{
    if (!info)
        return fail(bass::kErrorIllParam, false);
    // The info struct is written only once the handle is found.
    return withChannel(handle, false, [&](Channel& c, Engine&) {
        const audio::PcmFormat& f = c.format();
        *info = {static_cast<DWORD>(f.rate),
                 static_cast<DWORD>(f.channels),
                 c.flags(),
                 f.ctype,
                 static_cast<DWORD>(f.bits),
                 c.name().c_str()};
        return succeed(true);
    });
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode)
{
    return withChannel(handle, kNoValue, [&](Channel& c, Engine&) {
        // Only byte positions are supported.
        if (mode != bass::kPosByte)
            return fail(bass::kErrorIllType, kNoValue);
        const std::int64_t frames = c.length();
        // A negative frame count means the length is not known yet.
        if (frames < 0)
            return fail(bass::kErrorNotAvail, kNoValue);
        // Example: 44100 stereo frames give 176400 bytes.
        return succeed(static_cast<QWORD>(frames * bytesPerFrame(c)));
    });
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode)
{
    return withChannel(handle, kNoValue, [&](Channel& c, Engine&) {
        if (mode != bass::kPosByte)
            return fail(bass::kErrorIllType, kNoValue);
        return succeed(static_cast<QWORD>(c.positionNow() * bytesPerFrame(c)));
    });
}

bool BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode)
{
    Engine& engine = Engine::get();
    std::lock_guard device(engine.deviceMutex);
    // The end mode skips the byte-mode check, but pos is still read as bytes.
    if (mode == bass::kPosEnd) {
        // Only where it ends changes: nothing it plays now is taken back.
        return withChannel(handle, false, [&](Channel& c, Engine& e) {
            std::int64_t frame = 0;
            if (!frameAt(c, pos, frame))
                return fail(bass::kErrorPosition, false);
            send(e, c, {.type = CommandType::End, .frame = frame});
            return succeed(true);
        });
    }
    // What the device holds of the old place is not heard.
    const bool sounding =
        withChannel(handle, false, [](Channel& c, Engine&) { return c.stateNow() != ChannelState::Stopped; });
    return changeChannel(engine, handle, sounding, [&](Channel& c, Engine& e) {
        if (mode != bass::kPosByte)
            return fail(bass::kErrorIllType, false);
        std::int64_t frame = 0;
        // The seek fails for a position past the known length or on a source that cannot seek.
        if (!frameAt(c, pos, frame) || !c.source().seekable())
            return fail(bass::kErrorPosition, false);
        const std::uint64_t seq = send(e, c, {.type = CommandType::Seek, .frame = frame});
        c.asked.position = frame;
        // A seek also clears any recorded end, because endedAt advances with the position.
        c.asked.positionAt = c.asked.endedAt = seq;
        return succeed(true);
    });
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos)
{
    return withChannel(handle, -1.0, [&](Channel& c, Engine&) {
        // Bytes are first cut to whole frames: 6 bytes of stereo is 1 frame, which is 1/44100 s at
        // 44100 Hz.
        return succeed(static_cast<double>(pos / static_cast<QWORD>(bytesPerFrame(c))) / c.format().rate);
    });
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos)
{
    return withChannel(handle, kNoValue, [&](Channel& c, Engine&) {
        // The negated comparison also rejects NaN. The 1e9 cap keeps seconds times rate inside
        // QWORD.
        if (!(pos >= 0) || pos > 1e9)
            return fail(bass::kErrorIllParam, kNoValue);
        // Example: 1.5 s at 44100 Hz floors to 66150 frames, which is 264600 bytes in stereo.
        const auto frames = static_cast<QWORD>(std::floor(pos * c.format().rate));
        return succeed(frames * static_cast<QWORD>(bytesPerFrame(c)));
    });
}

bool BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value)
{
    return withChannel(handle, false, [&](Channel& c, Engine& engine) {
        // Only a non-finite value or an unknown attribute fails, with IllType. Any other value has
        // already been clamped.
        if (!clampAttribute(attrib, value))
            return fail(bass::kErrorIllType, false);
        setNow(engine, c, attrib, value);
        return succeed(true);
    });
}

bool BASS_ChannelSetGainAt(DWORD handle, float factor, QWORD pos)
{
    // The factor is checked before taking the lock. A non-finite factor fails with IllParam rather
    // than IllType.
    if (!clampAttribute(bass::kAttribGain, factor))
        return fail(bass::kErrorIllParam, false);
    return withChannel(handle, false, [&](Channel& c, Engine& engine) {
        // pos is capped at 2^62 and then cut to whole frames.
        const auto frame = static_cast<std::int64_t>(std::min<QWORD>(pos, 1ull << 62) / bytesPerFrame(c));
        // Unlike setNow, the asked attributes are left untouched; the gain applies only when the
        // render reaches that frame.
        send(engine, c, {.type = CommandType::GainAt, .value = factor, .frame = frame});
        return succeed(true);
    });
}

bool BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value)
{
    if (!value)
        return fail(bass::kErrorIllParam, false);
    return withChannel(handle, false, [&](Channel& c, Engine&) {
        if (attrib == bass::kAttribBitrate) {
            *value = static_cast<float>(c.format().bitrate) / 1000.0f;
            return succeed(true);
        }
        // This range check relies on the attribute constants running contiguously from frequency
        // to gain.
        if (attrib < bass::kAttribFreq || attrib > bass::kAttribGain)
            return fail(bass::kErrorIllType, false);
        *value = currentAttribute(c, attrib);
        return succeed(true);
    });
}

bool BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time)
{
    Engine& device = Engine::get();
    std::lock_guard deviceLock(device.deviceMutex);
    device.wakeOutput();
    return withChannel(handle, false, [&](Channel& c, Engine& engine) {
        if (!clampAttribute(attrib, value))
            return fail(bass::kErrorIllType, false);
        // A slide to frequency 0 goes to the format's rate, since currentAttribute reports the
        // start that way.
        if (attrib == bass::kAttribFreq && value == 0)
            value = static_cast<float>(c.format().rate);
        // Milliseconds are converted to output frames: 500 ms at 48000 Hz is 24000 frames. A
        // result of zero or less sets the value at once.
        const std::int64_t frames = static_cast<std::int64_t>(time) * engine.outRate / 1000;
        if (frames <= 0) {
            setNow(engine, c, attrib, value);
            return succeed(true);
        }
        const float from = currentAttribute(c, attrib);
        const std::uint64_t seq =
            send(engine, c, {.type = CommandType::Slide, .attrib = attrib, .value = value, .frame = frames});
        // The asked value is the slide's start, marked as sliding. The target lives only in the
        // command.
        c.asked.attrib[attrib] = from;
        c.asked.sliding[attrib] = true;
        c.asked.attribAt[attrib] = seq;
        return succeed(true);
    });
}

bool BASS_ChannelIsSliding(DWORD handle, DWORD attrib)
{
    return withChannel(handle, false, [&](Channel& c, Engine&) {
        if (attrib < bass::kAttribFreq || attrib > bass::kAttribGain)
            return fail(bass::kErrorIllType, false);
        return succeed(c.slidingNow(attrib));
    });
}

namespace {

// The one-time syncs that fired are forgotten.
void forgetSpent(Channel& c)
{
    HSYNC spent = 0;
    // Each handle popped from spentSyncs removes the matching entry from the asked list.
    while (c.spentSyncs.pop(spent))
        std::erase_if(c.asked.syncs, [&](const audio::SyncEntry& s) { return s.handle == spent; });
}

} // namespace

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user)
{
    return withChannel(handle, 0u, [&](Channel& c, Engine& engine) {
        // The one-time bit is masked off to find the kind, and only position and end syncs are
        // accepted.
        const DWORD kind = type & ~bass::kSyncOneTime;
        if (kind != bass::kSyncPos && kind != bass::kSyncEnd)
            return fail(bass::kErrorIllType, 0u);
        if (!proc)
            return fail(bass::kErrorIllParam, 0u);
        // Spent syncs are forgotten before the count is checked, so fired one-time syncs do not
        // hold places under kMostSyncs.
        forgetSpent(c);
        if (c.asked.syncs.size() >= Channel::kMostSyncs)
            return fail(bass::kErrorMemory, 0u);
        const std::int64_t frame =
            kind == bass::kSyncPos ? static_cast<std::int64_t>(std::min<QWORD>(param, 1ull << 62) / bytesPerFrame(c))
                                   : 0;
        // A counter whose low 30 bits are zero restarts at 1. For example, 0x40000000 becomes 1,
        // so the low bits of a handle are never zero.
        engine.nextSync = (engine.nextSync & 0x3FFFFFFF) == 0 ? 1 : engine.nextSync;
        // The top two bits hold the sync kind and the low 30 bits hold the counter.
        const HSYNC sync = (static_cast<DWORD>(audio::HandleKind::Sync) << 30) | (engine.nextSync++ & 0x3FFFFFFF);
        // The entry keeps the full type, one-time bit included.
        c.asked.syncs.push_back({sync, type, frame, proc, user, true});
        send(engine, c,
             {.type = CommandType::AddSync,
              .handle = sync,
              .syncType = type,
              .frame = frame,
              .proc = proc,
              .user = user});
        return succeed(sync);
    });
}

bool BASS_ChannelRemoveSync(DWORD handle, HSYNC sync)
{
    return withChannel(handle, false, [&](Channel& c, Engine& engine) {
        forgetSpent(c);
        const auto it =
            std::find_if(c.asked.syncs.begin(), c.asked.syncs.end(), [&](const auto& s) { return s.handle == sync; });
        // An unknown sync, or a one-time sync that has already fired and been forgotten, fails
        // with kErrorHandle.
        if (it == c.asked.syncs.end())
            return fail(bass::kErrorHandle, false);
        c.asked.syncs.erase(it);
        send(engine, c, {.type = CommandType::RemoveSync, .handle = sync});
        return succeed(true);
    });
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length)
{
    constexpr DWORD kFailed = static_cast<DWORD>(-1);
    // The samples are copied out under the lock into this local array.
    std::array<float, 1024> heard;
    const bool copied = withChannel(handle, false, [&](Channel& c, Engine& engine) {
        // Only the 1024-point FFT request is accepted.
        if (length != BASS_DATA_FFT1024)
            return fail(bass::kErrorIllType, false);
        if (!buffer)
            return fail(bass::kErrorIllParam, false);
        // The spectrum of what is heard now, not of what was mixed last: in
        // step with the sound, and moving between two render calls.
        heard = c.history(engine.unheardFrames(c));
        return true;
    });
    if (!copied)
        return kFailed;
    // Transformed outside the lock.
    audio::magnitudeSpectrum1024(heard, static_cast<float*>(buffer));
    // 512 floats are written, so buffer must hold at least that many.
    return succeed(static_cast<DWORD>(512 * sizeof(float)));
}

const char* BASS_ChannelGetTags(DWORD handle, DWORD tags)
{
    return withChannel(handle, static_cast<const char*>(nullptr), [&](Channel& c, Engine&) -> const char* {
        // tags indexes tagCopies directly; a value past its end fails.
        if (tags >= c.tagCopies.size())
            return fail(bass::kErrorNotAvail, nullptr);
        std::string& copy = c.tagCopies[tags];
        // The source writes the tag into this channel's own copy for that index, and the returned
        // pointer refers to that copy.
        if (!c.source().tag(tags, copy))
            return fail(bass::kErrorNotAvail, nullptr);
        return succeed(copy.c_str());
    });
}

} // namespace kolvarin::audio
