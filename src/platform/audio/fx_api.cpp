// Effects: the peaking-equalizer bands. The callers' side keeps each
// effect's settings; the render's channel runs the filters.

#include <algorithm>
#include <cstring>

#include "audio/bass.h"
#include "audio/engine.h"
#include "audio/peaking_eq.h"

namespace kolvarin::audio {
namespace {

using audio::Command;
using audio::CommandType;
using audio::Engine;
using audio::fail;
using audio::Stream;
using audio::succeed;

bool same(const BASS_DX8_PARAMEQ& a, const BASS_DX8_PARAMEQ& b)
{
    return a.fCenter == b.fCenter && a.fBandwidth == b.fBandwidth && a.fGain == b.fGain;
}

// Under the engine lock: the stream that owns fx and the effect's settings.
BASS_DX8_PARAMEQ* findFx(Engine& engine, HFX fx, std::shared_ptr<Stream>& owner)
{
    if (!engine.initialised)
        return fail(bass::kErrorInit, nullptr);
    const auto it = engine.fxOwners.find(fx);
    if (it == engine.fxOwners.end() || !(owner = engine.streams.find(it->second)))
        return fail(bass::kErrorHandle, nullptr);
    const auto params = owner->fx.find(fx);
    return params == owner->fx.end() ? fail(bass::kErrorHandle, nullptr) : &params->second;
}

BASS_DX8_PARAMEQ readParams(const void* params)
{
    BASS_DX8_PARAMEQ p;
    std::memcpy(&p, params, sizeof p);
    return p;
}

} // namespace

HFX BASS_ChannelSetFX(DWORD handle, DWORD type, int priority)
{
    Engine& engine = Engine::get();
    std::lock_guard lock(engine.mutex);
    const std::shared_ptr<Stream> s = engine.stream(handle);
    if (!s)
        return 0;
    if (type != BASS_FX_DX8_PARAMEQ)
        return fail(bass::kErrorIllType, 0u);
    if (s->fx.size() >= audio::Channel::kMaxFx)
        return fail(bass::kErrorMemory, 0u);
    engine.nextFx = (engine.nextFx & 0x3FFFFFFF) == 0 ? 1 : engine.nextFx;
    const HFX fx = (static_cast<DWORD>(audio::HandleKind::Fx) << 30) | (engine.nextFx++ & 0x3FFFFFFF);
    s->fx[fx] = BASS_DX8_PARAMEQ{};
    engine.fxOwners[fx] = handle;
    Command c;
    c.type = CommandType::AddFx;
    c.channel = &s->channel;
    c.handle = fx;
    c.priority = priority;
    c.seq = s->other();
    engine.post(c);
    return succeed(fx);
}

bool BASS_ChannelRemoveFX(DWORD handle, HFX fx)
{
    Engine& engine = Engine::get();
    std::lock_guard lock(engine.mutex);
    const std::shared_ptr<Stream> s = engine.stream(handle);
    if (!s)
        return false;
    if (!s->fx.erase(fx))
        return fail(bass::kErrorHandle, false);
    engine.fxOwners.erase(fx);
    Command c;
    c.type = CommandType::RemoveFx;
    c.channel = &s->channel;
    c.handle = fx;
    c.seq = s->other();
    engine.post(c);
    return succeed(true);
}

// A change is heard at once: the render passes what its channel read ahead
// through the new settings again, and on a sound server what the server
// holds is dropped and mixed again from where the listener is.
bool BASS_FXSetParameters(HFX fx, const void* params)
{
    Engine& engine = Engine::get();
    // Under the engine lock: queues the new settings; whether they differ
    // from the old is told by changes.
    const auto set = [&](bool& changes) {
        std::shared_ptr<Stream> owner;
        BASS_DX8_PARAMEQ* current = findFx(engine, fx, owner);
        if (!current)
            return false;
        if (!params)
            return fail(bass::kErrorIllParam, false);
        const BASS_DX8_PARAMEQ p = readParams(params);
        if (!audio::PeakingEq::valid(p))
            return fail(bass::kErrorIllParam, false);
        changes = !same(p, *current);
        if (changes) {
            *current = p;
            Command c;
            c.type = CommandType::SetFx;
            c.channel = &owner->channel;
            c.handle = fx;
            c.eq = p;
            c.seq = owner->other();
            engine.post(c);
        }
        return succeed(true);
    };
    std::lock_guard device(engine.deviceMutex);
    bool changes = false;
    if (!engine.output) {
        std::lock_guard lock(engine.mutex);
        return set(changes);
    }
    // The same settings again (as a track taken over at a gapless join gets
    // them) change nothing, and must not drop the end of the track before.
    bool flush = false;
    {
        std::lock_guard lock(engine.mutex);
        std::shared_ptr<Stream> owner;
        const BASS_DX8_PARAMEQ* current = findFx(engine, fx, owner);
        flush =
            current && params && owner->state() != audio::ChannelState::Stopped && !same(readParams(params), *current);
    }
    return engine.changeHeard(flush, [&] { return set(changes); });
}

bool BASS_FXGetParameters(HFX fx, void* params)
{
    Engine& engine = Engine::get();
    std::lock_guard lock(engine.mutex);
    std::shared_ptr<Stream> owner;
    const BASS_DX8_PARAMEQ* current = findFx(engine, fx, owner);
    if (!current)
        return false;
    if (!params)
        return fail(bass::kErrorIllParam, false);
    std::memcpy(params, current, sizeof *current);
    return succeed(true);
}

} // namespace kolvarin::audio
