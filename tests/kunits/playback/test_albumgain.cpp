// What the tags of audio files do to their sound on the offline clock: the
// ReplayGain level each file plays at, and the next track of an album that
// joins without a gap although cross-fade is on.
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_fixtures.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "playsystem_fixture.h"

namespace {

using namespace kolvarin;
using ktest::level;
namespace media = ktest::audio;

constexpr int kRate = 44100;

double sine(int frame) { return 0.5 * std::sin(2 * std::numbers::pi * 440 * frame / kRate); }

// A tone rising by 100 Hz a second from 220 Hz: unlike a sine, no shift of
// it matches itself, so where a track starts is read off its samples.
double sweep(int frame)
{
    const double t = static_cast<double>(frame) / kRate;
    return 0.5 * std::sin(2 * std::numbers::pi * (220 * t + 50 * t * t));
}

// Frames [from, to) of the signal as FLAC with the tags ("-metadata
// key=value" arguments of ffmpeg), cached by name.
std::filesystem::path taggedSound(const std::string& name, int from, int to, const std::string& tags,
                                  double (*signal)(int) = sine)
{
    const auto wav = media::mediaDir() / (name + ".wav");
    const auto flac = media::mediaDir() / (name + ".flac");
    if (!std::filesystem::exists(flac)) {
        media::writeWav(wav, kRate, 2, media::makeSamples(to - from, 2, [&](int i, int) { return signal(from + i); }));
        EXPECT_TRUE(media::encode(wav, "-c:a flac " + tags, flac)) << name;
    }
    return flac;
}

std::string albumTags(const std::string& album, const std::string& artist, int track, const std::string& more = "")
{
    return "-metadata album='" + album + "' -metadata artist='" + artist +
           "' -metadata track=" + std::to_string(track) + " " + more;
}

class AlbumGainTest : public ktest::PlaySystemTest {
protected:
    void SetUp() override
    {
        PlaySystemTest::SetUp();
        Config->PlayMode.Enabled = true;
        Config->PlayMode.Mode = 3;
        Config->Fader.Enabled = false; // no fade-in at the start
    }
};

// A sweep cut in two, played as two entries with cross-fade on: the next
// track of the same album joins sample for sample (no frame inserted, no
// step), also with a fade longer than the join's look-ahead; every other
// change overlaps the tracks by the fade time, found as the shift of the
// second half after the join (a join has none).
TEST_F(AlbumGainTest, TheNextTrackOfAnAlbumJoinsWhereOthersCrossFade)
{
    constexpr int kCut = 3 * kRate + 301, kTotal = kCut + 3 * kRate;
    const struct {
        const char* name;
        int firstTrack;
        std::string second;
        bool keepAlbums;
        bool joins;
        int fadeMs = 500;
    } cases[] = {
        {"next track", 1, albumTags("Album", "Band", 2), true, true},
        {"next track, a long fade", 1, albumTags("Album", "Band", 2), true, true, 2500},
        {"albums not kept", 1, albumTags("Album", "Band", 2), false, false},
        {"another album", 1, albumTags("Other", "Band", 2), true, false},
        {"another artist", 1, albumTags("Album", "Other", 2), true, false},
        {"a track left out", 1, albumTags("Album", "Band", 3), true, false},
        // No track number: nothing says which track comes next.
        {"a track without a number", 0, albumTags("Album", "Band", 1), true, false},
    };
    Config->Fader.Enabled = true;
    for (const auto& c : cases) {
        Playlist->Clear();
        Config->Fader.KeepAlbums = c.keepAlbums;
        Config->Fader.Count = c.fadeMs;
        const int fade = kRate * c.fadeMs / 1000;
        const std::string first = "album-first-" + std::to_string(c.firstTrack);
        add(taggedSound(first, 0, kCut, albumTags("Album", "Band", c.firstTrack), sweep));
        add(taggedSound(std::string("album-second-") + c.name, kCut, kTotal, c.second, sweep));
        play(0);
        const std::vector<float> out = advance(1000.0 * kTotal / kRate + 200);
        if (c.joins) {
            // After the first track's fade-in, up to the last one's fade-out.
            for (int i = fade; i < kTotal - fade; ++i)
                ASSERT_NEAR(out[2 * static_cast<size_t>(i)], sweep(i), 1.5 / 32768) << c.name << " frame " << i;
        } else {
            // The second half plays from its start fade time early (its fade
            // sync is reached within one 10 ms step).
            int shift = -1;
            for (int d = fade - 882; d <= fade + 441 && shift < 0; ++d) {
                bool match = true;
                for (int i = kCut + 441; i < kCut + 4410 && match; ++i)
                    match = std::abs(out[2 * static_cast<size_t>(i)] - sweep(i + d)) < 1e-3;
                if (match)
                    shift = d;
            }
            EXPECT_GE(shift, fade - 882) << c.name << ": no overlap of about the fade time";
        }
        system->Stop(true);
    }
}

// The album rule with the album artist that compilations carry: tracks of
// several artists join when it is the same.
TEST_F(AlbumGainTest, ACompilationJoinsByItsAlbumArtist)
{
    constexpr int kCut = kRate + 77, kTotal = kCut + kRate;
    Config->Fader.Enabled = true;
    Config->Fader.Count = 300;
    add(taggedSound("various-first", 0, kCut, albumTags("Hits", "One", 4, "-metadata album_artist=Various")));
    add(taggedSound("various-second", kCut, kTotal, albumTags("Hits", "Two", 5, "-metadata album_artist=Various")));
    play(0);
    const std::vector<float> out = advance(1000.0 * kTotal / kRate + 200);
    // After the first track's fade-in, up to the last one's fade-out.
    for (int i = kRate / 2; i < kTotal - kRate / 2; ++i)
        ASSERT_NEAR(out[2 * static_cast<size_t>(i)], sine(i), 1.5 / 32768) << "frame " << i;
}

// The level of a file by its gain tags and the settings, against the same
// sine untagged: 10^(dB/20) of the chosen gain and pre-amp, bounded by the
// peak when clipping is prevented.
TEST_F(AlbumGainTest, EachFilePlaysAtTheLevelItsGainAndTheSettingsGive)
{
    const std::string tags = "-metadata REPLAYGAIN_TRACK_GAIN='-6.02 dB' -metadata REPLAYGAIN_TRACK_PEAK=0.5 "
                             "-metadata REPLAYGAIN_ALBUM_GAIN='-12.04 dB' -metadata REPLAYGAIN_ALBUM_PEAK=0.9";
    const std::string loud = "-metadata REPLAYGAIN_TRACK_GAIN='+6 dB' -metadata REPLAYGAIN_TRACK_PEAK=0.9";
    const std::string trackOnly = "-metadata REPLAYGAIN_TRACK_GAIN='-6.02 dB'";
    const std::string hostile = "-metadata REPLAYGAIN_TRACK_GAIN='nan dB' -metadata REPLAYGAIN_ALBUM_GAIN='+90 dB'";
    // A gain with spaces about it under the lower-case key stands; peaks and
    // gains that are no finite number within bounds are left out.
    const std::string hostilePeaks = "-metadata replaygain_track_gain=' -6.02 dB ' -metadata REPLAYGAIN_TRACK_PEAK=inf "
                                     "-metadata REPLAYGAIN_ALBUM_GAIN=1e308 -metadata REPLAYGAIN_ALBUM_PEAK=nan";
    const std::string tinyPeak = "-metadata REPLAYGAIN_TRACK_GAIN='+6 dB' -metadata REPLAYGAIN_TRACK_PEAK=1e-300";
    const struct {
        const char* name;
        const std::string& tags; // empty: untagged
        uint8_t mode; // Off, Track, Album, Automatic
        int preAmp, untaggedPreAmp; // dB
        bool preventClipping;
        bool random;
        double factor;
    } cases[] = {
        {"track", tags, 1, 0, 0, true, false, 0.5},
        {"album", tags, 2, 0, 0, true, false, 0.25},
        {"off", tags, 0, 6, 6, true, false, 1.0},
        {"automatic in order", tags, 3, 0, 0, true, false, 0.25},
        {"automatic random", tags, 3, 0, 0, true, true, 0.5},
        {"album missing", trackOnly, 2, 0, 0, true, false, 0.5},
        {"album missing, track peak bounds", loud, 2, 0, 0, true, false, 1 / 0.9},
        {"pre-amp", tags, 1, 6, -6, true, false, 0.5 * std::pow(10.0, 0.3)},
        {"untagged pre-amp", "", 1, 6, -6, true, false, std::pow(10.0, -0.3)},
        // Pre-amps beyond the dialog's scale play at its ends.
        {"pre-amp beyond the scale", tags, 2, 20, 0, false, false, 0.25 * std::pow(10.0, 0.75)},
        {"untagged pre-amp beyond the scale", "", 1, 0, -20, true, false, std::pow(10.0, -0.75)},
        {"clipping prevented", loud, 1, 0, 0, true, false, 1 / 0.9},
        {"clipping allowed", loud, 1, 0, 0, false, false, std::pow(10.0, 0.3)},
        {"hostile values", hostile, 3, 0, -6, true, false, std::pow(10.0, -0.3)},
        {"hostile peaks", hostilePeaks, 3, 0, 0, true, false, 0.5},
        {"peak of almost nothing", tinyPeak, 1, 0, 0, true, false, std::pow(10.0, 0.3)},
    };
    const auto plain = taggedSound("gain-plain", 0, kRate, "");
    for (const auto& c : cases) {
        Playlist->Clear();
        Config->ReplayGain.Mode = c.mode;
        Config->ReplayGain.PreAmp = static_cast<int8_t>(c.preAmp);
        Config->ReplayGain.UntaggedPreAmp = static_cast<int8_t>(c.untaggedPreAmp);
        Config->ReplayGain.PreventClipping = c.preventClipping;
        system->SetPlayMode(true, c.random ? 2 : 3);
        add(c.tags.empty() ? plain : taggedSound(std::string("gain-") + c.name, 0, kRate, c.tags));
        play(0);
        const std::vector<float> out = advance(500);
        system->Stop(true);
        // RMS over 200 ms of the sine (amplitude 0.5) against its own.
        double sum = 0;
        for (size_t i = 4410; i < 4410 + 8820; ++i)
            sum += static_cast<double>(out[2 * i]) * out[2 * i];
        const double rms = std::sqrt(sum / 8820) / (0.5 / std::sqrt(2.0));
        EXPECT_NEAR(rms / c.factor, 1.0, 0.01) << c.name;
    }
}

// Album gain keeps a gapless join exact: both tracks of an album take the
// same factor although their track gains differ, and the second one takes it
// from the start.
TEST_F(AlbumGainTest, AlbumGainLeavesAJoinSampleExact)
{
    constexpr int kCut = kRate + 301, kTotal = kCut + kRate;
    Config->ReplayGain.Mode = 2;
    const std::string album = " -metadata REPLAYGAIN_ALBUM_GAIN='-6.02 dB' -metadata REPLAYGAIN_ALBUM_PEAK=0.5";
    add(taggedSound("gain-album-first", 0, kCut, "-metadata REPLAYGAIN_TRACK_GAIN='-2 dB'" + album));
    add(taggedSound("gain-album-second", kCut, kTotal, "-metadata REPLAYGAIN_TRACK_GAIN='-9 dB'" + album));
    play(0);
    const std::vector<float> out = advance(1000.0 * kTotal / kRate + 200);
    const double factor = std::pow(10.0, -6.02 / 20);
    for (int i = 0; i < kTotal; ++i)
        ASSERT_NEAR(out[2 * static_cast<size_t>(i)], factor * sine(i), 1.5 / 32768) << "frame " << i;
}

// The settings' Apply and the play mode reach the playing file at once.
TEST_F(AlbumGainTest, ANewModeChangesThePlayingFilesLevel)
{
    Config->ReplayGain.Mode = 3;
    add(taggedSound("gain-live", 0, 2 * kRate,
                    "-metadata REPLAYGAIN_TRACK_GAIN='-6.02 dB' -metadata REPLAYGAIN_ALBUM_GAIN='-12.04 dB'"));
    play(0);
    const auto peakOf = [&](const std::vector<float>& out) {
        float peak = 0;
        for (size_t i = 0; i < out.size(); i += 2)
            peak = std::max(peak, std::abs(out[i]));
        return peak;
    };
    EXPECT_NEAR(peakOf(advance(200)), 0.125, 0.002) << "album gain in order";
    system->SetPlayMode(true, 2);
    advance(50); // what the output held
    EXPECT_NEAR(peakOf(advance(200)), 0.25, 0.004) << "track gain at random";
    Config->ReplayGain.Mode = 0;
    system->ApplyReplayGain();
    advance(50);
    EXPECT_NEAR(peakOf(advance(200)), 0.5, 0.008) << "off";
}

} // namespace
