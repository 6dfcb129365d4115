// Effects: the peaking-equalizer bands. The callers keep each band's
// settings (Channel::Asked); the render has its own copy, with the filter's
// state.

#include <algorithm>
#include <cstring>

#include "audio/bass.h"
#include "audio/engine.h"

namespace kolvarin::audio {
namespace {

using audio::Channel;
using audio::CommandType;
using audio::Engine;
using audio::fail;
using audio::succeed;

audio::FxEntry* findFx(Engine& engine, HFX fx, std::shared_ptr<Channel>& owner)
{
    const auto it = engine.fxOwners.find(fx);
    if (it == engine.fxOwners.end() || !(owner = engine.channels.find(it->second)))
        return nullptr;
    for (audio::FxEntry& f : owner->asked.fx)
        if (f.handle == fx)
            return &f;
    return nullptr;
}

bool same(const BASS_DX8_PARAMEQ& a, const BASS_DX8_PARAMEQ& b)
{
    return a.fCenter == b.fCenter && a.fBandwidth == b.fBandwidth && a.fGain == b.fGain;
}

} // namespace

HFX BASS_ChannelSetFX(DWORD handle, DWORD type, int priority)
{
    Engine& engine = Engine::get();
    std::lock_guard lock(engine.mutex);
    const std::shared_ptr<Channel> c = engine.channel(handle);
    if (!c)
        return 0;
    if (type != BASS_FX_DX8_PARAMEQ)
        return fail(bass::kErrorIllType, 0u);
    if (c->asked.fx.size() >= Channel::kMostFx)
        return fail(bass::kErrorMemory, 0u);
    engine.nextFx = (engine.nextFx & 0x3FFFFFFF) == 0 ? 1 : engine.nextFx;
    const HFX fx = (static_cast<DWORD>(audio::HandleKind::Fx) << 30) | (engine.nextFx++ & 0x3FFFFFFF);
    audio::FxEntry entry{fx, priority, {}};
    entry.eq.configure(BASS_DX8_PARAMEQ{}, c->format().rate, c->format().channels);
    c->asked.fx.push_back(entry);
    engine.fxOwners[fx] = handle;
    engine.send(
        {.type = CommandType::AddFx, .channel = c.get(), .handle = fx, .priority = priority, .eq = entry.eq.params()});
    return succeed(fx);
}

bool BASS_ChannelRemoveFX(DWORD handle, HFX fx)
{
    Engine& engine = Engine::get();
    std::lock_guard lock(engine.mutex);
    const std::shared_ptr<Channel> c = engine.channel(handle);
    if (!c)
        return false;
    const auto it = std::find_if(c->asked.fx.begin(), c->asked.fx.end(), [&](const auto& f) { return f.handle == fx; });
    if (it == c->asked.fx.end())
        return fail(bass::kErrorHandle, false);
    c->asked.fx.erase(it);
    engine.fxOwners.erase(fx);
    engine.send({.type = CommandType::RemoveFx, .channel = c.get(), .handle = fx});
    return succeed(true);
}

// Under the engine lock: runs body on the effect of fx with its channel.
template <typename F>
bool onFx(Engine& engine, HFX fx, const void* params, F body)
{
    if (!engine.initialised)
        return fail(bass::kErrorInit, false);
    std::shared_ptr<Channel> owner;
    audio::FxEntry* entry = findFx(engine, fx, owner);
    if (!entry)
        return fail(bass::kErrorHandle, false);
    if (!params)
        return fail(bass::kErrorIllParam, false);
    return body(*entry, *owner);
}

template <typename F>
bool withFx(HFX fx, const void* params, F body)
{
    Engine& engine = Engine::get();
    std::lock_guard lock(engine.mutex);
    return onFx(engine, fx, params, body);
}

// A change is heard at once: what the channel read ahead goes through the
// new settings again, and on a sound server what the server holds is
// dropped and mixed again from where the listener is.
bool BASS_FXSetParameters(HFX fx, const void* params)
{
    const auto wanted = [params] {
        BASS_DX8_PARAMEQ p;
        std::memcpy(&p, params, sizeof p);
        return p;
    };
    Engine& engine = Engine::get();
    const auto set = [&](audio::FxEntry& entry, Channel& owner) {
        const BASS_DX8_PARAMEQ p = wanted();
        if (!audio::PeakingEq::valid(p))
            return fail(bass::kErrorIllParam, false);
        if (!same(p, entry.eq.params())) {
            entry.eq.configure(p, owner.format().rate, owner.format().channels);
            engine.send({.type = CommandType::SetFx, .channel = &owner, .handle = entry.handle, .eq = p});
        }
        return succeed(true);
    };
    std::lock_guard device(engine.deviceMutex);
    if (!engine.output)
        return withFx(fx, params, set);
    // The same settings again (as a track taken over at a gapless join gets
    // them) change nothing, and must not drop the end of the track before.
    const bool changes = withFx(fx, params, [&](audio::FxEntry& entry, Channel& owner) {
        return owner.stateNow() != audio::ChannelState::Stopped && !same(wanted(), entry.eq.params());
    });
    return engine.changeHeard(changes, [&] { return onFx(engine, fx, params, set); });
}

bool BASS_FXGetParameters(HFX fx, void* params)
{
    return withFx(fx, params, [&](audio::FxEntry& entry, Channel&) {
        const BASS_DX8_PARAMEQ p = entry.eq.params();
        std::memcpy(params, &p, sizeof p);
        return succeed(true);
    });
}

} // namespace kolvarin::audio
