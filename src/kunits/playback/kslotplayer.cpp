/*
 * Plays media through channel slots, so that a new medium can start while the previous one still
 * fades out. SelectChannelSlot picks the slot a start fills and frees what it held. EndSlot either
 * hands the current slot to the fade or stops and frees it at once. A fade slides the fading
 * slot's set toward 0 over the fade time, keeping frequency and balance, and FadeOutStopTimer ends
 * it. The equalizer's effects are kept per band in the slots' EqualizerFX and set on the current
 * slot's streams.
 */
#include "core/settings/kconfig.h"
#include "playback/kequalizer.h"
#include "playback/kplayers_p.h"

namespace kolvarin {

DWORD TKSlotPlayer::SyncChannel() const { return Slots().Current()[0]; }

TStreamSet TKSlotPlayer::PlayingSet() const { return Slots().Current(); }

void TKSlotPlayer::SelectChannelSlot()
{
    TKChannelSlots& s = Slots();
    // When Take claims the chosen slot from a running fade, the fade's stop timer is switched off,
    // so it cannot fire on the set this start now fills.
    s.Index = s.Fade.NextSlot(s.Index, Config && Config->Fader.Enabled);
    if (s.Fade.Take(s.Index))
        Timers().SetTimer(TKPlayTimer::FadeOutStopTimer, false);
    // Whatever the chosen slot still held is freed before the start fills it.
    StreamSetFree(s.Current());
}

// Fades only when the fader is on and no fade runs yet; otherwise the stop is immediate.
void TKSlotPlayer::Stop(bool) { EndSlot(Config && Config->Fader.Enabled && !Slots().Fade.FadeRunning()); }

void TKSlotPlayer::EndSlot(bool fade)
{
    TKChannelSlots& s = Slots();
    // The lead stream's syncs come off first, so no end or fade sync fires for a set that is being
    // faded or freed.
    RemoveSyncs(s.Current()[0]);
    if (fade) {
        // A negative index counts as slot 0. Start returns an older slot that still fades (below 0
        // when none), and that set is freed because the new fade takes over.
        const int older = s.Fade.Start(s.Index < 0 ? 0 : s.Index);
        if (older >= 0)
            StreamSetFree(s.Sets[older]);
        FadeOutSlot();
    } else {
        // A fade still running on the other slot goes on; its timer frees it.
        Leaving();
        StreamSetStop(s.Current());
        StreamSetFree(s.Current());
    }
}

void TKSlotPlayer::FadeOutSlot()
{
    Leaving();
    const TKChannelSlots& s = Slots();
    const TKPlayState& state = State();
    StreamSetSlideAttributes(s.Sets[s.Fade.FadingSlot()], state.ChannelFrequency, 0, FadeTime(), state.ChannelBalance);
    // At least 1 ms, so a fade time of 0 still arms the stop timer.
    Timers().SetTimer(TKPlayTimer::FadeOutStopTimer, true, std::max(FadeTime(), 1));
}

void TKSlotPlayer::Pause() { StreamSetPause(Slots().Current()); }

void TKSlotPlayer::Resume() { StreamSetResume(Slots().Current()); }

void TKSlotPlayer::SetupEqualizer()
{
    TKChannelSlots& s = Slots();
    for (int band = 0; band < EqualizerBandCount; ++band)
        StreamSetSetFX(s.Current(), BASS_FX_DX8_PARAMEQ, s.EqualizerFX[band]);
    for (int band = 0; band < EqualizerBandCount; ++band)
        for (HFX fx : s.EqualizerFX[band])
            SetEqualizerBandDefaults(fx, band);
}

void TKSlotPlayer::SetEqualizerBand(int band, int value)
{
    for (HFX fx : Slots().EqualizerFX[band])
        SetEqualizerEffectGain(fx, value);
}

} // namespace kolvarin
