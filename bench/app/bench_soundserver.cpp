// What the built program costs the sound server: the program runs on a
// private X server against a private PulseAudio server with a null sink, and
// the CPU time of both is read from the kernel while the program is idle
// (nothing played since its start), plays a FLAC file and plays a 720p H.264
// video; then the time from a file handed over (which replaces the list) to
// its first sound at the sink, from a Play of the current entry after a Stop
// to its first sound, and from a volume step, a time jump, a Play while a file plays,
// a pause, a resume after half a second and after two seconds of pause,
// and mute to their change at the sink. When KOLVARIN_BENCH_BEFORE names another build of the program,
// it runs in the same way against the same server and each figure of ours is
// also given as a ratio to it ("before" figures on the same machine in the
// same run). Where mpv is installed, the FLAC's cost is also measured for it
// (audio only, its own output buffer) and ours given as a ratio to it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include "ipc/instancelock.h"
#include "ipc/pipe.h"
#include "processes.h"
#include "soundserver.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kIdleSeconds = 10;
constexpr int kFlacSeconds = 20;
constexpr int kVideoSeconds = 15;
constexpr int kFirstSoundRuns = 5;
// Long enough for a program that lets its output go while idle to have done so.
constexpr auto kIdleSettle = 4s;

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// The CPU time of every thread of a process, in seconds, from the scheduler's
// own nanosecond account.
double CpuSeconds(pid_t pid)
{
    double total = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (in >> ns)
            total += static_cast<double>(ns) / 1e9;
    }
    return total;
}

struct Cost {
    double program = 0; // percent of one core
    double server = 0;
};

Cost Measure(pid_t program, pid_t server, int seconds)
{
    const double p0 = CpuSeconds(program), s0 = CpuSeconds(server);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    return {(CpuSeconds(program) - p0) / wall * 100, (CpuSeconds(server) - s0) / wall * 100};
}

// Records the sink's monitor and tells when the first sound after silence
// came: the time the sample reached the sink, as near as the recorder's
// 5 ms fragments tell. The null sink's silence is exact zeros, so any other
// sample is sound: a start that fades in from nothing (the player's fader)
// crosses a louder threshold only tens of milliseconds after it began.
class FirstSound {
public:
    explicit FirstSound(const std::vector<std::string>& env)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::vector<std::string> all = kbench::InheritedEnv(env);
        std::vector<char*> envp;
        for (auto& e : all)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const char* argv[] = {"/usr/bin/parec", "-d",           "bench.monitor",    "--raw", "--format=s16le",
                              "--channels=2",   "--rate=44100", "--latency-msec=5", nullptr};
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), envp.data()) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        fd_ = fds[0];
        reader_ = std::thread([this] { Read(); });
    }
    ~FirstSound()
    {
        stop_ = true;
        kbench::Stop(pid_);
        if (reader_.joinable())
            reader_.join();
        if (fd_ >= 0)
            close(fd_);
    }
    // Waits until the recorder has delivered silence for a while.
    bool WaitForSilence(std::chrono::milliseconds quiet)
    {
        const auto end = Clock::now() + 10s;
        while (Clock::now() < end) {
            if (silentSince_.load() != Clock::time_point{} && Clock::now() - silentSince_.load() >= quiet)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    // The first 10 ms block after `after` whose level leaves the level of
    // the 100 ms before it (by more than four times their own spread, and a
    // ten-thousandth), waiting up to 3 s: when a change the program made,
    // even the first step of a slide, reached the sink.
    std::optional<Clock::time_point> WaitForChange(Clock::time_point after)
    {
        const auto end = Clock::now() + 3s;
        while (Clock::now() < end) {
            {
                std::lock_guard lock(levelsMutex_);
                double low = 1e30, high = 0;
                for (const Level& l : levels_)
                    if (l.at < after && l.at >= after - 100ms) {
                        low = std::min(low, l.rms);
                        high = std::max(high, l.rms);
                    }
                const double before = (low + high) / 2, margin = std::max(4 * (high - low), before / 10000);
                if (high > 0)
                    for (const Level& l : levels_)
                        if (l.at >= after && std::abs(l.rms - before) > margin)
                            return l.at;
            }
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }
    // The first sound after `after`, waiting up to 5 s.
    std::optional<Clock::time_point> WaitForSound(Clock::time_point after)
    {
        const auto end = Clock::now() + 5s;
        while (Clock::now() < end) {
            const auto at = soundAt_.load();
            if (at != Clock::time_point{} && at >= after)
                return at;
            std::this_thread::sleep_for(1ms);
        }
        return std::nullopt;
    }

private:
    void Read()
    {
        std::vector<int16_t> buffer(4096);
        bool silent = false;
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = read(fd_, buffer.data(), buffer.size() * sizeof(int16_t));
            if (n <= 0)
                return;
            const auto now = Clock::now();
            const size_t samples = static_cast<size_t>(n) / sizeof(int16_t);
            AddLevels(buffer.data(), samples, now);
            size_t first = samples;
            for (size_t i = 0; i < samples; ++i)
                if (buffer[i] != 0) {
                    first = i;
                    break;
                }
            if (first == samples) {
                if (!silent)
                    silentSince_ = now;
                silent = true;
                continue;
            }
            if (silent) {
                const auto behind = std::chrono::microseconds((samples - first) / 2 * 1000000 / 44100);
                soundAt_ = now - behind;
            }
            silent = false;
            silentSince_ = Clock::time_point{};
        }
    }

    // The left side in blocks of 441 frames (ten periods of the 1 kHz tone,
    // so a steady tone has a steady level), each stamped with when its last
    // frame arrived.
    void AddLevels(const int16_t* stereo, size_t samples, Clock::time_point now)
    {
        std::lock_guard lock(levelsMutex_);
        for (size_t i = 0; i + 1 < samples; i += 2) {
            block_ += static_cast<double>(stereo[i]) * stereo[i];
            if (++blockFrames_ < 441)
                continue;
            const auto behind = std::chrono::microseconds((samples - i) / 2 * 1000000 / 44100);
            levels_.push_back({now - behind, std::sqrt(block_ / 441)});
            if (levels_.size() > 3000)
                levels_.pop_front();
            block_ = 0;
            blockFrames_ = 0;
        }
    }

    struct Level {
        Clock::time_point at;
        double rms;
    };
    // Guards the levels; taken alone.
    std::mutex levelsMutex_;
    std::deque<Level> levels_;
    double block_ = 0;
    int blockFrames_ = 0;
    pid_t pid_ = 0;
    int fd_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<Clock::time_point> silentSince_{};
    std::atomic<Clock::time_point> soundAt_{};
};

struct Media {
    fs::path flac, shortFlac, video;
    // A 1 kHz tone at a steady level, and one whose level steps every 5 s.
    fs::path steady, steps;
};

std::optional<Media> MakeMedia(const fs::path& dir)
{
    Media m{dir / "music.flac", dir / "short.flac", dir / "video.mp4", dir / "steady.flac", dir / "steps.flac"};
    const std::string ff = "ffmpeg -nostdin -y -hide_banner -loglevel error ";
    const std::string tone = "-f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=";
    if (!Run(ff + tone + std::to_string(kFlacSeconds + 20) + "' -ac 2 -c:a flac '" + m.flac.string() + "'") ||
        !Run(ff + tone + "1' -ac 2 -c:a flac '" + m.shortFlac.string() + "'") ||
        !Run(ff + "-f lavfi -i 'testsrc2=size=1280x720:rate=30:duration=" + std::to_string(kVideoSeconds + 20) + "' " +
             tone + std::to_string(kVideoSeconds + 20) +
             "' -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 '" + m.video.string() + "'") ||
        !Run(ff + "-f lavfi -i 'sine=frequency=1000:sample_rate=44100:duration=60' -af volume=2 -ac 2 -c:a flac '" +
             m.steady.string() + "'") ||
        !Run(ff + "-f lavfi -i 'sine=frequency=1000:sample_rate=44100:duration=60' " +
             "-af \"volume='if(lt(mod(t,10),5),0.8,1.6)':eval=frame\" -ac 2 -c:a flac '" + m.steps.string() + "'"))
        return std::nullopt;
    return m;
}

struct Figures {
    Cost idle, flac, video;
    // A file handed over to the running program, and a Play of the current
    // entry after a Stop, each with the output let go meanwhile: to the
    // first sound at the sink (medians).
    double handOverSoundMs = 0, playAfterStopMs = 0;
    // From the command to the change at the sink (medians): a volume step,
    // a time jump, a Play while another file plays, a pause, a resume after
    // a short and after a long pause (the output is let go after a second
    // of pause), mute.
    double volumeHeardMs = 0, seekHeardMs = 0, playRunningHeardMs = 0, pauseHeardMs = 0, muteHeardMs = 0;
    double shortResumeHeardMs = 0, longResumeHeardMs = 0;
    std::string problem;
};

// Pause, mute, Stop and a Play of the current entry have no command on the
// pipe: the program's global hot keys take them from the X server's
// keyboard, whatever has the focus.
constexpr KeySym kPauseKey = XK_F5, kMuteKey = XK_F6, kStopKey = XK_F7, kPlayKey = XK_F8;

// hotkeys.kkeys in the program's user folder: F5 pauses (action 4), F6
// mutes (17), F7 stops (3), F8 plays (5), all global. A count, then Key
// (16 bits), Shift, Action, Global and a reserved byte, little-endian.
void WriteHotKeys(const fs::path& home)
{
    const unsigned char bytes[] = {4, 0, 0,    0, 0x74, 0, 0, 4, 1,    0, 0x75, 0, 0, 17,
                                   1, 0, 0x76, 0, 0,    3, 1, 0, 0x77, 0, 0,    5, 1, 0};
    std::ofstream(home / "hotkeys.kkeys", std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A keyboard on the X server.
class Keyboard {
public:
    explicit Keyboard(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
    ~Keyboard()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;
    bool Press(KeySym key)
    {
        if (!display_)
            return false;
        const KeyCode code = XKeysymToKeycode(display_, key);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XSync(display_, False);
        return true;
    }

private:
    Display* display_;
};

constexpr int kResponseRuns = 5;

// From a start sent once the sink has been silent long enough for the
// program to have let its output go, to its first sound at the sink: the
// median of the runs. start sends it (false: not taken); stop ends what it
// started, or leaves it to end by itself.
template <typename Start, typename End>
double SoundAfterSilence(Figures& f, const kbench::SoundServer& sound, const Start& start, const End& stop)
{
    FirstSound recorder(sound.Env());
    std::vector<double> times;
    for (int run = 0; run < kFirstSoundRuns && f.problem.empty(); ++run) {
        if (!recorder.WaitForSilence(500ms)) {
            f.problem = "the sink never fell silent";
            break;
        }
        std::this_thread::sleep_for(kIdleSettle);
        const auto sent = Clock::now();
        if (!start()) {
            f.problem = "the program took no start";
            break;
        }
        const auto heard = recorder.WaitForSound(sent);
        if (!heard) {
            f.problem = "no sound reached the sink";
            break;
        }
        times.push_back(std::chrono::duration<double, std::milli>(*heard - sent).count());
        stop();
    }
    return kbench::Median(times);
}

// How long after a command its change is heard, while a tone plays: a
// volume step and a Play of another file on the steady tone, a time jump of
// 5 s on the tone whose level steps every 5 s (sent well inside a step), then
// a pause, its resume after 0.5 s and after 2 s, and mute (and its undoing)
// by the hot keys.
template <typename Command>
void MeasureResponses(Figures& f, const Media& media, const kbench::SoundServer& sound, const Command& command,
                      Keyboard& keys)
{
    FirstSound recorder(sound.Env());
    const auto heardAfter = [&](const std::string& args, std::vector<double>& times) {
        const auto sent = Clock::now();
        if (!command(args)) {
            f.problem = "the program took no command " + args;
            return;
        }
        if (const auto heard = recorder.WaitForChange(sent))
            times.push_back(std::chrono::duration<double, std::milli>(*heard - sent).count());
    };
    // A resume is the first sound after the pause's silence.
    const auto keyHeard = [&](KeySym key, std::vector<double>& times, bool resume = false) {
        const auto sent = Clock::now();
        if (!keys.Press(key)) {
            f.problem = "no keyboard on the X server";
            return;
        }
        if (const auto heard = resume ? recorder.WaitForSound(sent) : recorder.WaitForChange(sent))
            times.push_back(std::chrono::duration<double, std::milli>(*heard - sent).count());
    };
    std::vector<double> volume, seek, playRunning, pause, shortResume, longResume, mute;
    for (int run = 0; run < kResponseRuns && f.problem.empty(); ++run) {
        command("/play " + media.steady.string());
        std::this_thread::sleep_for(2s);
        heardAfter(run % 2 ? "/vup" : "/vdown", volume);
        std::this_thread::sleep_for(1s);
        heardAfter("/play " + media.steps.string(), playRunning);
        // The steps tone from its start: a time jump 1.5 s into a step.
        std::this_thread::sleep_for(1500ms);
        heardAfter("/tjforward", seek);
        std::this_thread::sleep_for(1s);
        keyHeard(kPauseKey, pause);
        std::this_thread::sleep_for(500ms);
        keyHeard(kPauseKey, shortResume, true);
        std::this_thread::sleep_for(1s);
        keys.Press(kPauseKey);
        std::this_thread::sleep_for(2s);
        keyHeard(kPauseKey, longResume, true);
        std::this_thread::sleep_for(1s);
        keyHeard(kMuteKey, mute);
        std::this_thread::sleep_for(1s);
        keys.Press(kMuteKey);
        std::this_thread::sleep_for(1s);
    }
    f.pauseHeardMs = kbench::Median(pause);
    f.shortResumeHeardMs = kbench::Median(shortResume);
    f.longResumeHeardMs = kbench::Median(longResume);
    f.muteHeardMs = kbench::Median(mute);
    f.volumeHeardMs = kbench::Median(volume);
    f.seekHeardMs = kbench::Median(seek);
    f.playRunningHeardMs = kbench::Median(playRunning);
}

// One program from its start to its end against the server.
Figures RunProgram(const std::string& exe, const Media& media, const kbench::SoundServer& sound, const kbench::Xvfb& x,
                   const fs::path& home)
{
    Figures f;
    fs::create_directories(home);
    WriteHotKeys(home);
    const std::string traceSocket = (home / "trace.socket").string();
    const int fd = kbench::TraceSocket(traceSocket);
    std::vector<std::string> env = sound.Env();
    // The session folder is the user folder's own, so the channel is known here.
    fs::permissions(home, fs::perms::owner_all);
    env.insert(env.end(), {"KOLVARIN_HOME=" + home.string(), "HOME=" + home.string(), "DISPLAY=" + x.Display(),
                           "QT_QPA_PLATFORM=xcb", "SDL_AUDIODRIVER=pulseaudio", "XDG_RUNTIME_DIR=" + home.string()});
    const std::string channel = kolvarin::ipc::InstanceChannelName(home.string() + "/", home.c_str()) + ".pipe";
    const pid_t pid = kbench::Spawn({exe}, kbench::InheritedEnv(env), home / "output.log");
    const bool started = kbench::WaitForTrace(fd, u"Project - Run application...", 30s);
    // Nobody listens from now on: the program's trace lines cost it nothing more.
    close(fd);
    fs::remove(traceSocket);
    if (!started) {
        f.problem = "the program never reached its message loop";
        kbench::Stop(pid);
        return f;
    }
    const auto command = [&](const std::string& args) {
        try {
            kolvarin::ipc::TKPipeClient(channel).SendString('"' + exe + "\" " + args, 1000);
            return true;
        } catch (const kolvarin::ipc::EPipeError&) {
            return false;
        }
    };
    const auto play = [&](const fs::path& file) { return command("/play " + file.string()); };
    std::this_thread::sleep_for(kIdleSettle);
    f.idle = Measure(pid, sound.Pid(), kIdleSeconds);

    Keyboard keys(x.Display());
    f.handOverSoundMs = SoundAfterSilence(
        f, sound, [&] { return play(media.shortFlac); }, [] {});
    // The one-second file has ended: a Stop leaves it the current entry.
    keys.Press(kStopKey);
    f.playAfterStopMs = SoundAfterSilence(
        f, sound, [&] { return keys.Press(kPlayKey); },
        [&] {
            std::this_thread::sleep_for(300ms);
            keys.Press(kStopKey);
        });
    if (f.problem.empty() && play(media.flac)) {
        std::this_thread::sleep_for(2s);
        f.flac = Measure(pid, sound.Pid(), kFlacSeconds);
    }
    if (f.problem.empty())
        MeasureResponses(f, media, sound, command, keys);
    if (f.problem.empty() && play(media.video)) {
        std::this_thread::sleep_for(3s);
        f.video = Measure(pid, sound.Pid(), kVideoSeconds);
    }
    kbench::Stop(pid);
    return f;
}

// A peer playing the same FLAC to the same server, as its users run it.
std::optional<Cost> PeerFlacCost(const Media& media, const kbench::SoundServer& sound)
{
    if (!fs::exists("/usr/bin/mpv"))
        return std::nullopt;
    const pid_t pid = kbench::Spawn({"/usr/bin/mpv", "--no-config", "--no-video", "--ao=pulse", media.flac.string()},
                                    kbench::InheritedEnv(sound.Env()));
    if (pid <= 0)
        return std::nullopt;
    std::this_thread::sleep_for(2s);
    const Cost cost = Measure(pid, sound.Pid(), kFlacSeconds);
    kbench::Stop(pid);
    return cost;
}

void Report(benchmark::State& state, const std::string& prefix, const Figures& f)
{
    state.counters[prefix + "idle_program_pct"] = f.idle.program;
    state.counters[prefix + "idle_server_pct"] = f.idle.server;
    state.counters[prefix + "idle_together_pct"] = f.idle.program + f.idle.server;
    state.counters[prefix + "flac_program_pct"] = f.flac.program;
    state.counters[prefix + "flac_server_pct"] = f.flac.server;
    state.counters[prefix + "flac_together_pct"] = f.flac.program + f.flac.server;
    state.counters[prefix + "video_program_pct"] = f.video.program;
    state.counters[prefix + "video_server_pct"] = f.video.server;
    state.counters[prefix + "handover_sound_ms"] = f.handOverSoundMs;
    state.counters[prefix + "play_after_stop_ms"] = f.playAfterStopMs;
    state.counters[prefix + "volume_heard_ms"] = f.volumeHeardMs;
    state.counters[prefix + "seek_heard_ms"] = f.seekHeardMs;
    state.counters[prefix + "play_running_heard_ms"] = f.playRunningHeardMs;
    state.counters[prefix + "pause_heard_ms"] = f.pauseHeardMs;
    state.counters[prefix + "short_resume_heard_ms"] = f.shortResumeHeardMs;
    state.counters[prefix + "long_resume_heard_ms"] = f.longResumeHeardMs;
    state.counters[prefix + "mute_heard_ms"] = f.muteHeardMs;
}

void BM_SoundServerCost(benchmark::State& state)
{
    for (const char* tool : {"/usr/bin/pulseaudio", "/usr/bin/parec", "/usr/bin/Xvfb"})
        if (!fs::exists(tool)) {
            state.SkipWithError((std::string(tool) + " is missing (scripts/packages/bench)").c_str());
            return;
        }
    std::string pattern = (fs::temp_directory_path() / "kolvarin-bench-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    const auto media = MakeMedia(dir);
    Figures ours, before;
    std::optional<Cost> mpv;
    const char* beforeExe = std::getenv("KOLVARIN_BENCH_BEFORE");
    for (auto _ : state) {
        if (!media) {
            state.SkipWithError("ffmpeg could not make the media");
            break;
        }
        const kbench::SoundServer sound(dir / "pulse");
        const kbench::Xvfb x("1280x800x24");
        if (!sound.Ready() || x.Display().empty()) {
            state.SkipWithError("the sound server or the X server did not start");
            break;
        }
        if (beforeExe && *beforeExe)
            before = RunProgram(beforeExe, *media, sound, x, dir / "before");
        ours = RunProgram(KOLVARIN_EXE, *media, sound, x, dir / "ours");
        mpv = PeerFlacCost(*media, sound);
    }
    fs::remove_all(dir);
    if (!ours.problem.empty()) {
        state.SkipWithError(ours.problem.c_str());
        return;
    }
    Report(state, "", ours);
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    if (mpv) {
        state.counters["mpv_flac_together_pct"] = mpv->program + mpv->server;
        state.counters["flac_together_vs_mpv"] =
            ratio(ours.flac.program + ours.flac.server, mpv->program + mpv->server);
    }
    if (beforeExe && *beforeExe && !before.problem.empty())
        state.SetLabel("before: " + before.problem);
    if (beforeExe && *beforeExe && before.problem.empty()) {
        Report(state, "before_", before);
        state.counters["idle_together_vs_before"] =
            ratio(ours.idle.program + ours.idle.server, before.idle.program + before.idle.server);
        state.counters["flac_together_vs_before"] =
            ratio(ours.flac.program + ours.flac.server, before.flac.program + before.flac.server);
        state.counters["video_server_vs_before"] = ratio(ours.video.server, before.video.server);
        state.counters["handover_sound_vs_before"] = ratio(ours.handOverSoundMs, before.handOverSoundMs);
        state.counters["play_after_stop_vs_before"] = ratio(ours.playAfterStopMs, before.playAfterStopMs);
        state.counters["volume_heard_vs_before"] = ratio(ours.volumeHeardMs, before.volumeHeardMs);
        state.counters["seek_heard_vs_before"] = ratio(ours.seekHeardMs, before.seekHeardMs);
        state.counters["play_running_heard_vs_before"] = ratio(ours.playRunningHeardMs, before.playRunningHeardMs);
        state.counters["pause_heard_vs_before"] = ratio(ours.pauseHeardMs, before.pauseHeardMs);
        state.counters["short_resume_heard_vs_before"] = ratio(ours.shortResumeHeardMs, before.shortResumeHeardMs);
        state.counters["long_resume_heard_vs_before"] = ratio(ours.longResumeHeardMs, before.longResumeHeardMs);
        state.counters["mute_heard_vs_before"] = ratio(ours.muteHeardMs, before.muteHeardMs);
    }
}

BENCHMARK(BM_SoundServerCost)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
