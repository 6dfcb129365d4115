#include <gtest/gtest.h>

// ReplayGain as the tags give it: the texts a tagger writes, the keys of
// every kind of tag, in files the tests make with ffmpeg (and TagLib, for
// the one kind ffmpeg does not write), and the log of values left out.

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

#include "audio_fixtures.h"
#include "core/text/kstrings.h"
#include "playback/ktagcaption.h"
#include "playback/ktagreplaygain.h"
#include "tracefile.h"

namespace {

using namespace kolvarin;
namespace ka = ktest::audio;

TEST(ReplayGain, TextsOfGainsAndPeaks)
{
    struct Case {
        const char* key;
        const char* value;
        std::optional<double> TKReplayGain::*field;
        std::optional<double> expected;
    } cases[] = {
        {"REPLAYGAIN_TRACK_GAIN", "-6.02 dB", &TKReplayGain::TrackGain, -6.02},
        {"replaygain_track_gain", "+1.5dB", &TKReplayGain::TrackGain, 1.5},
        {"ReplayGain_Album_Gain", " -0.25 db ", &TKReplayGain::AlbumGain, -0.25},
        {"REPLAYGAIN_ALBUM_GAIN", "3", &TKReplayGain::AlbumGain, 3},
        {"REPLAYGAIN_TRACK_PEAK", "0.988525", &TKReplayGain::TrackPeak, 0.988525},
        {"REPLAYGAIN_ALBUM_PEAK", "1.2", &TKReplayGain::AlbumPeak, 1.2},
        // Left out: not a number, beyond -51..+51 dB, not finite, a peak of
        // nothing or beyond +51 dB.
        {"REPLAYGAIN_TRACK_GAIN", "loud", &TKReplayGain::TrackGain, std::nullopt},
        {"REPLAYGAIN_TRACK_GAIN", "-60 dB", &TKReplayGain::TrackGain, std::nullopt},
        {"REPLAYGAIN_TRACK_GAIN", "51.5", &TKReplayGain::TrackGain, std::nullopt},
        {"REPLAYGAIN_TRACK_GAIN", "nan", &TKReplayGain::TrackGain, std::nullopt},
        {"REPLAYGAIN_TRACK_GAIN", "inf dB", &TKReplayGain::TrackGain, std::nullopt},
        {"REPLAYGAIN_TRACK_GAIN", "-6,02 dB", &TKReplayGain::TrackGain, std::nullopt},
        {"REPLAYGAIN_TRACK_GAIN", "", &TKReplayGain::TrackGain, std::nullopt},
        {"REPLAYGAIN_TRACK_PEAK", "0", &TKReplayGain::TrackPeak, std::nullopt},
        {"REPLAYGAIN_TRACK_PEAK", "-0.5", &TKReplayGain::TrackPeak, std::nullopt},
        {"REPLAYGAIN_TRACK_PEAK", "1000", &TKReplayGain::TrackPeak, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        TKReplayGain gain;
        EXPECT_TRUE(TakeGainItem(gain, c.key, c.value, TGainKeys::ReplayGain, u"/x.flac"));
        EXPECT_EQ(gain.*c.field, c.expected);
    }
    // Opus's Q7.8 gains towards -23 LUFS, on ReplayGain's -18 LUFS scale.
    TKReplayGain opus;
    EXPECT_TRUE(TakeGainItem(opus, "R128_TRACK_GAIN", "-1280", TGainKeys::OpusR128, u"/x.opus"));
    EXPECT_TRUE(TakeGainItem(opus, "r128_album_gain", "0", TGainKeys::OpusR128, u"/x.opus"));
    EXPECT_EQ(opus.TrackGain, 0.0);
    EXPECT_EQ(opus.AlbumGain, 5.0);
    EXPECT_FALSE(TakeGainItem(opus, "REPLAYGAIN_TRACK_GAIN", "-1 dB", TGainKeys::OpusR128, u"/x.opus"));
    EXPECT_FALSE(TakeGainItem(opus, "R128_TRACK_GAIN", "-1280", TGainKeys::ReplayGain, u"/x.opus"));
    // The first value of a key counts.
    TKReplayGain twice;
    TakeGainItem(twice, "REPLAYGAIN_TRACK_GAIN", "-1 dB", TGainKeys::ReplayGain, u"/x.flac");
    TakeGainItem(twice, "replaygain_track_gain", "-2 dB", TGainKeys::ReplayGain, u"/x.flac");
    EXPECT_EQ(twice.TrackGain, -1.0);
}

TEST(ReplayGain, AValueLeftOutIsLoggedOncePerFileAndKey)
{
    ktest::TempDir dir;
    const ktest::TraceFile trace(dir.path() / "trace.log");
    for (int i = 0; i < 3; ++i) {
        TKReplayGain gain;
        TakeGainItem(gain, "REPLAYGAIN_TRACK_GAIN", "-99 dB", TGainKeys::ReplayGain, u"/music/bad once.flac");
        TakeGainItem(gain, "replaygain_album_gain", "x", TGainKeys::ReplayGain, u"/music/bad once.flac");
    }
    const std::string log = trace.Text();
    size_t lines = 0;
    for (size_t at = log.find("bad once.flac"); at != std::string::npos; at = log.find("bad once.flac", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << log;
    EXPECT_NE(log.find("REPLAYGAIN_TRACK_GAIN=\"-99 dB\""), std::string::npos) << log;
}

// Every kind of tag that keeps gains, as the taggers write them.
TEST(ReplayGain, EveryKindOfTagGivesItsGains)
{
    const std::string gains = " -metadata REPLAYGAIN_TRACK_GAIN='-6.02 dB' -metadata REPLAYGAIN_TRACK_PEAK=0.75 "
                              "-metadata REPLAYGAIN_ALBUM_GAIN='-4.5 dB' -metadata REPLAYGAIN_ALBUM_PEAK=0.9";
    const std::string lower = " -metadata replaygain_track_gain='-6.02 dB' -metadata replaygain_track_peak=0.75 "
                              "-metadata replaygain_album_gain='-4.5 dB' -metadata replaygain_album_peak=0.9";
    const TKReplayGain expected{-6.02, 0.75, -4.5, 0.9};
    struct Case {
        const char* name;
        std::string args;
    } cases[] = {
        {"gain.flac", "-c:a flac" + gains}, // Vorbis comment in FLAC
        {"gain.ogg", "-c:a libvorbis" + lower}, // in Ogg
        {"gain.mp3", "-c:a libmp3lame" + gains}, // ID3v2 TXXX
        {"gain-lower.mp3", "-c:a libmp3lame" + lower}, // the other spelling
        {"gain.wv", "-c:a wavpack" + gains}, // APEv2
        {"gain.tta", "-c:a tta" + lower}, // APEv2 after True Audio
        {"gain.wma", "-c:a wmav2" + gains}, // ASF attributes
        {"gain.aiff", "-c:a pcm_s16be -write_id3v2 1" + gains}, // an AIFF's ID3 chunk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = ka::encodedReference(c.name, c.args);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(ReadTags(Utf8ToUtf16(file.string())).Gain, expected);
    }
    // Opus keeps R128 gains: the muxer writes what it is given.
    const auto opus = ka::encodedReference("gain.opus", "-c:a libopus -metadata R128_TRACK_GAIN=-1792");
    ASSERT_FALSE(opus.empty());
    EXPECT_EQ(ReadTags(Utf8ToUtf16(opus.string())).Gain, (TKReplayGain{-2.0, {}, {}, {}}));

    // A WAV's ID3 chunk, which this ffmpeg does not write; TagLib does.
    const auto wav = ka::encodedReference("gain.wav", "-c:a pcm_s16le");
    ASSERT_FALSE(wav.empty());
    {
        TagLib::RIFF::WAV::File riff(wav.c_str());
        TagLib::PropertyMap gainKeys;
        gainKeys.insert("REPLAYGAIN_TRACK_GAIN", TagLib::StringList("-6.02 dB"));
        gainKeys.insert("REPLAYGAIN_TRACK_PEAK", TagLib::StringList("0.75"));
        gainKeys.insert("REPLAYGAIN_ALBUM_GAIN", TagLib::StringList("-4.5 dB"));
        gainKeys.insert("REPLAYGAIN_ALBUM_PEAK", TagLib::StringList("0.9"));
        riff.ID3v2Tag()->setProperties(gainKeys);
        ASSERT_TRUE(riff.save());
    }
    EXPECT_EQ(ReadTags(Utf8ToUtf16(wav.string())).Gain, expected);

    // MP4 keeps them as iTunes' freeform items, which ffmpeg does not write.
    const auto m4a = ka::encodedReference("gain.m4a", "-c:a aac -metadata title=Song");
    ASSERT_FALSE(m4a.empty());
    {
        TagLib::MP4::File mp4(m4a.c_str());
        mp4.tag()->setItem("----:com.apple.iTunes:replaygain_track_gain", TagLib::StringList("-6.02 dB"));
        mp4.tag()->setItem("----:com.apple.iTunes:REPLAYGAIN_ALBUM_PEAK", TagLib::StringList("0.9"));
        ASSERT_TRUE(mp4.save());
    }
    const TKTags read = ReadTags(Utf8ToUtf16(m4a.string()));
    EXPECT_EQ(read.Title, u"Song");
    EXPECT_EQ(read.Gain, (TKReplayGain{-6.02, {}, {}, 0.9}));
}

} // namespace
