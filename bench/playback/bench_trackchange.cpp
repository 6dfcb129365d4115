// Track changes, on the offline clock and in real time through SDL's disk
// driver and through a private PulseAudio server (recorded from its sink's
// monitor): the silence between two tracks without cross-fade, and the
// overlap of a cross-fade, each against a reference that chains the streams
// directly in the audio layer's sync callback; and two halves of one sine
// (WAV, FLAC, an MP3 pair made by LAME, an Opus pair) played as two entries,
// against the whole sine or the two lossy files decoded one by one: the
// frames inserted at
// the join and its largest step against the largest elsewhere. Offline, the
// output advances one 10 ms period at a time with the main-thread timers run
// between periods, as the event loop would; in real time the benchmark's
// thread is the main thread and runs the timers every millisecond while the
// device plays.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "audio/offline.h"
#include "audio/output.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"
#include "playback/ksystem.h"
#include "soundserver.h"
#include "synctimers.h"

namespace {

using namespace kolvarin;

constexpr int kPeriod = 441; // 10 ms at 44.1 kHz, offline

// The first track is longer than the fade, the second one long enough that
// its own fade starts after the first has ended (a new fade frees the old
// one); the run ends half a second after the second track.
int firstMs(int fadeMs) { return std::max(503, fadeMs + 303); }
int secondMs(int fadeMs) { return std::max(500, 2 * fadeMs + 300); }
int runMs(int fadeMs) { return firstMs(fadeMs) + secondMs(fadeMs) + 500; }

std::filesystem::path tempFile(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("kolvarin-bench-" + name);
}

// A 16-bit stereo WAV at 44.1 kHz of frames frames; sample(frame, channel)
// in -1 .. 1.
std::string wavFile(const std::string& name, uint32_t frames, const std::function<double(uint32_t, int)>& sample)
{
    const std::string file = tempFile(name).string();
    const uint32_t data = frames * 4;
    std::string b = "RIFF";
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    le(36 + data, 4);
    b += "WAVEfmt ";
    le(16, 4), le(1, 2), le(2, 2), le(44100, 4), le(44100 * 4, 4), le(4, 2), le(16, 2);
    b += "data";
    le(data, 4);
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            le(static_cast<uint16_t>(static_cast<int16_t>(std::lrint(sample(i, c) * 32767))), 2);
    std::ofstream(file, std::ios::binary) << b;
    return file;
}

// A 16-bit stereo WAV of constant levels.
std::string dcWav(const std::string& name, double left, double right, int ms)
{
    return wavFile(name, 44100u * ms / 1000, [&](uint32_t, int c) { return c == 0 ? left : right; });
}

// Where the mixed frames go: pulled from the offline clock, or played in real
// time by SDL's disk driver into a file or to a private sound server.
enum class Clock { Offline, Disk, Pulse };

// Runs the output for ms of its time, calling step between offline periods
// or every millisecond in real time; returns the stereo frames.
std::vector<float> runOutput(Clock clock, int ms, const std::function<void()>& step)
{
    std::vector<float> out;
    if (clock == Clock::Offline) {
        for (int period = 0; period < ms / 10; ++period) {
            const auto part = audio::offlineRender(kPeriod);
            out.insert(out.end(), part.begin(), part.end());
            audio::waitForSyncs();
            step();
        }
        return out;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        step();
    }
    return out; // read from the capture once the device is closed
}

class LoopView : public kbench::SyncTimers {
public:
    bool playTimer = false;
    void SetTimer(TKPlayTimer t, bool enabled, int) override
    {
        if (t == TKPlayTimer::PlayTimer)
            playTimer = enabled;
    }
};

// The event loop of the play system's main window: the timers the syncs
// started, and the play timer every 333 ms of the output's time.
class EventLoop {
public:
    EventLoop(TKSystem& system, LoopView& view, Clock clock) : system_(system), view_(view), clock_(clock) {}
    void operator()()
    {
        // The offline clock does not wait for a file to open, as a device
        // plays on while it does: the loop waits for the opener instead.
        for (int i = 0; clock_ == Clock::Offline && system_.Opening() && !view_.Opened() && i < 5000; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        view_.RunStarted(system_);
        // Offline, a call is one 10 ms period; in real time one millisecond.
        ticks_ += clock_ == Clock::Offline ? 10 : 1;
        if (ticks_ >= 333) {
            ticks_ = 0;
            if (view_.playTimer)
                system_.PlayTimerTimer();
        }
    }

private:
    TKSystem& system_;
    LoopView& view_;
    Clock clock_;
    int ticks_ = 0;
};

struct Envelope {
    int64_t lastA = -1, firstB = -1, overlap = 0;
};

Envelope measure(const std::vector<float>& out)
{
    Envelope e;
    for (size_t i = 0; i < out.size() / 2; ++i) {
        const bool a = std::fabs(out[2 * i]) > 1e-3, b = std::fabs(out[2 * i + 1]) > 1e-3;
        if (a)
            e.lastA = static_cast<int64_t>(i);
        if (b && e.firstB < 0)
            e.firstB = static_cast<int64_t>(i);
        e.overlap += a && b;
    }
    return e;
}

// The play system: syncs start timers, the handlers run on this thread.
std::vector<float> playSystemRun(Clock clock, bool crossFade, int fadeMs)
{
    Config->Fader.Enabled = crossFade;
    Config->Fader.Count = static_cast<int16_t>(fadeMs);
    Playlist->Clear();
    PlaylistAdd(u"a", Utf8ToUtf16(dcWav("a.wav", 0.5, 0, firstMs(fadeMs))), "", false, "00");
    PlaylistAdd(u"b", Utf8ToUtf16(dcWav("b.wav", 0, 0.5, secondMs(fadeMs))), "", false, "00");
    LoopView view;
    TKSystem system;
    system.SetTimerHost(&view);
    system.VolumeBar() = {10000, 10000};
    system.Play(0);
    auto out = runOutput(clock, runMs(fadeMs), EventLoop(system, view, clock));
    system.Stop(true);
    return out;
}

// The reference: the sync callback itself starts the next stream.
std::vector<float> referenceRun(Clock clock, bool crossFade, int fadeMs)
{
    const std::u16string a = Utf8ToUtf16(dcWav("a.wav", 0.5, 0, firstMs(fadeMs)));
    const std::u16string b = Utf8ToUtf16(dcWav("b.wav", 0, 0.5, secondMs(fadeMs)));
    HSTREAM first = BASS_StreamCreateFile(false, a.c_str(), 0, 0, bass::kUnicode);
    static HSTREAM second;
    second = BASS_StreamCreateFile(false, b.c_str(), 0, 0, bass::kUnicode);
    static int fade;
    fade = crossFade ? fadeMs : 0;
    SYNCPROC* startNext = [](HSYNC, DWORD channel, DWORD, void*) {
        if (fade > 0) {
            BASS_ChannelSlideAttribute(channel, bass::kAttribVol, 0, static_cast<DWORD>(fade));
            BASS_ChannelSetAttribute(second, bass::kAttribVol, 0);
            BASS_ChannelSlideAttribute(second, bass::kAttribVol, 1, static_cast<DWORD>(fade));
        }
        BASS_ChannelPlay(second, false);
    };
    const QWORD length = BASS_ChannelGetLength(first, bass::kPosByte);
    if (crossFade)
        BASS_ChannelSetSync(first, bass::kSyncPos | bass::kSyncOneTime,
                            length - BASS_ChannelSeconds2Bytes(first, fadeMs / 1000.0), startNext, nullptr);
    else
        BASS_ChannelSetSync(first, bass::kSyncEnd | bass::kSyncOneTime, 0, startNext, nullptr);
    BASS_ChannelPlay(first, false);
    auto out = runOutput(clock, runMs(fadeMs), [] {});
    BASS_StreamFree(first);
    BASS_StreamFree(second);
    return out;
}

// Samples of a raw capture: the disk driver's floats, or the 16-bit
// integers the recorder of the sound server's monitor wrote.
template <typename Sample>
std::vector<float> readCapture(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<Sample> raw(bytes.size() / sizeof(Sample));
    std::copy_n(reinterpret_cast<const Sample*>(bytes.data()), raw.size(), raw.data());
    std::vector<float> samples(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
        samples[i] = std::is_same_v<Sample, float> ? static_cast<float>(raw[i]) : static_cast<float>(raw[i]) / 32768.0f;
    return samples;
}

// One private sound server for the whole run, started when first needed.
const kbench::SoundServer& soundServer()
{
    static const kbench::SoundServer server(tempFile("pulse"));
    return server;
}

// Settings, playlist and the audio library on the chosen clock.
class Setup {
public:
    explicit Setup(Clock clock) : clock_(clock)
    {
        if (clock_ == Clock::Pulse) {
            for (const std::string& e : soundServer().Env()) {
                const size_t eq = e.find('=');
                ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
            }
            ::setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
            recorder_ = kbench::Spawn({"/usr/bin/parec", "-d", "bench.monitor", "--raw", "--format=s16le",
                                       "--channels=2", "--rate=44100", "--latency-msec=100"},
                                      kbench::InheritedEnv({}), capture_.string());
            // The recorder delivers: its first stretch is gone before it does.
            std::error_code error;
            for (int i = 0; i < 500 && std::filesystem::file_size(capture_, error) < 44100 * 4; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Config = new TKConfig();
        Config->SetDefaults();
        TKConfig::FillKnownExtensions(Config->AcceptedExtensions);
        Config->OFPReadTime = Config->OFPReadID3Tag = false;
        Config->Fader.VolumeEnabled = false;
        Config->PlayMode.Mode = 3;
        Playlist = new TKPlaylist();
        AppInitialized = true; // the play timer acts only after start-up
        if (clock_ == Clock::Disk) {
            ::setenv("SDL_AUDIODRIVER", "disk", 1);
            ::setenv("SDL_DISKAUDIOFILE", capture_.c_str(), 1);
        }
        // The buffer length of the default playback priority, and so the output period: 250 ms.
        BASS_SetConfig(bass::kConfigBuffer, 250);
        BASS_Init(clock_ == Clock::Offline ? 0 : -1, 44100, 0, nullptr, nullptr);
    }
    ~Setup()
    {
        kbench::Stop(recorder_);
        AppInitialized = false;
        delete Playlist;
        delete Config;
        std::filesystem::remove(capture_);
    }
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;
    // Ends the audio library; what the output played.
    std::vector<float> finish(std::vector<float> pulled)
    {
        BASS_Free();
        if (clock_ == Clock::Offline)
            return pulled;
        {
            const audio::SdlAudioUse closed; // the device has written and closed its file
        }
        std::vector<float> captured;
        if (clock_ == Clock::Disk) {
            captured = readCapture<float>(capture_);
        } else {
            // What the server still held has reached its monitor.
            std::this_thread::sleep_for(std::chrono::milliseconds(2000));
            kbench::Stop(std::exchange(recorder_, 0));
            captured = readCapture<int16_t>(capture_);
        }
        // Told apart from a player that was silent, whose capture holds zeros.
        if (captured.empty())
            std::fprintf(stderr, "the capture is empty: the recorder or the output device gave nothing\n");
        return captured;
    }
    int periodFrames() const
    {
        BassInfo info{};
        BASS_GetInfo(&info);
        return clock_ == Clock::Offline ? kPeriod : static_cast<int>(info.minbuf * 44100 / 1000);
    }

private:
    Clock clock_;
    std::filesystem::path capture_ = tempFile("capture.raw");
    pid_t recorder_ = 0;
};

using Run = std::vector<float> (*)(Clock, bool, int);

// Runs the track change once per iteration; per run the measured frames and
// how far they are from the wanted ones. Reports the mean and the worst.
template <Run run>
void TrackChange(benchmark::State& state, bool crossFade, const char* name,
                 double (*frames)(const Envelope&, int fadeMs))
{
    const auto clock = static_cast<Clock>(state.range(0));
    const int fadeMs = crossFade ? static_cast<int>(state.range(1)) : 0;
    double sum = 0, worst = 0;
    int period = 1;
    for (auto _ : state) {
        Setup setup(clock);
        period = setup.periodFrames();
        const double measured = frames(measure(setup.finish(run(clock, crossFade, fadeMs))), fadeMs);
        sum += measured;
        worst = std::max(worst, std::fabs(measured - fadeMs * 44.1));
    }
    state.counters[name] = sum / static_cast<double>(state.iterations()) / 44.1;
    state.counters["worst_error_per_period"] = worst / period;
    state.counters["period_ms"] = period / 44.1;
}

template <Run run>
void BM_Gap(benchmark::State& state)
{
    TrackChange<run>(state, false, "gap_ms",
                     [](const Envelope& e, int) { return static_cast<double>(e.firstB - e.lastA - 1); });
}

template <Run run>
void BM_CrossFade(benchmark::State& state)
{
    TrackChange<run>(state, true, "overlap_ms", [](const Envelope& e, int) { return static_cast<double>(e.overlap); });
}

// Two halves of one 440 Hz sine, cut at frame 132,301 of 264,600.
constexpr int kSineCut = 132301, kSineFrames = 264600;
enum class Format { Wav, Flac, LameMp3, Opus };

double sineAt(int frame) { return 0.5 * std::sin(2 * std::numbers::pi * 440 * frame / 44100.0); }

// A 16-bit stereo WAV of frames [from, to) of the sine.
std::string sineWav(const std::string& name, int from, int to)
{
    return wavFile(name, static_cast<uint32_t>(to - from),
                   [&](uint32_t i, int) { return sineAt(from + static_cast<int>(i)); });
}

// The half in the format; empty when the encoder failed.
std::string sineHalf(Format format, bool second)
{
    const std::string stem = second ? "second" : "first";
    const std::string wav = sineWav(stem + ".wav", second ? kSineCut : 0, second ? kSineFrames : kSineCut);
    if (format == Format::Wav)
        return wav;
    const char* const extension[] = {".wav", ".flac", ".mp3", ".opus"};
    const std::string out = tempFile(stem + extension[static_cast<int>(format)]).string();
    const std::string ffmpeg = "ffmpeg -nostdin -y -hide_banner -loglevel error -i '" + wav + "' ";
    const std::string command = format == Format::LameMp3 ? "lame --quiet -b 192 '" + wav + "' '" + out + "'"
                                : format == Format::Flac  ? ffmpeg + "-c:a flac '" + out + "'"
                                                          : ffmpeg + "-c:a libopus '" + out + "'";
    return std::system(command.c_str()) == 0 ? out : std::string();
}

// The left side of a stereo capture.
std::vector<float> leftSide(const std::vector<float>& stereo)
{
    std::vector<float> left(stereo.size() / 2);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = stereo[2 * i];
    return left;
}

// Where in out the span of want starting at wantAt matches best, searched
// from around (both within out); its mean squared error in error.
int64_t bestMatch(const std::vector<float>& out, int64_t around, int64_t reach, const std::vector<float>& want,
                  int64_t wantAt, double& error)
{
    constexpr int64_t kSpan = 2048;
    int64_t best = -1;
    error = 1e30;
    for (int64_t at = std::max<int64_t>(0, around - reach); at <= around + reach; ++at) {
        if (at + kSpan > static_cast<int64_t>(out.size()) || wantAt + kSpan > static_cast<int64_t>(want.size()))
            break;
        double e = 0;
        for (int64_t i = 0; i < kSpan && e < error * kSpan; ++i) {
            const double d = out[static_cast<size_t>(at + i)] - want[static_cast<size_t>(wantAt + i)];
            e += d * d;
        }
        if (e / kSpan < error) {
            error = e / kSpan;
            best = at;
        }
    }
    return best;
}

struct Join {
    int64_t inserted = 0; // frames the halves' sound is longer than the whole's
    double stepVsElsewhere = 0; // largest step at the join / largest step elsewhere
    double stepVsWanted = 0; // largest step at the join / the wanted whole's there
    double error = 0; // root mean square against the wanted whole after the join
};

// The first and last frames louder than -60 dB.
std::pair<int64_t, int64_t> soundSpan(const std::vector<float>& v)
{
    int64_t first = 0, last = static_cast<int64_t>(v.size()) - 1;
    while (first <= last && std::fabs(v[static_cast<size_t>(first)]) < 1e-3)
        ++first;
    while (last >= first && std::fabs(v[static_cast<size_t>(last)]) < 1e-3)
        --last;
    return {first, last};
}

double largestStep(const std::vector<float>& v, int64_t from, int64_t to)
{
    double step = 0;
    for (int64_t i = std::max<int64_t>(from, 0); i + 1 < std::min<int64_t>(to, static_cast<int64_t>(v.size())); ++i)
        step = std::max<double>(step, std::fabs(v[static_cast<size_t>(i + 1)] - v[static_cast<size_t>(i)]));
    return step;
}

// Where the span of want at wantAt lies in out, looked for within reach of
// around, and its mean squared error. The 440 Hz sine nearly repeats every
// 100.23 frames, so a stretch that matches only fairly well (a lossy file
// through a sound server) matches about as well whole periods away: a place
// more than half a period from around is taken only where it matches ten
// times better than the best one near around.
int64_t placeOf(const std::vector<float>& out, int64_t around, int64_t reach, const std::vector<float>& want,
                int64_t wantAt, double& error)
{
    constexpr int64_t kNear = 50;
    double farError = 0;
    const int64_t near = bestMatch(out, around, kNear, want, wantAt, error);
    const int64_t far = bestMatch(out, around, reach, want, wantAt, farError);
    if (near >= 0 && farError * 10 >= error)
        return near;
    error = farError;
    return far;
}

// The halves' join in out against want, the whole as it should sound. The
// sine repeats every 2205 frames, so each half is looked for within half of
// that around where the sound's first frame puts it; when one is not there
// (a gap of more), the lengths of the two sounds tell the frames inserted.
// Each half is placed by its middle: its first frames and those at the join
// may differ from the whole's by a few frames or a codec's edge.
Join measureJoin(const std::vector<float>& out, const std::vector<float>& want, int64_t cut)
{
    constexpr int64_t kReach = 1100;
    const auto [outFirst, outLast] = soundSpan(out);
    const auto [wantFirst, wantLast] = soundSpan(want);
    const int64_t firstMiddle = cut / 2, secondMiddle = (cut + wantLast) / 2;
    Join j;
    double error = 0, secondError = 0;
    const int64_t start =
        placeOf(out, outFirst - wantFirst + firstMiddle, kReach, want, firstMiddle, error) - firstMiddle;
    const int64_t second =
        placeOf(out, start + secondMiddle, kReach, want, secondMiddle, secondError) - (secondMiddle - cut);
    if (start + firstMiddle < 0 || second + secondMiddle - cut < 0 || std::sqrt(std::max(error, secondError)) > 0.01)
        return {(outLast - outFirst) - (wantLast - wantFirst), 0, 0, std::sqrt(std::max(error, secondError))};
    bestMatch(out, second, 0, want, cut, error);
    j.error = std::sqrt(error);
    j.inserted = second - start - cut;
    const double atJoin = largestStep(out, start + cut - 8, second + 8);
    j.stepVsElsewhere = atJoin / largestStep(out, start + 1000, start + cut - 1000);
    j.stepVsWanted = atJoin / largestStep(want, cut - 8, cut + 8);
    return j;
}

// What the halves should sound like together: the sine, or the lossy files
// each decoded to its end by the audio library on the offline clock (an
// Opus file at 48 kHz, resampled: up to its last sound).
std::vector<float> wantedWhole(Format format, const std::string& a, const std::string& b, int64_t& cut)
{
    std::vector<float> whole;
    if (format == Format::Wav || format == Format::Flac) {
        for (int i = 0; i < kSineFrames; ++i)
            whole.push_back(static_cast<float>(std::lrint(sineAt(i) * 32767) / 32768.0));
        cut = kSineCut;
        return whole;
    }
    BASS_Init(0, 44100, 0, nullptr, nullptr);
    for (const std::string& file : {a, b}) {
        const std::u16string name = Utf8ToUtf16(file);
        const HSTREAM s = (format == Format::Opus ? BASS_FFMPEG_StreamCreateFile
                                                  : BASS_StreamCreateFile)(false, name.c_str(), 0, 0, bass::kUnicode);
        BassChannelInfo info;
        BASS_ChannelGetInfo(s, &info);
        const auto frames = static_cast<int>(BASS_ChannelGetLength(s, bass::kPosByte) / 4 * 44100 / info.freq);
        BASS_ChannelPlay(s, false);
        auto part = leftSide(audio::offlineRender(frames + 100));
        while (!part.empty() && part.back() == 0)
            part.pop_back();
        whole.insert(whole.end(), part.begin(), part.end());
        if (file == a)
            cut = static_cast<int64_t>(whole.size());
        BASS_StreamFree(s);
    }
    BASS_Free();
    return whole;
}

void BM_SineJoin(benchmark::State& state)
{
    const auto format = static_cast<Format>(state.range(0));
    const auto clock = static_cast<Clock>(state.range(1));
    const std::string a = sineHalf(format, false), b = sineHalf(format, true);
    if (a.empty() || b.empty()) {
        state.SkipWithError("the encoder failed (ffmpeg, lame: scripts/packages/bench)");
        return;
    }
    int64_t cut = 0;
    const std::vector<float> want = wantedWhole(format, a, b, cut);
    Join worst;
    for (auto _ : state) {
        Setup setup(clock);
        Config->Fader.Enabled = false;
        Playlist->Clear();
        PlaylistAdd(u"a", Utf8ToUtf16(a), "", false, "00");
        PlaylistAdd(u"b", Utf8ToUtf16(b), "", false, "00");
        LoopView view;
        std::vector<float> pulled;
        {
            TKSystem system;
            system.SetTimerHost(&view);
            system.VolumeBar() = {10000, 10000};
            system.Play(0);
            pulled = runOutput(clock, kSineFrames * 10 / 441 + 700, EventLoop(system, view, clock));
            system.Stop(true);
        }
        const Join j = measureJoin(leftSide(setup.finish(std::move(pulled))), want, cut);
        if (std::abs(j.inserted) >= std::abs(worst.inserted))
            worst.inserted = j.inserted;
        worst.stepVsElsewhere = std::max(worst.stepVsElsewhere, j.stepVsElsewhere);
        worst.stepVsWanted = std::max(worst.stepVsWanted, j.stepVsWanted);
        worst.error = std::max(worst.error, j.error);
    }
    state.counters["inserted_frames"] = static_cast<double>(worst.inserted);
    state.counters["join_step_vs_elsewhere"] = worst.stepVsElsewhere;
    state.counters["join_step_vs_wanted"] = worst.stepVsWanted;
    state.counters["rms_after_join"] = worst.error;
}

// Arguments: the format (0 WAV, 1 FLAC, 2 MP3 by LAME, 3 Opus), then the
// clock (0 offline, 1 disk driver, 2 sound server).
BENCHMARK(BM_SineJoin)
    ->Name("SineJoin")
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// Arguments: the clock (0 offline, 1 disk driver, 2 sound server), then the fade time.
BENCHMARK(BM_Gap<playSystemRun>)
    ->Name("Gap/PlaySystem")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gap<referenceRun>)
    ->Name("Gap/Reference")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossFade<playSystemRun>)
    ->Name("CrossFade/PlaySystem")
    ->Args({0, 200})
    ->Args({1, 200})
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Args({2, 200})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossFade<referenceRun>)
    ->Name("CrossFade/Reference")
    ->Args({0, 200})
    ->Args({1, 200})
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Args({2, 200})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
