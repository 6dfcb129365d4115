/*
 * Builds test media in one temporary folder per process. WAV files are assembled byte by byte from
 * a little-endian header and interleaved 16-bit samples. Other formats are made from them by
 * shelling out to ffmpeg, and results are cached in function-local statics or maps so repeated
 * requests reuse one file. referenceSamples feeds referenceWav, which feeds encodedReference and
 * taggedReference, and probeTag reads tags back through ffprobe. OfflineAudioTest brackets each
 * test with BASS_Init and BASS_Free and pulls rendered output through offlineRender, and toneLevel
 * measures one frequency in that output.
 */
#include "audio_fixtures.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <numbers>
#include <random>
#include <thread>

#include "audio/offline.h"

namespace ktest::audio {
namespace {

// Appends the low 16 bits of v, least significant byte first; higher bits are dropped, so 0x12345
// writes 0x45 then 0x23.
void le16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
// Low half then high half gives four little-endian bytes, so 0x01020304 is written as 04 03 02 01.
void le32(std::string& out, std::uint32_t v)
{
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
}

// A 16-bit PCM WAV file's header for dataBytes of samples.
std::string wavHeader(int rate, int channels, std::uint32_t dataBytes)
{
    std::string data;
    data += "RIFF";
    // The RIFF size counts everything after this field: the 36 header bytes that follow plus the
    // samples, making a 44-byte header in all.
    le32(data, 36 + dataBytes);
    data += "WAVEfmt ";
    // The fmt chunk is 16 bytes long, and its format code 1 is plain PCM.
    le32(data, 16);
    le16(data, 1);
    le16(data, static_cast<std::uint32_t>(channels));
    le32(data, static_cast<std::uint32_t>(rate));
    // Byte rate and block align assume 2 bytes per sample, so 44100 Hz stereo gives 176400 and 4.
    le32(data, static_cast<std::uint32_t>(rate * channels * 2));
    le16(data, static_cast<std::uint32_t>(channels * 2));
    le16(data, 16);
    data += "data";
    le32(data, dataBytes);
    return data;
}

} // namespace

const std::filesystem::path& mediaDir()
{
    // Made once, on the first call; mkdtemp replaces the XXXXXX in place, and if it fails the
    // unreplaced pattern is used as the path.
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kolvarin-audio-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        return std::filesystem::path(made ? made : pattern);
    }();
    // Constructed after dir, so it is destroyed before dir at program exit and can still read it;
    // it removes the folder with everything made into it and ignores errors.
    static const struct Cleanup {
        ~Cleanup()
        {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } cleanup;
    return dir;
}

std::vector<std::int16_t> makeSamples(int frames, int channels, const std::function<double(int, int)>& sample)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * channels);
    // Each value is clamped to [-1, 32767/32768] before scaling by 32768, so 1.0 maps to 32767
    // instead of overflowing, -1.0 to -32768, and 0.5 to 16384.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[static_cast<std::size_t>(i) * channels + c] =
                static_cast<std::int16_t>(std::lround(std::clamp(sample(i, c), -1.0, 32767.0 / 32768) * 32768));
    return out;
}

void writeWav(const std::filesystem::path& file, int rate, int channels, const std::vector<std::int16_t>& samples)
{
    std::string data = wavHeader(rate, channels, static_cast<std::uint32_t>(samples.size() * 2));
    for (const std::int16_t s : samples)
        le16(data, static_cast<std::uint16_t>(s));
    std::ofstream(file, std::ios::binary) << data;
}

std::filesystem::path silentWav(const std::string& name, int seconds)
{
    const auto file = mediaDir() / name;
    // One second is 8000 mono frames of 2 bytes, so 10 seconds gives 160000 data bytes.
    const std::uint32_t bytes = static_cast<std::uint32_t>(seconds) * 8000 * 2;
    const std::string header = wavHeader(8000, 1, bytes);
    std::ofstream(file, std::ios::binary) << header;
    // Extends the file past the header with zero bytes, which are silent samples; the header
    // already states the full size.
    std::filesystem::resize_file(file, header.size() + bytes);
    return file;
}

bool encode(const std::filesystem::path& input, const std::string& args, const std::filesystem::path& output)
{
    // Paths are single-quoted for the shell, while args goes in unquoted so it can carry several
    // options; all output is discarded.
    const std::string command = "ffmpeg -nostdin -y -hide_banner -loglevel error -i '" + input.string() + "' " + args +
                                " '" + output.string() + "' >/dev/null 2>&1";
    // Success needs both a zero exit status and the output file on disk.
    return std::system(command.c_str()) == 0 && std::filesystem::exists(output);
}

const std::vector<std::int16_t>& referenceSamples()
{
    static const std::vector<std::int16_t> samples = [] {
        // Fixed seed 7 makes the noise, and so every sample, the same on each run.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> noise(-0.01, 0.01);
        return makeSamples(kRefFrames, 2, [&](int i, int c) {
            const double hz = c == 0 ? 440.0 : 1000.0;
            // An amplitude of 0.4 plus at most 0.01 of noise stays well inside the clamp range.
            return 0.4 * std::sin(2 * std::numbers::pi * hz * i / kRefRate) + noise(random);
        });
    }();
    return samples;
}

const std::filesystem::path& referenceWav()
{
    static const std::filesystem::path file = [] {
        const std::filesystem::path f = mediaDir() / "reference.wav";
        writeWav(f, kRefRate, 2, referenceSamples());
        return f;
    }();
    return file;
}

std::filesystem::path encodedReference(const std::string& name, const std::string& args)
{
    // One mutex serialises all callers, so each name is encoded at most once even across threads.
    static std::mutex mutex;
    static std::map<std::string, bool> made;
    std::lock_guard lock(mutex);
    const std::filesystem::path out = mediaDir() / name;
    // Success or failure is remembered per name. A later call with the same name but other args
    // returns the first result without encoding again.
    if (!made.contains(name))
        made[name] = encode(referenceWav(), args, out);
    // An empty path reports the cached failure.
    return made[name] ? out : std::filesystem::path();
}

std::filesystem::path taggedReference(const std::string& extension)
{
    // FLAC gets no codec option, so ffmpeg picks the codec from the extension; MP3 also forces an
    // ID3v2.3 tag.
    static const std::map<std::string, std::string> codecs = {
        {".flac", ""},        {".ogg", "-c:a libvorbis"}, {".opus", "-c:a libopus"},
        {".m4a", "-c:a aac"}, {".wma", "-c:a wmav2"},     {".mp3", "-c:a libmp3lame -id3v2_version 3"}};
    const auto codec = codecs.find(extension);
    // An unknown extension yields an empty path, the same as a failed encode.
    if (codec == codecs.end())
        return {};
    return encodedReference("kino" + extension, codec->second + " -metadata 'title=" + kTaggedTitle +
                                                    "' -metadata 'artist=" + kTaggedArtist + "' -metadata 'album=" +
                                                    kTaggedAlbum + "' -metadata track=" + std::to_string(kTaggedTrack));
}

std::filesystem::path taggedTrack(int seconds)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::filesystem::path out = mediaDir() / ("kino-" + std::to_string(seconds) + "s.flac");
    // Cached by the file's presence on disk; the name carries the duration, so each length gets
    // its own file.
    if (std::filesystem::exists(out))
        return out;
    // Generates a 440 Hz sine at 22050 Hz, turned down by volume=0.1 and made stereo, with the
    // same tags as taggedReference.
    const std::string command = "ffmpeg -nostdin -y -hide_banner -loglevel error -f lavfi -i "
                                "'sine=frequency=440:sample_rate=22050:duration=" +
                                std::to_string(seconds) + "' -af volume=0.1 -ac 2 -metadata 'title=" + kTaggedTitle +
                                "' -metadata 'artist=" + kTaggedArtist + "' -metadata 'album=" + kTaggedAlbum +
                                "' -metadata track=" + std::to_string(kTaggedTrack) + " '" + out.string() +
                                "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(out) ? out : std::filesystem::path();
}

std::string probeTag(const std::filesystem::path& file, const std::string& key)
{
    // Asks for the key among both format and stream tags and prints values only, one per line.
    const std::string command = "ffprobe -v error -show_entries format_tags=" + key + ":stream_tags=" + key +
                                " -of default=nw=1:nk=1 '" + file.string() + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 256> buffer{};
        // Reads the pipe in 256-byte pieces and appends them in order; if popen fails the result
        // stays empty.
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe))
            out += buffer.data();
        ::pclose(pipe);
    }
    // Only trailing newlines are stripped, so a tag held by both container and stream comes back
    // as two values joined by a newline.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// A failed ASSERT_TRUE in SetUp is fatal, so the test body does not run when init fails.
void OfflineAudioTest::SetUp() { ASSERT_TRUE(kolvarin::audio::BASS_Init(0, 44100, 0, nullptr, nullptr)); }

void OfflineAudioTest::TearDown() { kolvarin::audio::BASS_Free(); }

std::vector<float> OfflineAudioTest::pull(int frames) { return kolvarin::audio::offlineRender(frames); }

kolvarin::audio::HSTREAM OfflineAudioTest::open(const std::filesystem::path& file)
{
    return kolvarin::audio::BASS_StreamCreateFile(false, file.c_str(), 0, 0, 0);
}

std::vector<float> OfflineAudioTest::playToEnd(kolvarin::audio::HSTREAM stream)
{
    using namespace kolvarin::audio;
    BassChannelInfo info;
    BASS_ChannelGetInfo(stream, &info);
    // Bytes per stream frame, assuming 2 bytes per sample; the change in byte position divided by
    // this is the number of frames played.
    const QWORD frameBytes = info.chans * 2;
    std::vector<float> all;
    // A ten-second cap keeps a stream that never ends, or stalls for good, from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const DWORD state = BASS_ChannelIsActive(stream);
        // While stalled, nothing is pulled, so no silence is recorded during the wait.
        if (state == bass::kActiveStalled) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // Any state other than playing or stalled, such as stopped at the end, ends the loop.
        if (state != bass::kActivePlaying)
            break;
        // A block may run dry part way: keep the frames the stream advanced by
        // (one per output frame at the output's rate), not the silence after.
        const QWORD before = BASS_ChannelGetPosition(stream, bass::kPosByte);
        const std::vector<float> part = pull(1024);
        const QWORD played = (BASS_ChannelGetPosition(stream, bass::kPosByte) - before) / frameBytes;
        // Two floats per output frame; played is capped at the 1024 frames pulled, so 600 frames
        // advanced keeps the first 1200 floats.
        all.insert(all.end(), part.begin(),
                   part.begin() + static_cast<std::ptrdiff_t>(std::min<QWORD>(played, 1024) * 2));
    }
    return all;
}

double toneLevel(const float* samples, int count, int stride, double hz, double rate)
{
    // Goertzel runs a second-order resonator at angular frequency w, with s1 and s2 holding its
    // last two states.
    const double w = 2 * std::numbers::pi * hz / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int k = 0; k < count; ++k) {
        const double s = samples[static_cast<std::size_t>(k) * stride] + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The squared magnitude of the frequency bin comes from the last two states; max guards
    // against a tiny negative from rounding.
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // Scaling by 2/count makes a sine of amplitude A at hz read about A, so the reference's 0.4
    // tones read about 0.4.
    return 2 * std::sqrt(std::max(0.0, power)) / count;
}

} // namespace ktest::audio
