// Volume, position, speed, balance and the equalizer of the running medium.
#include "audio/offline.h"
#include "audio_fixtures.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"
#include "playback/kequalizer.h"
#include "playsystem_fixture.h"

namespace {

using namespace kolvarin;
using ktest::dcWav;
using ktest::level;

// The fader is off so volume and position changes take effect at once. One second of two-channel
// constant level, 0.5 on each side, starts at index 0.
class ControlsTest : public ktest::PlaySystemTest {
protected:
    void SetUp() override
    {
        PlaySystemTest::SetUp();
        Config->Fader.Enabled = false;
        add(dcWav("both.wav", 0.5, 0.5, 1000));
        play(0);
    }
    float attribute(DWORD attrib)
    {
        // The value stays -1 if BASS cannot read the attribute of slot 0's first stream.
        float value = -1;
        BASS_ChannelGetAttribute(system->ChannelSlots()[0][0], attrib, &value);
        return value;
    }
};

// The player's volume is the output's, so that a sound server's own volume
// of the stream carries it: the channel stays at full volume and what is
// heard follows the bar, mute and the volume's slide.
TEST_F(ControlsTest, VolumeRoundsTheBarAndFollowsMute)
{
    // Position 4567 of 10000 snaps down to the step 4500. That gives 45 percent and an output
    // volume of 0.45, while the channel itself stays at 1.0.
    TKBar bar{10000, 4567};
    system->SetVolume(false, bar);
    EXPECT_EQ(bar.Position, 4500);
    EXPECT_EQ(Config->Volume, 4500);
    EXPECT_EQ(system->ChannelVolume(), 45);
    EXPECT_NEAR(BASS_GetVolume(), 0.45f, 1e-4);
    EXPECT_NEAR(attribute(bass::kAttribVol), 1.0f, 1e-4);
    auto out = advance(50);
    // The heard level is the source's 0.5 times the output's 0.45.
    EXPECT_NEAR(level(out, 0, 0, out.size() / 2), 0.5 * 0.45, 1e-3);
    Config->Mute = true;
    system->SetVolume(false, bar);
    out = advance(50);
    EXPECT_LT(level(out, 0, 0, out.size() / 2), 1e-6);
    Config->Mute = false;
    Config->Fader.VolumeEnabled = true;
    Config->Fader.VolumeCount = 100;
    bar.Position = 10000;
    system->SetVolume(false, bar);
    out = advance(50);
    EXPECT_GT(BASS_GetVolume(), 0.3f) << "half-way through the slide";
    EXPECT_LT(BASS_GetVolume(), 0.7f);
    // The first 441 frames are quieter than the last 441 before the midpoint, so the slide is
    // still rising inside this block.
    EXPECT_LT(level(out, 0, 0, 441), level(out, 0, out.size() / 2 - 441, out.size() / 2)) << "rising";
    out = advance(70);
    EXPECT_NEAR(level(out, 0, out.size() / 2 - 441, out.size() / 2), 0.5, 1e-3);
}

TEST_F(ControlsTest, BalanceMovesOnlyThePan)
{
    // Bar 100 is the centre, 0 on the channel; bar 0 is full left, -100 on the channel and -1.0 as
    // the pan attribute.
    system->SetBalance(100);
    EXPECT_EQ(system->ChannelBalance(), 0);
    system->SetBalance(0);
    EXPECT_EQ(system->ChannelBalance(), -100);
    EXPECT_NEAR(attribute(bass::kAttribPan), -1.0f, 1e-4);
    auto out = advance(50);
    EXPECT_GT(level(out, 0, 0, out.size() / 2), 0.4);
    EXPECT_LT(level(out, 1, 0, out.size() / 2), 0.01);
    // Balance during a muted medium keeps it muted.
    Config->Mute = true;
    TKBar bar{10000, 10000};
    system->SetVolume(false, bar);
    system->SetBalance(150);
    out = advance(50);
    EXPECT_LT(level(out, 0, 0, out.size() / 2) + level(out, 1, 0, out.size() / 2), 1e-6);
}

TEST_F(ControlsTest, SpeedTable)
{
    struct Case {
        int base, speed, frequency;
    };
    // Speed 4 keeps the base rate. For 44100, speed 1 gives a quarter (11025), 8 gives 1.75 times
    // (77175) and 12 gives 2.5 times (110250). For 48000, speed 12 stops at 110250 instead of
    // 120000, and 13 gives the same. For 192000, speed 12 gives 480000.
    const Case cases[] = {
        {44100, 4, 44100}, {44100, 1, 11025},   {44100, 12, 110250}, {44100, 8, 77175},    {48000, 12, 110250},
        {48000, 0, 12000}, {48000, 13, 110250}, {192000, 5, 228000}, {192000, 12, 480000}, // above 110250 Hz a step
                                                                                           // still raises the rate
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeedFrequency(c.base, c.speed), c.frequency) << c.base << " at " << c.speed;
    // Speeds 0 and 1 both give 0.25, 4 gives 1.0, and 10 to 12 all give 2.5.
    const double rates[] = {0.25, 0.25, 1.0, 2.5, 2.5, 2.5};
    const int speeds[] = {0, 1, 4, 10, 11, 12};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(VideoSpeedRate(speeds[i]), rates[i]) << speeds[i];

    system->SetSpeed(1);
    EXPECT_EQ(Config->Speed, 1);
    EXPECT_EQ(attribute(bass::kAttribFreq), 11025.0f);
    system->SetSpeed(4);
    EXPECT_EQ(attribute(bass::kAttribFreq), 44100.0f);
}

TEST_F(ControlsTest, SeekMovesThePositionAndTheTime)
{
    // The bar's maximum is the channel length, and its position passes straight through as the
    // stream position: half of 44100*4 is 88200.
    system->SetPosition(TKBar{system->ChannelLength(), 44100 * 4 / 2});
    EXPECT_EQ(StreamSetGetPosition(system->ChannelSlots()[0]), 44100 * 2);
    system->RefreshTimeDisplay();
    EXPECT_EQ(view.Time, (std::array<int, 3>{0, 0, 0}));
    system->SetPosition(TKBar{system->ChannelLength(), 44100 * 4 * 3 / 4});
    advance(400);
    EXPECT_FALSE(SysActive); // the rest of the track played and it ended
}

TEST_F(ControlsTest, EqualizerEffectsFollowTheSliders)
{
    for (int band = 0; band < 10; ++band) {
        BASS_DX8_PARAMEQ p;
        // Each of the ten bands starts with its fixed centre, a bandwidth of 18 and no gain.
        ASSERT_TRUE(BASS_FXGetParameters(system->EqualizerFX()[band][0], &p));
        EXPECT_EQ(p.fCenter, static_cast<float>(EqualizerBandCenters[band]));
        EXPECT_EQ(p.fBandwidth, 18.0f);
        EXPECT_EQ(p.fGain, 0.0f);
    }
    system->SetEqualizerBandBass(3, 20);
    BASS_DX8_PARAMEQ p;
    BASS_FXGetParameters(system->EqualizerFX()[3][0], &p);
    // The gain is the slider minus 12: 20 gives 8 dB, the reset value 12 gives 0, 0 gives -12 and
    // 24 gives 12.
    EXPECT_EQ(p.fGain, 8.0f);
    EXPECT_EQ(Config->Equalizer[3], 20);
    system->ResetEqualizer();
    BASS_FXGetParameters(system->EqualizerFX()[3][0], &p);
    EXPECT_EQ(p.fGain, 0.0f);
    EXPECT_EQ(Config->Equalizer[3], 12);

    // The next track gets fresh effects with the sliders' values.
    system->SetEqualizerBandBass(0, 0);
    add(dcWav("both.wav", 0.5, 0.5, 1000));
    play(1);
    BASS_FXGetParameters(system->EqualizerFX()[0][0], &p);
    EXPECT_EQ(p.fGain, -12.0f);

    // A preset sets the sliders and the playing effects.
    const std::u16string preset = Utf8ToUtf16((home() / "p.keqp").string());
    system->ResetEqualizer();
    system->SetEqualizerBandBass(9, 24);
    ASSERT_TRUE(system->SaveEqualizerPreset(preset));
    system->ResetEqualizer();
    ASSERT_TRUE(system->LoadEqualizerPreset(preset));
    BASS_FXGetParameters(system->EqualizerFX()[9][0], &p);
    EXPECT_EQ(p.fGain, 12.0f);
    EXPECT_EQ(Config->Equalizer[9], 24);
    EXPECT_FALSE(system->LoadEqualizerPreset(preset + u".missing"));

    // Nothing played yet: only the settings change.
    system->Stop(true);
    Config->Equalizer[5] = 7;
    TKSystem idle;
    Config->Equalizer[5] = 0;
    // The expectation shows idle keeps the 7 it saw when built: with no stream, ApplyEqualizer
    // writes that value back over the 0 set in Config.
    idle.ApplyEqualizer();
    EXPECT_EQ(Config->Equalizer[5], 7);
}

// The equalizer shapes every format the audio library plays: an Opus file's
// 1 kHz tone on the right falls by the band's 12 dB, its 440 Hz tone on the
// left far less.
TEST_F(ControlsTest, TheEqualizerShapesAnOpusFile)
{
    add(ktest::audio::encodedReference("eq.opus", "-c:a libopus -b:a 160k"));
    play(1);
    ASSERT_TRUE(SysActive);
    ASSERT_EQ(system->SystemType(), TSystemType::BassFile);
    const auto flat = advance(400);
    system->SetEqualizerBandBass(4, 0);
    advance(100);
    const auto cut = advance(400);
    // Both measurements cover 0.4 s, 17640 frames at 44100 Hz. The flat one starts 4410 frames in,
    // skipping its first tenth of a second, and the 100 ms advance lets the new gain settle first.
    const size_t frames = 44100 * 4 / 10;
    const double right = level(cut, 1, 0, frames) / level(flat, 1, 4410, frames);
    const double left = level(cut, 0, 0, frames) / level(flat, 0, 4410, frames);
    // Band 4 at slider 0 is -12 dB, an amplitude ratio near 0.25 for the 1 kHz tone on the right.
    EXPECT_NEAR(right, 0.25, 0.05);
    EXPECT_GT(left, 2 * right);
}

TEST_F(ControlsTest, EveryStreamOfASpeakerSetGetsTheControls)
{
    system->Stop(true);
    BASS_Free();
    audio::setOfflineSpeakers(8);
    // Output is reopened on eight offline speakers so the player builds a stream set over several
    // streams.
    ASSERT_TRUE(BASS_Init(0, 44100, bass::kDeviceSpeakers, nullptr, nullptr));
    system->SetDeviceSpeakers(8);
    Config->Speakers = 6;
    play(0);
    const TStreamSet& set = system->ChannelSlots()[0];
    // With six speakers set, slots 0 to 2 hold streams and slot 3 stays empty, and the equalizer
    // effects follow the same layout.
    EXPECT_NE(set[2], 0u);
    EXPECT_EQ(set[3], 0u);
    EXPECT_NE(system->EqualizerFX()[9][2], 0u);
    EXPECT_EQ(system->EqualizerFX()[9][3], 0u);
    system->SetSpeed(12);
    float f = 0;
    BASS_ChannelGetAttribute(set[2], bass::kAttribFreq, &f);
    // Speed applies to every stream of the set, including the third.
    EXPECT_EQ(f, 110250.0f);
    system->Stop(true);
    for (HSTREAM h : set)
        EXPECT_EQ(h, 0u);
    // Two speakers use one stream, five use two and eight use four.
    EXPECT_EQ(StreamSetStreamCount(2), 1);
    EXPECT_EQ(StreamSetStreamCount(5), 2);
    EXPECT_EQ(StreamSetStreamCount(8), 4);
}

} // namespace
