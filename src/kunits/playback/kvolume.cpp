/*
 * Handles volume, position, speed and balance for the play system. TKSystem stores each value in
 * the shared state or Config, forwards it to the current player through Current(), and publishes
 * it in its properties. TKAudioPlayer applies these values to BASS: the output volume, and the
 * frequency and pan of the playing stream set. SpeedFrequency and VideoSpeedRate turn the same
 * speed step into a sample rate or a playback rate.
 */
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "playback/kplayers_p.h"

namespace kolvarin {

namespace {

// Rounds toward zero: 4567 with step 100 gives 4500, and -4567 gives -4500.
int64_t RoundDownToMultiple(int64_t value, int64_t step) { return value - value % step; }

} // namespace

int SpeedFrequency(int baseFrequency, int speed)
{
    // Steps 1..4 are quarters of the base: at 44,100 Hz, step 2 gives 22,050 and step 4 the base
    // itself.
    speed = std::clamp(speed, 1, 12);
    if (speed <= 4)
        return baseFrequency / 4 * speed;
    // Above 2.5 × 44.1 kHz the steps still raise the rate: up to 2.5 × base.
    // Multiplying before dividing lets step 12 reach the top exactly.
    const int64_t top = baseFrequency < 110250 ? 110250 : int64_t{baseFrequency} * 5 / 2;
    return static_cast<int>(baseFrequency + (speed - 4) * (top - baseFrequency) / 8);
}

// Step 4 gives 1.0 and step 10 gives 2.5; steps 11 and 12 also give 2.5.
double VideoSpeedRate(int speed) { return std::clamp(speed, 1, 10) * 0.25; }

void TKSystem::SetVolume(bool noApply, TKBar& bar)
{
    // The caller's bar is rounded down in place, so the stored, applied and published values all
    // agree.
    bar.Position = RoundDownToMultiple(bar.Position, 100);
    if (Config)
        Config->Volume = static_cast<int32_t>(bar.Position);
    Current().SetVolume(noApply, bar, Config && Config->Mute);
    // A fraction of the bar's maximum; a zero Max gives 0.
    properties_.Volume.Set(bar.Max > 0 ? static_cast<double>(bar.Position) / static_cast<double>(bar.Max) : 0);
}

double TKSystem::Volume() const
{
    const TKBar& bar = state_->VolumeBar;
    return bar.Max > 0 ? static_cast<double>(bar.Position) / static_cast<double>(bar.Max) : 0;
}

void TKSystem::SetPosition(const TKBar& bar)
{
    Current().SetPosition(bar.Position);
    ShowProgressPosition(bar.Position);
    // The play timer rests while paused: the time shows the new place now.
    if (SysPaused)
        Current().RefreshTime();
    NotifySeeked(bar.Position);
}

int64_t TKSystem::JumpedPosition(int64_t position, int64_t max, int sign)
{
    const int64_t step = Current().JumpStep(Config ? Config->JumpInterval : 5000);
    // The result stays within 0..max; a stream's zero step leaves the position as it is.
    return sign > 0 ? std::min(position + step, max) : std::max<int64_t>(position - step, 0);
}

std::u16string TKSystem::PositionText(int64_t position) { return Current().PositionText(position); }

void TKSystem::SetSpeed(int speed)
{
    // The same 1..12 range that SpeedFrequency uses, stored before the player applies it.
    speed = std::clamp(speed, 1, 12);
    state_->SpeedValue = speed;
    if (Config)
        Config->Speed = speed;
    Current().SetSpeed(speed);
    properties_.Speed.Set(speed);
}

int TKSystem::Speed() const { return state_->SpeedValue; }

void TKSystem::SetBalance(int value, int64_t max)
{
    state_->BalanceValue = value;
    Current().SetBalance(value, max);
    properties_.Balance.Set(value);
}

void TKAudioPlayer::SetVolume(bool noApply, const TKBar& bar, bool mute)
{
    TKPlayState& state = State();
    // A percentage: 4500 of 10000 gives 45.
    state.ChannelVolume = bar.Max > 0 ? static_cast<int>(bar.Position * 100 / bar.Max) : 0;
    // With noApply the percentage is only stored, for a later ApplyVolume.
    if (!noApply)
        ApplyVolume(mute);
}

// The output's volume, not the channels': on a sound server it is the
// server's volume of the stream, which what the server holds already follows.
void TKAudioPlayer::ApplyVolume(bool mute)
{
    const int target = mute ? 0 : State().ChannelVolume;
    // The fade time comes from the fader settings when enabled; a negative count counts as 0.
    const int time = Config && Config->Fader.VolumeEnabled ? std::max<int>(Config->Fader.VolumeCount, 0) : 0;
    BASS_SetVolume(target / 100.0f, static_cast<DWORD>(time));
}

void TKAudioPlayer::SetPosition(int64_t bytes) { StreamSetSetPosition(PlayingSet(), bytes); }

void TKAudioPlayer::SetSpeed(int speed)
{
    TKPlayState& state = State();
    state.ChannelFrequency = SpeedFrequency(state.BaseFrequency, speed);
    StreamSetSetFrequency(PlayingSet(), state.ChannelFrequency);
}

void TKAudioPlayer::SetBalance(int value, int64_t)
{
    TKPlayState& state = State();
    // Centred on 100: value 100 gives pan 0, value 0 gives -1.0, and value 200 gives +1.0 in
    // ApplyPan.
    state.ChannelBalance = value - 100;
    ApplyPan(PlayingSet());
}

void TKAudioPlayer::ApplyPan(const TStreamSet& set)
{
    // Empty handles of the set are skipped.
    for (HSTREAM h : set)
        if (h)
            BASS_ChannelSetAttribute(h, bass::kAttribPan, State().ChannelBalance / 100.0f);
}

} // namespace kolvarin
