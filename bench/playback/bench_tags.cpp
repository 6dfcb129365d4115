// Reads the tags of 5,000 small tagged files with our readers and with
// TagLib, in the same run; reports microseconds per file for both and their
// ratio (ours / TagLib). MP3 files go through our ID3v2 and ID3v1 readers
// both, and through the captions' reading; FLAC, Ogg Vorbis and MP4 audio
// files, made by ffmpeg's muxers, through the captions' reader of their
// format beside TagLib's own class for the format.
//
// And the start of an entry whose comment is 100 MiB (a hostile or broken
// tagger's) in Ogg Vorbis, Opus or Matroska, with tag and time reading on as
// by default, beside the same second of sound with an ordinary comment: how
// long the add and the start (the play system's Play call and the end of
// the start) hold the window thread, and how far the process's peak
// resident memory rises while the entry starts and its tags are read.

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/vorbisfile.h>

#include "audio/bass.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"
#include "peakmemory.h"
#include "playback/kid3v1.h"
#include "playback/kid3v2.h"
#include "playback/ksystem.h"
#include "playback/ktagcaption.h"

namespace {

constexpr int kFiles = 5000;

std::string BE32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string Frame(const std::string& id, const std::string& content)
{
    return id + BE32(uint32_t(content.size())) + std::string(2, '\0') + content;
}

std::string Latin(const std::string& text) { return std::string(1, '\0') + text; }

std::string Utf16(const std::u16string& text)
{
    std::string out("\x01\xFF\xFE", 3);
    for (char16_t c : text)
        out += {char(c & 0xFF), char(c >> 8)};
    return out;
}

// A version 2.3 tag with the usual frames and padding, MPEG-like bytes and,
// for every other file, an ID3v1 record.
std::string TaggedFile(int i)
{
    std::string n = std::to_string(i);
    std::string frames =
        Frame("TIT2", i % 2 ? Utf16(u"Песня " + std::u16string(n.begin(), n.end())) : Latin("Song " + n)) +
        Frame("TPE1", Latin("Artist " + std::to_string(i % 97))) +
        Frame("TALB", Latin("Album " + std::to_string(i % 31))) +
        Frame("TRCK", Latin(std::to_string(i % 20 + 1) + "/20")) + Frame("TYER", Latin("2004")) +
        Frame("TCON", Latin("(17)Rock")) + Frame("COMM", Latin(std::string("eng\0", 4) + "A comment")) +
        Frame("TSSE", Latin("LAME 3.100"));
    size_t padding = 1024 - 10 - frames.size();
    std::string size = {char((frames.size() + padding) >> 21 & 0x7F), char((frames.size() + padding) >> 14 & 0x7F),
                        char((frames.size() + padding) >> 7 & 0x7F), char((frames.size() + padding) & 0x7F)};
    std::string bytes = std::string("ID3\x03\x00\x00", 6) + size + frames + std::string(padding, '\0');
    for (int f = 0; f < 12; ++f)
        bytes += std::string("\xFF\xFB\x90\x64", 4) + std::string(413, char(f));
    if (i % 2 == 0) {
        std::string v1(128, '\0');
        v1.replace(0, 3, "TAG");
        v1.replace(3, 4 + n.size(), "Song" + n);
        v1[127] = 17;
        bytes += v1;
    }
    return bytes;
}

// The files, made once in a temporary folder that goes at exit: MP3 files
// written here, one file of each other format encoded by ffmpeg and copied.
struct Corpus {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kolvarin-bench-tags-" + std::to_string(::getpid()));
    Corpus() { std::filesystem::create_directories(folder); }
    ~Corpus() { std::filesystem::remove_all(folder); }

    std::vector<std::filesystem::path> Files(const std::string& extension)
    {
        std::vector<std::filesystem::path> files;
        const auto base = folder / ("base" + extension);
        if (extension != ".mp3") {
            static const std::map<std::string, std::string> codecs = {
                {".flac", "-c:a flac"}, {".ogg", "-c:a libvorbis"}, {".m4a", "-c:a aac"}};
            const std::string command =
                "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=d=0.2 " + codecs.at(extension) +
                " -metadata 'title=Песня 1' -metadata 'artist=Artist 7' -metadata 'album=Album 3' -metadata "
                "track=4/20 -metadata date=2004 -metadata genre=Rock -metadata 'comment=A comment' '" +
                base.string() + "'";
            if (std::system(command.c_str()) != 0)
                return files;
        }
        for (int i = 0; i < kFiles; ++i) {
            files.push_back(folder / ("track" + std::to_string(i) + extension));
            if (extension == ".mp3")
                std::ofstream(files.back(), std::ios::binary) << TaggedFile(i);
            else
                std::filesystem::copy_file(base, files.back());
        }
        return files;
    }
};

const std::vector<std::filesystem::path>& Files(const std::string& extension)
{
    static Corpus corpus;
    static std::map<std::string, std::vector<std::filesystem::path>> made;
    auto found = made.find(extension);
    if (found == made.end())
        found = made.emplace(extension, corpus.Files(extension)).first;
    return found->second;
}

size_t ReadOurs(const std::vector<std::u16string>& names)
{
    size_t chars = 0;
    for (const auto& name : names) {
        kolvarin::TID3v2 v2;
        v2.ReadFromFile(name);
        chars += v2.Title().size() + v2.Artist().size() + v2.Album().size() + v2.Track() + v2.Year().size() +
                 v2.Genre().size() + v2.Comment().size();
        kolvarin::TID3v1 v1;
        v1.ReadFromFile(name);
        chars += v1.Title().size();
    }
    return chars;
}

size_t ReadTagLib(const std::vector<std::filesystem::path>& files)
{
    size_t chars = 0;
    for (const auto& path : files) {
        TagLib::MPEG::File file(path.c_str(), false);
        if (TagLib::ID3v2::Tag* tag = file.ID3v2Tag())
            chars += tag->title().size() + tag->artist().size() + tag->album().size() + tag->track() + tag->year() +
                     tag->genre().size() + tag->comment().size();
        if (file.hasID3v1Tag())
            chars += file.ID3v1Tag()->title().size();
    }
    return chars;
}

// The fields the captions and the editor read, through TagLib's own class
// for the format, without audio properties (as ours reads).
template <typename File>
size_t ReadTagLibAs(const std::vector<std::filesystem::path>& files)
{
    size_t chars = 0;
    for (const auto& path : files) {
        File file(path.c_str(), false);
        if (TagLib::Tag* tag = file.tag())
            chars += tag->title().size() + tag->artist().size() + tag->album().size() + tag->track() + tag->year() +
                     tag->genre().size() + tag->comment().size();
    }
    return chars;
}

size_t ReadOurCaptions(const std::vector<std::u16string>& names)
{
    size_t chars = 0;
    for (const auto& name : names) {
        const kolvarin::TKTagCaption tag = kolvarin::ReadTagCaption(name);
        chars += tag.Caption.size() + tag.Track.size();
    }
    return chars;
}

// Runs ours and the reference on the same files in each iteration.
template <typename Ours, typename Reference>
void Compare(benchmark::State& state, const std::string& extension, Ours ours, Reference reference)
{
    const auto& files = Files(extension);
    if (files.size() != size_t(kFiles)) {
        state.SkipWithError("the files could not be made (ffmpeg)");
        return;
    }
    std::vector<std::u16string> names;
    for (const auto& path : files)
        names.push_back(path.u16string());
    using Clock = std::chrono::steady_clock;
    double oursTime = 0, taglibTime = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(ours(names));
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(reference(files));
        auto t2 = Clock::now();
        double a = std::chrono::duration<double>(t1 - t0).count(), b = std::chrono::duration<double>(t2 - t1).count();
        oursTime += a;
        taglibTime += b;
        state.SetIterationTime(a);
    }
    double perFile = 1e6 / (double(state.iterations()) * kFiles);
    state.counters["ours_us_per_file"] = oursTime * perFile;
    state.counters["taglib_us_per_file"] = taglibTime * perFile;
    state.counters["ratio"] = oursTime / taglibTime;
}

void BM_ReadTagsBesideTagLib(benchmark::State& state) { Compare(state, ".mp3", ReadOurs, ReadTagLib); }
// The same MP3 files as the captions read them: the ID3v1 record only when
// the ID3v2 tag lacks the artist or the title.
void BM_ReadMp3CaptionsBesideTagLib(benchmark::State& state) { Compare(state, ".mp3", ReadOurCaptions, ReadTagLib); }
void BM_ReadFlacTagsBesideTagLib(benchmark::State& state)
{
    Compare(state, ".flac", ReadOurCaptions, ReadTagLibAs<TagLib::FLAC::File>);
}
void BM_ReadOggTagsBesideTagLib(benchmark::State& state)
{
    Compare(state, ".ogg", ReadOurCaptions, ReadTagLibAs<TagLib::Ogg::Vorbis::File>);
}
void BM_ReadM4aTagsBesideTagLib(benchmark::State& state)
{
    Compare(state, ".m4a", ReadOurCaptions, ReadTagLibAs<TagLib::MP4::File>);
}

// The formats of the start's benchmark: an extension and ffmpeg's codec.
constexpr std::array<std::pair<const char*, const char*>, 3> kCommentFormats = {
    {{".ogg", "libvorbis"}, {".opus", "libopus"}, {".mka", "libvorbis"}}};

// One second of sound in the format with a title, an artist and a comment of
// commentBytes bytes, made by ffmpeg from a metadata file.
std::filesystem::path FileWithComment(const std::filesystem::path& folder, const std::string& name, size_t commentBytes,
                                      const std::pair<const char*, const char*>& format)
{
    const auto meta = folder / (name + ".txt"), file = folder / (name + format.first);
    std::ofstream(meta) << ";FFMETADATA1\ntitle=Song\nartist=Someone\ncomment=" << std::string(commentBytes, 'x')
                        << "\n";
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=d=1 -i '" + meta.string() +
                                "' -map_metadata 1 -c:a " + format.second + " '" + file.string() + "'";
    const bool made = std::system(command.c_str()) == 0;
    std::filesystem::remove(meta);
    return made ? file : std::filesystem::path();
}

// Counts what the play system's helpers hand to the main thread, by timer,
// so the start's end runs as the event loop would run it.
class CountingView : public kolvarin::TKPlayTimerHost {
public:
    void StartTimerFromSync(kolvarin::TKPlayTimer timer) override { ++told[static_cast<size_t>(timer)]; }
    bool WaitFor(kolvarin::TKPlayTimer timer)
    {
        std::atomic<int>& count = told[static_cast<size_t>(timer)];
        for (int i = 0; i < 6000 && count == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return count.exchange(0) > 0;
    }
    std::array<std::atomic<int>, kolvarin::kPlayTimerCount> told{};
};

void BM_StartEntryWithHugeComment(benchmark::State& state)
{
    const auto& format = kCommentFormats[static_cast<size_t>(state.range(0))];
    state.SetLabel(format.first);
    using namespace kolvarin;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kolvarin-bench-start-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto huge = FileWithComment(folder, "huge", size_t{100} << 20, format);
    const auto plain = FileWithComment(folder, "plain", 100, format);
    if (huge.empty() || plain.empty()) {
        std::filesystem::remove_all(folder);
        state.SkipWithError("the files could not be made (ffmpeg)");
        return;
    }
    Config = new TKConfig();
    Config->SetDefaults();
    TKConfig::FillKnownExtensions(Config->AcceptedExtensions);
    Config->OFAReadID3Tag = true;
    Config->OFAReadTime = true;
    Playlist = new TKPlaylist();
    audio::BASS_Init(0, 44100, 0, nullptr, nullptr);
    auto* system = new TKSystem();
    CountingView view;
    system->SetTimerHost(&view);
    using Clock = std::chrono::steady_clock;
    // The add of each, as a folder's add makes it: what the window thread
    // spends (the add, and taking the read once it is back) beside the read
    // itself, which adding once did on the window thread.
    double hugeAdd = 0, plainAdd = 0, hugeRead = 0, plainRead = 0;
    for (auto [file, took, read] :
         {std::tuple{&huge, &hugeAdd, &hugeRead}, std::tuple{&plain, &plainAdd, &plainRead}}) {
        auto t0 = Clock::now();
        system->AddFileToPlaylist(Utf8ToUtf16(file->string()));
        const auto t1 = Clock::now();
        *took = std::chrono::duration<double>(t1 - t0).count();
        view.WaitFor(TKPlayTimer::EntriesReadTimer);
        t0 = Clock::now();
        *read = std::chrono::duration<double>(t0 - t1).count();
        system->EntriesReadTimerTimer();
        *took += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    double hugeTime = 0, plainTime = 0;
    long hugePeak = 0, plainPeak = 0;
    // The entry's start on the window thread (the Play call and the end of
    // the start once the file is open), and the peak while it starts.
    const auto start = [&](int index, double& time, long& peak) {
        ktest::ResetPeak();
        const long before = ktest::PeakKiB();
        auto t0 = Clock::now();
        system->Play(index);
        double took = std::chrono::duration<double>(Clock::now() - t0).count();
        if (view.WaitFor(TKPlayTimer::StreamOpenedTimer)) {
            t0 = Clock::now();
            system->StreamOpenedTimerTimer();
            took += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        time += took;
        view.WaitFor(TKPlayTimer::TagsReadTimer);
        peak = std::max(peak, ktest::PeakKiB() - before);
        system->Stop(true);
        return took;
    };
    for (auto _ : state) {
        state.SetIterationTime(start(0, hugeTime, hugePeak));
        start(1, plainTime, plainPeak);
    }
    delete system;
    audio::BASS_Free();
    delete Playlist;
    delete Config;
    std::filesystem::remove_all(folder);
    const double n = double(state.iterations());
    state.counters["huge_add_ms"] = hugeAdd * 1e3;
    state.counters["plain_add_ms"] = plainAdd * 1e3;
    state.counters["huge_add_read_ms"] = hugeRead * 1e3;
    state.counters["huge_add_stall_per_read"] = hugeAdd / hugeRead;
    state.counters["huge_ms"] = hugeTime / n * 1e3;
    state.counters["plain_ms"] = plainTime / n * 1e3;
    state.counters["ratio"] = hugeTime / plainTime;
    state.counters["huge_peak_mib"] = double(hugePeak) / 1024;
    state.counters["plain_peak_mib"] = double(plainPeak) / 1024;
}

} // namespace

BENCHMARK(BM_StartEntryWithHugeComment)
    ->DenseRange(0, kCommentFormats.size() - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ReadTagsBesideTagLib)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadMp3CaptionsBesideTagLib)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadFlacTagsBesideTagLib)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadOggTagsBesideTagLib)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadM4aTagsBesideTagLib)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
