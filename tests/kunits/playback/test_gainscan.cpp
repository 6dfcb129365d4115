// ReplayGain scans: the loudness measured against ffmpeg's own EBU R128
// meter, the gains written into each format's own fields with the sound and
// the file's mode left alone, the files a scan cannot write with their
// reasons, a cancelled scan, and a scanned file playing at the reference.
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio_fixtures.h"
#include "core/playlist/kcuesheet.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"
#include "playback/kgainscan.h"
#include "playback/kloudness.h"
#include "playback/ktagcaption.h"
#include "playsystem_fixture.h"
#include "temphome.h"

namespace {

using namespace kolvarin;
namespace fs = std::filesystem;
namespace media = ktest::audio;

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}

// ffmpeg's integrated loudness of the file, as its ebur128 filter reports
// it at the end.
double ffmpegLufs(const fs::path& file)
{
    const fs::path log = file.string() + ".r128";
    run("ffmpeg -nostdin -v error -i '" + file.string() +
        "' -af ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I:file='" + log.string() + "' -f null -");
    std::ifstream in(log);
    double lufs = NAN;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("lavfi.r128.I=", 0) == 0)
            lufs = std::stod(line.substr(13));
    return lufs;
}

// The MD5 of the decoded sound, whatever the tags.
std::string soundMd5(const fs::path& file)
{
    return run("ffmpeg -nostdin -v error -i '" + file.string() + "' -map 0:a -f md5 -");
}

// A file made by ffmpeg from a lavfi source: `source` is the filter graph,
// `args` the output options.
fs::path generated(const fs::path& folder, const std::string& name, const std::string& source, const std::string& args)
{
    fs::create_directories(folder);
    const fs::path file = folder / name;
    run("ffmpeg -nostdin -y -v error -f lavfi -i '" + source + "' " + args + " '" + file.string() + "'");
    return file;
}

std::u16string Name(const fs::path& file) { return Utf8ToUtf16(file.string()); }

// Waits (a minute at most) for the scan's end.
bool finish(const TKGainScan& scan)
{
    for (int i = 0; i < 6000 && !scan.Finished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return scan.Finished();
}

class GainScanTest : public ktest::TempHomeTest {
protected:
    fs::path dir() const { return media::mediaDir() / ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
};

// Material whose loudness depends on each part of the meter: the K filter
// (tones of different pitch), the channel weights (mono, surround, the LFE
// left out), the gates (a loud part after a quiet one), and the decoders'
// sample formats (16 and 32 bits, planar float).
TEST_F(GainScanTest, LoudnessAgreesWithFfmpegsMeter)
{
    const struct {
        const char* name;
        const char* source;
        const char* args;
        double peak; // of the source; 0: not checked
    } cases[] = {
        {"pink.flac", "anoisesrc=c=pink:a=0.2:d=6:r=44100", "-ac 2 -c:a flac", 0},
        {"sine24.flac", "aevalsrc=0.3*sin(2*PI*997*t):d=6:s=48000", "-c:a flac -sample_fmt s32", 0.3},
        {"bass.flac", "aevalsrc=0.5*sin(2*PI*60*t)|0.25*sin(2*PI*60*t):d=6:s=44100", "-c:a flac", 0.5},
        {"surround.flac", "anoisesrc=c=white:a=0.1:d=6:r=48000",
         "-af \"pan=5.1|FL=c0|FR=0.5*c0|FC=0.3*c0|LFE=c0|BL=0.2*c0|BR=0.7*c0\" -c:a flac", 0},
        {"gated.flac", "aevalsrc=if(lt(t\\,3)\\,0.001\\,0.4)*sin(2*PI*440*t):d=6:s=44100", "-c:a flac", 0},
        {"noise.mp3", "anoisesrc=c=brown:a=0.3:d=6:r=44100", "-ac 2 -c:a libmp3lame -b:a 192k", 0},
        {"noise.opus", "anoisesrc=c=pink:a=0.3:d=6:r=48000", "-c:a libopus -b:a 96k", 0},
    };
    std::atomic<bool> cancel{false};
    for (const auto& c : cases) {
        const fs::path file = generated(dir(), c.name, c.source, c.args);
        TKLoudness loudness;
        ASSERT_EQ(loudness.Measure(Name(file), cancel), TMeasureFault::None) << c.name;
        EXPECT_NEAR(loudness.Lufs(), ffmpegLufs(file), 0.1) << c.name;
        EXPECT_NEAR(loudness.Gain(), -18 - loudness.Lufs(), 1e-9) << c.name;
        if (c.peak > 0) {
            EXPECT_NEAR(loudness.Peak(), c.peak, 0.002) << c.name;
        }
    }
}

// One album in every format that keeps ReplayGain: each file gets its own
// track gain and the album's gain in its format's own field, and sounds as
// before, with its mode kept.
TEST_F(GainScanTest, AScanWritesEachFormatsOwnFieldsAndLeavesTheSoundAlone)
{
    const struct {
        const char* name;
        const char* args;
        const char* field; // the track gain's key as ffprobe shows it
    } cases[] = {
        {"a.flac", "-c:a flac", "REPLAYGAIN_TRACK_GAIN"}, {"b.ogg", "-c:a libvorbis", "REPLAYGAIN_TRACK_GAIN"},
        {"c.opus", "-c:a libopus", "R128_TRACK_GAIN"},    {"d.mp3", "-c:a libmp3lame", "REPLAYGAIN_TRACK_GAIN"},
        {"e.m4a", "-c:a aac", "replaygain_track_gain"},   {"f.wv", "-c:a wavpack", "REPLAYGAIN_TRACK_GAIN"},
        {"g.wma", "-c:a wmav2", "REPLAYGAIN_TRACK_GAIN"},
    };
    std::vector<std::u16string> names;
    std::vector<std::string> sounds;
    int level = 0;
    for (const auto& c : cases) {
        // Each louder than the one before, so track and album gains differ.
        const std::string source = "anoisesrc=c=pink:a=" + std::to_string(0.05 * ++level) + ":d=4:r=48000";
        const fs::path file =
            generated(dir(), c.name, source, std::string("-ac 2 -metadata album=Same -metadata title=T ") + c.args);
        fs::permissions(file, fs::perms(0640));
        names.push_back(Name(file));
        sounds.push_back(soundMd5(file));
        ASSERT_FALSE(sounds.back().empty()) << c.name;
    }
    TKGainScan scan(names);
    ASSERT_TRUE(finish(scan));
    EXPECT_TRUE(scan.Failures().empty());
    EXPECT_EQ(scan.Written().size(), names.size());
    std::optional<double> album;
    double loudest = 99, quietest = -99;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const fs::path file = Utf16ToFileName(names[i]);
        const TKTags tags = ReadTags(names[i], TTagReader::ID3);
        ASSERT_TRUE(tags.Gain.TrackGain && tags.Gain.AlbumGain) << c.name;
        EXPECT_NEAR(*tags.Gain.TrackGain, -18 - ffmpegLufs(file), 0.1) << c.name;
        if (album) {
            EXPECT_NEAR(*tags.Gain.AlbumGain, *album, 0.01) << c.name;
        }
        album = tags.Gain.AlbumGain;
        loudest = std::min(loudest, *tags.Gain.TrackGain);
        quietest = std::max(quietest, *tags.Gain.TrackGain);
        EXPECT_FALSE(media::probeTag(file, c.field).empty()) << c.name;
        EXPECT_EQ(tags.Title, u"T") << c.name << ": the other tags are kept";
        EXPECT_EQ(soundMd5(file), sounds[i]) << c.name;
        EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640)) << c.name;
    }
    // The album's loudness lies between its quietest and loudest track's.
    EXPECT_GT(*album, loudest + 0.5);
    EXPECT_LT(*album, quietest - 0.5);
}

// Albums by folder and album tag: files of another album or folder, or
// without an album tag, do not share the album gain.
TEST_F(GainScanTest, AlbumsAreFilesOfOneFolderAndAlbumTag)
{
    const auto make = [&](const std::string& path, const std::string& album, double amplitude) {
        const std::string args = album.empty() ? "-c:a flac" : "-metadata album=" + album + " -c:a flac";
        return Name(generated(dir() / fs::path(path).parent_path(), fs::path(path).filename().string(),
                              "anoisesrc=c=pink:a=" + std::to_string(amplitude) + ":d=3:r=44100", args));
    };
    const std::vector<std::u16string> names = {
        make("one/a.flac", "X", 0.2), make("one/b.flac", "X", 0.4), make("one/c.flac", "Y", 0.4),
        make("two/d.flac", "X", 0.4), make("one/e.flac", "", 0.4),
    };
    TKGainScan scan(names);
    ASSERT_TRUE(finish(scan));
    std::vector<TKReplayGain> gains;
    for (const auto& name : names)
        gains.push_back(ReadTags(name, TTagReader::ID3).Gain);
    ASSERT_TRUE(gains[0].AlbumGain && gains[1].AlbumGain && gains[2].AlbumGain && gains[3].AlbumGain);
    EXPECT_DOUBLE_EQ(*gains[0].AlbumGain, *gains[1].AlbumGain) << "one album";
    EXPECT_GT(*gains[0].AlbumGain, *gains[1].TrackGain + 1) << "the quieter track raises the album's gain";
    EXPECT_LT(*gains[0].AlbumGain, *gains[0].TrackGain - 1) << "the louder track lowers it";
    EXPECT_NEAR(*gains[2].AlbumGain, *gains[2].TrackGain, 0.01) << "another album tag";
    EXPECT_NEAR(*gains[3].AlbumGain, *gains[3].TrackGain, 0.01) << "another folder";
    EXPECT_TRUE(gains[4].TrackGain.has_value());
    EXPECT_FALSE(gains[4].AlbumGain.has_value()) << "no album tag";
}

// Each file a scan cannot write keeps its bytes and is listed with its
// reason, in the order given; the others are written.
TEST_F(GainScanTest, FilesItCannotWriteAreListedWithTheirReason)
{
    const std::string noise = "anoisesrc=c=pink:a=0.2:d=2:r=44100";
    const fs::path good = generated(dir(), "good.flac", noise, "-c:a flac");
    const fs::path readOnly = generated(dir(), "readonly.flac", noise, "-c:a flac");
    fs::permissions(readOnly, fs::perms(0444));
    const fs::path wav = generated(dir(), "plain.wav", noise, "");
    const fs::path silent = generated(dir(), "silent.flac", "anullsrc=d=2:r=44100", "-c:a flac");
    const fs::path text = dir() / "text.flac";
    std::ofstream(text) << "not a flac file";
    const struct {
        std::u16string name;
        std::optional<TGainScanFault> fault; // none: written
    } cases[] = {
        {Name(readOnly), TGainScanFault::ReadOnly},
        {Name(dir() / "vanished.flac"), TGainScanFault::Missing},
        {Name(good), std::nullopt},
        {Name(wav), TGainScanFault::Unsupported},
        {Name(silent), TGainScanFault::Silent},
        {Name(text), TGainScanFault::NotDecoded},
        {CueTrackFileName({Name(good), 2, 75, 150}), TGainScanFault::CueTrack},
    };
    std::vector<std::u16string> names;
    std::vector<std::string> bytes;
    for (const auto& c : cases) {
        names.push_back(c.name);
        bytes.push_back(ktest::readFile(Utf16ToFileName(c.name)));
    }
    TKGainScan scan(names);
    ASSERT_TRUE(finish(scan));
    const std::vector<TKGainScanFailure> failures = scan.Failures();
    size_t listed = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = Utf16ToUtf8(cases[i].name);
        if (!cases[i].fault) {
            EXPECT_NE(ktest::readFile(Utf16ToFileName(cases[i].name)), bytes[i]) << name;
            continue;
        }
        ASSERT_LT(listed, failures.size()) << name;
        EXPECT_EQ(failures[listed].FileName, cases[i].name);
        EXPECT_EQ(failures[listed].Fault, *cases[i].fault) << name;
        ++listed;
        if (!ParseCueTrackFileName(cases[i].name)) {
            EXPECT_EQ(ktest::readFile(Utf16ToFileName(cases[i].name)), bytes[i]) << name;
        }
    }
    EXPECT_EQ(listed, failures.size());
    EXPECT_EQ(fs::status(readOnly).permissions(), fs::perms(0444));
    EXPECT_EQ(scan.Written(), std::vector<std::u16string>{Name(good)});
}

// Cancelled while it measures, a scan writes nothing.
TEST_F(GainScanTest, CancelLeavesEveryFileAsItWas)
{
    std::vector<std::u16string> names;
    std::vector<std::string> bytes;
    for (int i = 0; i < 4; ++i) {
        const fs::path file = generated(dir(), "long" + std::to_string(i) + ".flac",
                                        "anoisesrc=c=pink:a=0.2:d=60:r=44100", "-metadata album=Long -c:a flac");
        names.push_back(Name(file));
        bytes.push_back(ktest::readFile(file));
    }
    TKGainScan scan(names, 1);
    scan.Cancel();
    ASSERT_TRUE(finish(scan));
    EXPECT_TRUE(scan.Cancelled());
    EXPECT_TRUE(scan.Written().empty());
    EXPECT_LT(scan.Done(), scan.Steps());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(ktest::readFile(Utf16ToFileName(names[i])), bytes[i]) << i;
}

class ScannedPlayTest : public ktest::PlaySystemTest {};

// A file plays at the level ReplayGain asks once scanned, while it plays:
// its RMS goes to the reference's, as ffmpeg measures the file.
TEST_F(ScannedPlayTest, ThePlayingFileTakesItsNewGain)
{
    Config->ReplayGain.Mode = 1;
    Config->ReplayGain.PreventClipping = false;
    Config->Fader.Enabled = false;
    const fs::path file =
        generated(media::mediaDir() / "playing", "sine.flac", "sine=f=1000:d=4:r=44100,volume=0.5", "-ac 2 -c:a flac");
    add(file);
    play(0);
    const auto rms = [](const std::vector<float>& out) {
        double sum = 0;
        for (size_t i = out.size() / 2; i < out.size(); i += 2)
            sum += static_cast<double>(out[i]) * out[i];
        return std::sqrt(sum / static_cast<double>(out.size() / 4));
    };
    const double before = rms(advance(300));
    TKGainScan scan({Name(file)});
    ASSERT_TRUE(finish(scan));
    system->ReloadReplayGain(scan.Written());
    advance(100); // what the output held
    const double after = rms(advance(300));
    EXPECT_NEAR(after / before, std::pow(10.0, (-18 - ffmpegLufs(file)) / 20), 0.01);
    system->Stop(true);
}

} // namespace
