// Every format decodes a fixture made by ffmpeg; each create call opens only
// its own format; broken files fail with the library's error.

#include <cmath>
#include <cstdlib>
#include <fstream>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include "audio/offline.h"
#include "audio_fixtures.h"

namespace {

using namespace kolvarin;
using namespace kolvarin::audio;
using namespace ktest::audio;
using Creator = HSTREAM (*)(bool, const void*, QWORD, QWORD, DWORD);

struct FormatCase {
    const char* file;
    const char* args;
    Creator create;
    DWORD ctype;
    bool lossless;
};

const FormatCase kFormats[] = {
    {"wav16.wav", "-c:a pcm_s16le", BASS_StreamCreateFile, bass::kCtypeWavPcm, true},
    {"float.wav", "-c:a pcm_f32le", BASS_StreamCreateFile, bass::kCtypeWavFloat, true},
    {"tone.aiff", "", BASS_StreamCreateFile, bass::kCtypeAiff, true},
    {"tone.mp3", "-c:a libmp3lame -b:a 192k", BASS_StreamCreateFile, bass::kCtypeMp3, false},
    {"tone.mp2", "-c:a mp2 -b:a 192k", BASS_StreamCreateFile, bass::kCtypeMp2, false},
    {"tone.ogg", "-c:a libvorbis -q:a 5", BASS_StreamCreateFile, bass::kCtypeOgg, false},
    {"tone.aac", "-c:a aac -aac_pns 0 -b:a 160k", BASS_AAC_StreamCreateFile, bass::kCtypeAac, false},
    {"tone.m4a", "-c:a aac -b:a 160k", BASS_MP4_StreamCreateFile, bass::kCtypeMp4, false},
    {"tone.ac3", "-c:a ac3 -b:a 192k", BASS_AC3_StreamCreateFile, bass::kCtypeAc3, false},
    {"tone.flac", "-c:a flac", BASS_FLAC_StreamCreateFile, bass::kCtypeFlac, true},
    {"tone.oga", "-c:a flac -f ogg", BASS_FLAC_StreamCreateFile, bass::kCtypeFlacOgg, true},
    {"tone.wv", "-c:a wavpack", BASS_WV_StreamCreateFile, bass::kCtypeWv, true},
    {"tone.tta", "-c:a tta", BASS_TTA_StreamCreateFile, bass::kCtypeTta, true},
};

// Every add-on call, to check that the others refuse a file.
const Creator kAllCreators[] = {BASS_StreamCreateFile,     BASS_MPC_StreamCreateFile,  BASS_APE_StreamCreateFile,
                                BASS_AAC_StreamCreateFile, BASS_MP4_StreamCreateFile,  BASS_WV_StreamCreateFile,
                                BASS_AC3_StreamCreateFile, BASS_FLAC_StreamCreateFile, BASS_OFR_StreamCreateFile,
                                BASS_TTA_StreamCreateFile};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.file; }

class FormatTest : public OfflineAudioTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, DecodesTheFixtureWithItsOwnCallOnly)
{
    const FormatCase& f = GetParam();
    const std::filesystem::path file = encodedReference(f.file, f.args);
    ASSERT_FALSE(file.empty()) << "ffmpeg could not make " << f.file;
    for (const Creator other : kAllCreators) {
        if (other == f.create)
            continue;
        EXPECT_EQ(other(false, file.c_str(), 0, 0, 0), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), bass::kErrorFileForm);
    }
    const HSTREAM stream = f.create(false, file.c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    BassChannelInfo info;
    ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
    EXPECT_EQ(info.ctype, f.ctype);
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.chans, 2u);

    const QWORD length = BASS_ChannelGetLength(stream, bass::kPosByte);
    const QWORD expected = static_cast<QWORD>(kRefFrames) * 4;
    if (f.lossless)
        EXPECT_EQ(length, expected);
    else
        EXPECT_NEAR(static_cast<double>(length), static_cast<double>(expected), 4096.0 * 4);

    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    const std::vector<float> out = pull(kRefFrames + 4096);
    const auto& ref = referenceSamples();
    if (f.lossless) {
        for (int i = 0; i < kRefFrames * 2; ++i)
            ASSERT_FLOAT_EQ(out[i], ref[i] / 32768.0f) << "sample " << i;
    } else {
        // Both tones come through on their own side.
        EXPECT_NEAR(toneLevel(out.data() + 8192, 32768, 2, 440, 44100), 0.4, 0.05);
        EXPECT_NEAR(toneLevel(out.data() + 8193, 32768, 2, 1000, 44100), 0.4, 0.05);
        EXPECT_LT(toneLevel(out.data() + 8192, 32768, 2, 1000, 44100), 0.02);
    }
    EXPECT_EQ(BASS_ChannelIsActive(stream), bass::kActiveStopped);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, bass::kPosByte), BASS_ChannelGetLength(stream, bass::kPosByte));
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest, ::testing::ValuesIn(kFormats), [](const auto& format) {
    std::string name = format.param.file;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

// Lossy encoders put a delay before the sound and padding after it; the
// headers that say how much (LAME's, an MP4 edit list) make the stream the
// source again: its length from the start, and every frame in its place, so
// that an album's tracks join without a click.
TEST_F(OfflineAudioTest, EncoderDelayAndPaddingAreLeftOut)
{
    const std::filesystem::path lame = mediaDir() / "lame.mp3";
    if (!std::filesystem::exists(lame)) {
        const std::string command = "lame --quiet -b 192 '" + referenceWav().string() + "' '" + lame.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << "the lame command (Debian package lame)";
    }
    const struct {
        std::filesystem::path file;
        Creator create;
    } cases[] = {
        {lame, BASS_StreamCreateFile},
        {encodedReference("lame-by-ffmpeg.mp3", "-c:a libmp3lame -b:a 192k"), BASS_StreamCreateFile},
        {encodedReference("edit-list.m4a", "-c:a aac -aac_pns 0 -b:a 160k"), BASS_MP4_StreamCreateFile},
    };
    const auto& ref = referenceSamples();
    for (const auto& c : cases) {
        for (const int from : {0, 30000}) {
            const HSTREAM stream = c.create(false, c.file.c_str(), 0, 0, 0);
            ASSERT_NE(stream, 0u) << c.file;
            EXPECT_EQ(BASS_ChannelGetLength(stream, bass::kPosByte), static_cast<QWORD>(kRefFrames) * 4) << c.file;
            ASSERT_TRUE(BASS_ChannelSetPosition(stream, static_cast<QWORD>(from) * 4, bass::kPosByte));
            ASSERT_TRUE(BASS_ChannelPlay(stream, false));
            const std::vector<float> out = pull(kRefFrames - from + 1000);
            // The shift that matches the source best, within half the two
            // tones' common period either way.
            constexpr int kSpan = 4096, kMost = 500;
            const int at = from == 0 ? kMost : 0;
            int best = 0;
            double least = 1e30;
            for (int lag = -kMost; lag <= kMost; ++lag) {
                double error = 0;
                for (size_t i = 2 * static_cast<size_t>(at); i < 2 * static_cast<size_t>(at + kSpan); ++i) {
                    const double d = out[i] - ref[i + 2 * static_cast<size_t>(from + lag)] / 32768.0;
                    error += d * d;
                }
                if (error < least) {
                    least = error;
                    best = lag;
                }
            }
            EXPECT_EQ(best, 0) << c.file << " from " << from;
            // Nothing after the last frame.
            EXPECT_EQ(BASS_ChannelIsActive(stream), bass::kActiveStopped);
            EXPECT_NE(out[2 * static_cast<size_t>(kRefFrames - from - 1)], 0.0f) << c.file;
            for (int i = kRefFrames - from; i < kRefFrames - from + 1000; ++i)
                ASSERT_EQ(out[2 * static_cast<size_t>(i)], 0.0f) << c.file << " frame " << from + i;
            BASS_StreamFree(stream);
        }
    }
}

// The call that takes any sound FFmpeg decodes: containers and codecs no
// other call opens, each named by its codec. What the container states of
// the encoder's delay and padding is left out (Opus's pre-skip and end
// trimming, from the Ogg header or the Matroska packets; an MP4 edit list):
// where it states the sound's length to the frame, that length is known from
// the start and is what decoding to the end finds, and a seek lands at the
// frame, also where the container's timestamps are milliseconds (Matroska)
// and a millisecond is no whole number of frames.
TEST_F(OfflineAudioTest, TheAnyFormatCallOpensEverySoundFfmpegDecodes)
{
    const struct {
        const char* file;
        const char* args;
        int codec;
        int rate;
        bool exact;
        bool seeksExactly;
    } cases[] = {
        {"any.opus", "-c:a libopus", AV_CODEC_ID_OPUS, 48000, true, true},
        {"any-opus.mka", "-c:a libopus", AV_CODEC_ID_OPUS, 48000, true, true},
        {"any.weba", "-c:a libopus -f webm", AV_CODEC_ID_OPUS, 48000, true, true},
        {"any-flac.mka", "-c:a flac", AV_CODEC_ID_FLAC, 44100, true, true},
        {"any-vorbis.mka", "-c:a libvorbis", AV_CODEC_ID_VORBIS, 44100, false, true},
        {"any-vorbis.weba", "-c:a libvorbis -f webm", AV_CODEC_ID_VORBIS, 44100, false, true},
        {"any.m4b", "-c:a aac -f mp4", AV_CODEC_ID_AAC, 44100, true, true},
        {"any.w64", "-c:a pcm_s24le", AV_CODEC_ID_PCM_S24LE, 44100, true, true},
        {"any.aiff", "-c:a pcm_s16be", AV_CODEC_ID_PCM_S16BE, 44100, true, true},
        {"any.caf", "-c:a alac", AV_CODEC_ID_ALAC, 44100, false, false},
        {"any.wma", "-c:a wmav2", AV_CODEC_ID_WMAV2, 44100, false, false},
        {"any.spx", "-c:a libspeex -ar 16000", AV_CODEC_ID_SPEEX, 16000, false, false},
    };
    for (const auto& c : cases) {
        const std::filesystem::path file = encodedReference(c.file, c.args);
        ASSERT_FALSE(file.empty()) << "ffmpeg could not make " << c.file;
        const HSTREAM stream = BASS_FFMPEG_StreamCreateFile(false, file.c_str(), 0, 0, 0);
        ASSERT_NE(stream, 0u) << c.file << ": " << BASS_ErrorGetCode();
        BassChannelInfo info;
        ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
        EXPECT_EQ(info.ctype, bass::kCtypeCodec | static_cast<DWORD>(c.codec)) << c.file;
        EXPECT_EQ(info.freq, static_cast<DWORD>(c.rate)) << c.file;
        const QWORD atOpen = BASS_ChannelGetLength(stream, bass::kPosByte);
        ASSERT_TRUE(BASS_ChannelPlay(stream, false));
        const std::vector<float> whole = pull(kRefFrames * 2);
        ASSERT_EQ(BASS_ChannelIsActive(stream), bass::kActiveStopped) << c.file;
        const QWORD played = BASS_ChannelGetPosition(stream, bass::kPosByte);
        EXPECT_EQ(BASS_ChannelGetLength(stream, bass::kPosByte), played) << c.file;
        BASS_StreamFree(stream);
        if (c.exact) {
            EXPECT_EQ(played, static_cast<QWORD>(c.rate) * 3 / 2 * 4) << c.file;
            EXPECT_EQ(atOpen, played) << c.file;
        } else if (!c.seeksExactly) {
            continue;
        }
        // A seek lands at the frame: what plays from there is what the run
        // from the start played there, as close as a decoder run in from a
        // little before gives it (a frame off would differ by 0.05 on the
        // 1 kHz side). 160 frames at 48 kHz are 147 at 44.1 kHz. Within the
        // first run in, the seek starts from the start again.
        for (const int to : {960, 16000, 48000}) {
            if (to > 960 && !c.seeksExactly)
                break;
            const HSTREAM seeked = BASS_FFMPEG_StreamCreateFile(false, file.c_str(), 0, 0, 0);
            ASSERT_TRUE(BASS_ChannelSetPosition(seeked, static_cast<QWORD>(to) * 4, bass::kPosByte));
            ASSERT_TRUE(BASS_ChannelPlay(seeked, false));
            const std::vector<float> out = pull(8192);
            const size_t at = static_cast<size_t>(to) * kRefRate / static_cast<size_t>(c.rate);
            double worst = 0;
            for (size_t i = 0; i < out.size() && at * 2 + i < whole.size(); ++i)
                worst = std::max<double>(worst, std::fabs(out[i] - whole[at * 2 + i]));
            EXPECT_LT(worst, 0.03) << c.file << " from frame " << to;
            BASS_StreamFree(seeked);
        }
    }
    // A video's sound is not taken; a cover picture beside the sound is no video.
    const std::filesystem::path clip = encodedReference(
        "any-clip.mkv", "-f lavfi -i testsrc=size=64x48:rate=10:d=1.5 -map 0:a -map 1:v -c:v mpeg4 -c:a flac");
    EXPECT_EQ(BASS_FFMPEG_StreamCreateFile(false, clip.c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), bass::kErrorFileForm);
    const std::filesystem::path cover =
        encodedReference("any-cover.flac", "-f lavfi -i color=c=red:s=32x32:d=0.1 -map 0:a -map 1:v -frames:v 1 "
                                           "-c:v png -disposition:v attached_pic -c:a flac");
    EXPECT_NE(BASS_FFMPEG_StreamCreateFile(false, cover.c_str(), 0, 0, 0), 0u);
}

using BadInputTest = OfflineAudioTest;

TEST_F(BadInputTest, BrokenFilesFailWithTheLibraryError)
{
    const std::filesystem::path flac = encodedReference("tone.flac", "-c:a flac");
    const std::filesystem::path mp3 = encodedReference("tone.mp3", "-c:a libmp3lame -b:a 192k");
    const std::string flacBytes = [&] {
        std::ifstream in(flac, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const std::filesystem::path dir = mediaDir();
    std::ofstream(dir / "empty.mp3").flush();
    std::ofstream(dir / "garbage.mp3", std::ios::binary) << std::string(5000, '\x5a');
    std::ofstream(dir / "header-only.flac", std::ios::binary) << flacBytes.substr(0, 60);
    std::filesystem::copy_file(flac, dir / "flac-named.mp3", std::filesystem::copy_options::overwrite_existing);

    struct Case {
        std::filesystem::path file;
        Creator create;
        int error;
    } cases[] = {
        {dir / "missing.mp3", BASS_StreamCreateFile, bass::kErrorFileOpen},
        {dir, BASS_StreamCreateFile, bass::kErrorFileOpen},
        {dir / "empty.mp3", BASS_StreamCreateFile, bass::kErrorFileForm},
        {dir / "garbage.mp3", BASS_StreamCreateFile, bass::kErrorFileForm},
        {dir / "header-only.flac", BASS_FLAC_StreamCreateFile, bass::kErrorFileForm},
        {dir / "flac-named.mp3", BASS_StreamCreateFile, bass::kErrorFileForm},
        {mp3, BASS_OFR_StreamCreateFile, bass::kErrorFileForm},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.create(false, c.file.c_str(), 0, 0, 0), 0u) << c.file;
        EXPECT_EQ(BASS_ErrorGetCode(), c.error) << c.file;
    }
}

TEST_F(BadInputTest, TruncatedFileEndsEarlyAndReportsTheRealLength)
{
    const std::string wav = [] {
        std::ifstream in(referenceWav(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const std::filesystem::path cut = mediaDir() / "cut.wav";
    std::ofstream(cut, std::ios::binary) << wav.substr(0, 44 + 4 * 1000 + 2); // half a frame at the end
    const HSTREAM stream = open(cut);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    pull(4000);
    EXPECT_EQ(BASS_ChannelIsActive(stream), bass::kActiveStopped);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, bass::kPosByte), 4000u);
    EXPECT_EQ(BASS_ChannelGetLength(stream, bass::kPosByte), 4000u);
}

TEST_F(BadInputTest, MemoryAndUtf16NamesOpenLikeFiles)
{
    std::ifstream in(referenceWav(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const HSTREAM fromMemory = BASS_StreamCreateFile(true, bytes.data(), 0, bytes.size(), 0);
    ASSERT_NE(fromMemory, 0u);
    EXPECT_EQ(BASS_ChannelGetLength(fromMemory, bass::kPosByte), static_cast<QWORD>(kRefFrames) * 4);

    const std::filesystem::path named = mediaDir() / "Grüße ✓.wav";
    std::filesystem::copy_file(referenceWav(), named, std::filesystem::copy_options::overwrite_existing);
    const std::u16string wide = named.u16string();
    EXPECT_NE(BASS_StreamCreateFile(false, wide.c_str(), 0, 0, bass::kUnicode), 0u);
}

} // namespace
