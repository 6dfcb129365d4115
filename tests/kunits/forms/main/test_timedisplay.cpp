// The time the main window shows while a medium plays, read from the digits
// it draws, against where the medium really plays: an audio-library file, a
// DirectShow audio file, a video file and a DVD title.
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "audio/bass.h"
#include "audio/offline.h"
#include "audio_fixtures.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "dvd_fixture.h"
#include "forms/commands/useractions.h"
#include "forms/main/mainform.h"
#include "forms/video/videoform.h"
#include "media/dvd/dvdif.h"
#include "media_fixtures.h"
#include "skin/kskinapply.h"
#include "skin/kskinload.h"
#include "video/graphbuilder.h"
#include "video/kdirectshowside.h"
#include "videoplay_fixture.h"
#include "zip/ziphandler.h"

using namespace kolvarin;
namespace fx = ktest::media;

namespace {

// The glyph of the time skin at x of the digits' picture, if it is there:
// drawn over the background as the skin draws it.
bool GlyphAt(const gdi::Bitmap& picture, const TKSTime& time, int x, int glyph, TColor transparent)
{
    const gdi::Bitmap& g = time.CharBitmaps[static_cast<size_t>(glyph)];
    if (x + g.width() > picture.width() || g.height() > picture.height())
        return false;
    gdi::Bitmap expected(g.width(), g.height());
    for (int y = 0; y < g.height(); ++y)
        for (int i = 0; i < g.width(); ++i)
            expected.setPixel(i, y, time.UseBg ? time.BgBitmap.pixel(x + i, y) : transparent);
    gdi::Canvas(expected).draw(0, 0, g);
    for (int y = 0; y < g.height(); ++y)
        for (int i = 0; i < g.width(); ++i)
            if (expected.pixel(i, y) != picture.pixel(x + i, y))
                return false;
    return true;
}

// The seconds the main window's digits show, negative after the "-" of
// remaining time; none when they show blanks or cannot be read.
std::optional<int> ShownSeconds(const TfrmMain& main)
{
    const gdi::Bitmap& picture = NamedPart<TKImage>(main, "imgTime").Picture();
    const TKSTime& time = GUI.Main.Time;
    const TColor transparent = GUI.TransparentColor;
    int x = 0;
    const auto advance = [&](int glyph) {
        x += time.CharBitmaps[static_cast<size_t>(glyph)].width() + time.FormBorder;
    };
    const bool minus = GlyphAt(picture, time, x, tcMinus, transparent);
    if (minus)
        advance(tcMinus);
    else if (GlyphAt(picture, time, x, tcMinusSpace, transparent))
        advance(tcMinusSpace);
    else
        return std::nullopt;
    int seconds = 0;
    for (int place = 0; place < 8; ++place) {
        if (place == 2 || place == 5) {
            if (!GlyphAt(picture, time, x, tcColon, transparent))
                return std::nullopt;
            advance(tcColon);
            continue;
        }
        int digit = 0;
        while (digit <= 9 && !GlyphAt(picture, time, x, digit, transparent))
            ++digit;
        if (digit > 9)
            return std::nullopt;
        advance(digit);
        const bool tens = place == 0 || place == 3 || place == 6;
        const int unit = place < 2 ? 3600 : place < 5 ? 60 : 1;
        seconds += digit * unit * (tens ? 10 : 1);
    }
    return minus ? -seconds : seconds;
}

class TimeDisplayTest : public ktest::VideoPlayFixture {
protected:
    void SetUp() override
    {
        VideoPlayFixture::SetUp();
        UseSourceScripts();
        InitGUI(GUI);
        TZipHandler zip;
        ASSERT_EQ(LoadSkinByName(GUI, kDefaultSkinName, true, zip), kSkinLoaded);
        main = std::make_unique<TfrmMain>();
        TfrmVideo& video = StartSystem(std::make_unique<TfrmVideo>());
        TKSkinWindows windows;
        windows.Main = main.get();
        windows.Video = &video;
        ApplySkin(windows);
        main->show();
        SetActionView(main.get());
        main->FollowPlaySystem(*system);
        PlaySystem = system.get();
        // The audio library on its offline clock (Played moves it): the
        // graphs' sound takes the device.
        ASSERT_TRUE(audio::BASS_Init(0, 44100, 0, nullptr, nullptr));
    }
    void TearDown() override
    {
        Close();
        SetActionView(nullptr);
        main.reset();
        audio::BASS_Free();
        FreeGUI(GUI);
        GUI.Loaded = false;
        VideoPlayFixture::TearDown();
    }

    // Where the medium plays, in milliseconds, after a tenth of a second more
    // of the audio library's output.
    int64_t Played()
    {
        audio::offlineRender(4410);
        return system->PositionMs();
    }

    std::unique_ptr<TfrmMain> main;
};

TEST_F(TimeDisplayTest, AFileShowsTheTimeItPlaysAt)
{
    const struct {
        const char* Kind;
        std::filesystem::path File;
        TSystemType Type;
    } media[] = {
        // A sound of the video side's types plays through the audio library.
        {"Sun audio", fx::ToneClip("timed.au", 12), TSystemType::BassFile},
        {"audio-library file", fx::ToneClip("timed.wav", 12), TSystemType::BassFile},
        {"video", fx::TimedClip("timed.mp4", 12, 160, 120, 10), TSystemType::DirectXVideo},
    };
    for (const auto& m : media) {
        SCOPED_TRACE(m.Kind);
        Config->TimeMode = 0;
        system->Play(Add(m.File));
        ASSERT_EQ(system->SystemType(), m.Type);
        ASSERT_TRUE(WaitFor([&] { return Played() >= 2500; }, 10000));
        // The play timer's next look shows where the file plays.
        ASSERT_TRUE(WaitFor([&] { return ShownSeconds(*main).value_or(0) >= 2; }, 3000));
        system->Pause();
        const int64_t position = system->PositionMs();
        system->RefreshTimeDisplay();
        ASSERT_TRUE(ShownSeconds(*main));
        EXPECT_NEAR(*ShownSeconds(*main), position / 1000.0, 1);
        Config->TimeMode = 1;
        system->RefreshTimeDisplay();
        ASSERT_TRUE(ShownSeconds(*main));
        EXPECT_NEAR(*ShownSeconds(*main), position / 1000.0 - 12, 1) << "the time left";
        system->Stop(true);
        EXPECT_FALSE(ShownSeconds(*main)) << "blank once stopped";
    }
}

// The digits show the start as soon as the medium plays, not blanks until
// the play timer's first look a third of a second later.
TEST_F(TimeDisplayTest, TheDigitsShowTheStartAtOnce)
{
    const struct {
        const char* Kind;
        std::filesystem::path File;
    } media[] = {
        {"audio-library file", fx::ToneClip("start.wav", 12)},
        {"video", fx::TimedClip("start.mp4", 12, 160, 120, 10)},
    };
    for (const auto& m : media)
        for (const uint8_t mode : {0, 1}) {
            SCOPED_TRACE(std::string(m.Kind) + (mode ? ", the time left" : ""));
            Config->TimeMode = mode;
            system->Play(Add(m.File));
            ASSERT_TRUE(QTest::qWaitFor([] { return SysActive; }, 10000)) << "the medium started";
            EXPECT_EQ(ShownSeconds(*main), mode ? -12 : 0);
            system->Stop(true);
        }
}

// Hours, minutes and seconds each in their two digits, where a long file
// plays and what is left of it: a silent file of twelve hours.
TEST_F(TimeDisplayTest, ALongFileShowsItsHoursAndMinutes)
{
    system->Play(Add(ktest::audio::silentWav("timed-twelve-hours.wav", 12 * 3600)));
    ASSERT_TRUE(QTest::qWaitFor([] { return SysActive; }, 10000)) << "the file opened";
    ASSERT_EQ(system->SystemType(), TSystemType::BassFile);
    system->Pause();
    const auto hms = [](int h, int m, int s) { return (h * 60 + m) * 60 + s; };
    const struct {
        int64_t at; // ms
        uint8_t mode; // elapsed, remaining
        int shown;
    } cases[] = {
        {3725400, 0, hms(1, 2, 5)},
        {3725400, 1, -hms(10, 57, 54)},
        {hms(10, 59, 59) * 1000 + 999, 0, hms(10, 59, 59)},
        {hms(0, 40, 0) * 1000, 0, hms(0, 40, 0)},
        {hms(11, 0, 0) * 1000, 1, -hms(1, 0, 0)},
    };
    for (const auto& c : cases) {
        Config->TimeMode = c.mode;
        system->SeekTo(c.at);
        system->RefreshTimeDisplay();
        EXPECT_EQ(ShownSeconds(*main), c.shown) << c.at << " ms, mode " << int{c.mode};
    }
    system->Stop(true);
}

TEST_F(TimeDisplayTest, ADiscShowsTheTimeOfItsTitle)
{
    Config->TimeMode = 0;
    system->Play(Add(fx::WideDvdFixture() / "VIDEO_TS" / "VIDEO_TS.IFO"));
    ASSERT_TRUE(SysActive);
    media::IDvdInfo2* info = side->GraphBuilder().DvdInfo.get();
    ASSERT_TRUE(info);
    const auto titleSeconds = [&] {
        media::DVD_PLAYBACK_LOCATION2 where;
        if (media::Failed(info->GetCurrentLocation(&where)))
            return -1;
        return (where.TimeCode.bHours * 60 + where.TimeCode.bMinutes) * 60 + where.TimeCode.bSeconds;
    };
    ASSERT_TRUE(WaitFor([&] { return titleSeconds() >= 3 && ShownSeconds(*main).value_or(0) >= 2; }, 10000));
    EXPECT_NEAR(*ShownSeconds(*main), titleSeconds(), 2);
}

} // namespace
