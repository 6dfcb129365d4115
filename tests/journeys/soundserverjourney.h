#pragma once

// The journeys on a private PulseAudio server: a null sink whose monitor is
// recorded, and what the server says of its streams.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "journey.h"
#include "virtualdisplay.h"

extern char** environ;

namespace ktest {

using namespace std::chrono_literals;

constexpr int kRate = 44100;
// Levels are taken over blocks of ten periods of the 1 kHz tone, so a steady
// tone has a steady level.
constexpr int kBlock = 441;

// What a recording of the sink's monitor holds so far: 16-bit stereo frames.
inline std::vector<std::int16_t> ReadRecording(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::int16_t> samples(bytes.size() / 4 * 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
    return samples;
}

inline std::int64_t RecordedFrames(const std::filesystem::path& file)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<std::int64_t>(size / 4);
}

// The left side's level of each block.
inline std::vector<double> BlockLevels(const std::vector<std::int16_t>& stereo)
{
    std::vector<double> levels;
    for (size_t first = 0; (first + kBlock) * 2 <= stereo.size(); first += kBlock) {
        double sum = 0;
        for (size_t i = first; i < first + kBlock; ++i)
            sum += static_cast<double>(stereo[i * 2]) * stereo[i * 2];
        levels.push_back(std::sqrt(sum / kBlock));
    }
    return levels;
}

// How long after the frame `sent` (what had been recorded when a command was
// given) the level left the level of the 100 ms before it, in ms to the end
// of the first block that shows it; nothing when it never did.
inline std::optional<double> HeardAfterMs(const std::vector<double>& levels, std::int64_t sent)
{
    const auto block = static_cast<size_t>(sent / kBlock);
    if (block < 11 || block >= levels.size())
        return std::nullopt;
    const auto [low, high] = std::minmax_element(levels.begin() + static_cast<std::ptrdiff_t>(block) - 10,
                                                 levels.begin() + static_cast<std::ptrdiff_t>(block));
    const double before = (*low + *high) / 2, margin = std::max(4 * (*high - *low), before / 250);
    for (size_t b = block; b < levels.size(); ++b)
        if (std::abs(levels[b] - before) > margin)
            return static_cast<double>((static_cast<std::int64_t>(b) + 1) * kBlock - sent) * 1000 / kRate;
    return std::nullopt;
}

class SoundServerJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        if (HasFatalFailure())
            return;
        if (!std::filesystem::exists("/usr/bin/pulseaudio") || !std::filesystem::exists("/usr/bin/pactl"))
            GTEST_SKIP() << "pulseaudio and pactl are needed (scripts/packages/journeys.txt)";
        const auto dir = Home().parent_path() / "pulse";
        std::filesystem::create_directories(dir);
        socket_ = (dir / "native").string();
        ASSERT_TRUE(StartServer()) << "see " << dir / "server.log";
    }
    void TearDown() override
    {
        Journey::TearDown();
        StopServer(SIGTERM);
    }

    // The server, on the same socket each time.
    bool StartServer()
    {
        const auto log = std::filesystem::path(socket_).parent_path() / "server.log";
        server_ = Spawn({"/usr/bin/pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                         "--log-target=stderr", "-L", "module-null-sink sink_name=journey rate=44100", "-L",
                         "module-native-protocol-unix auth-anonymous=1 socket=" + socket_},
                        environ, "/dev/null", log.string());
        return server_ > 0 && WaitUntil([&] { return std::filesystem::exists(socket_); });
    }
    // SIGKILL: as a crash, without a goodbye to the clients.
    void StopServer(int signal)
    {
        if (server_ <= 0)
            return;
        ::kill(server_, signal);
        ::waitpid(server_, nullptr, 0);
        server_ = 0;
        std::filesystem::remove(socket_);
    }

    // Records what the sink plays, in the background, for a minute at most.
    // The sink renders no more than the recorder's latency ahead of playing.
    pid_t Record(const std::filesystem::path& file, int latencyMs = 20) const
    {
        return Spawn({"/usr/bin/timeout", "60", "/usr/bin/parec", "--server=unix:" + socket_, "-d", "journey.monitor",
                      "--raw", "--format=s16le", "--channels=2", "--rate=44100",
                      "--latency-msec=" + std::to_string(latencyMs)},
                     environ, file.string(), "/dev/null");
    }

    // Ends a recording; its loudest sample, of 32768, or -1 when nothing
    // was recorded.
    static int LoudestSample(pid_t recorder, const std::filesystem::path& file)
    {
        if (recorder > 0) {
            ::kill(recorder, SIGTERM);
            ::waitpid(recorder, nullptr, 0);
        }
        std::ifstream in(file, std::ios::binary);
        int loudest = -1;
        std::int16_t sample = 0;
        while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
            loudest = std::max(loudest, std::abs(int{sample}));
        return loudest;
    }

    std::vector<std::string> SoundEnv() const { return {"SDL_AUDIODRIVER=pulseaudio", "PULSE_SERVER=unix:" + socket_}; }

    // The lines pactl prints for the arguments; nothing when the server cannot be asked.
    std::optional<std::vector<std::string>> Pactl(const std::string& arguments) const
    {
        const std::string command = "PULSE_SERVER=unix:" + socket_ + " pactl " + arguments + " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return std::nullopt;
        std::vector<std::string> lines;
        std::array<char, 512> line{};
        while (std::fgets(line.data(), line.size(), pipe))
            lines.emplace_back(line.data());
        if (::pclose(pipe) != 0)
            return std::nullopt;
        return lines;
    }

    // Gives a command and waits until the level at the sink has answered
    // it (up to 2 s); how long that took, by the recording's own clock.
    template <typename Command>
    std::optional<double> Heard(const std::filesystem::path& recording, Command command)
    {
        const std::int64_t sent = RecordedFrames(recording);
        command();
        std::optional<double> heard;
        WaitUntil([&] { return (heard = HeardAfterMs(BlockLevels(ReadRecording(recording)), sent)).has_value(); }, 2s);
        return heard;
    }

    // The streams the server plays now; -1 when it cannot be asked.
    int Streams() const
    {
        const auto lines = Pactl("list short sink-inputs");
        return lines ? static_cast<int>(lines->size()) : -1;
    }

    // The sample format and rate of the sinks or of the streams ("sinks",
    // "sink-inputs"), as "s16le 44100Hz", from the short list's words
    // "<format> <n>ch <rate>Hz". The channel count is left out: a mono
    // video's stream stays mono.
    std::vector<std::string> SampleFormats(const std::string& what) const
    {
        std::vector<std::string> formats;
        for (const std::string& line : Pactl("list short " + what).value_or(std::vector<std::string>{})) {
            std::istringstream in(line);
            const std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
            for (size_t i = 2; i < words.size(); ++i)
                if (words[i].ends_with("Hz") && words[i - 1].ends_with("ch")) {
                    formats.push_back(words[i - 2] + " " + words[i]);
                    break;
                }
        }
        return formats;
    }

    // The most streams seen over the time, asked every 100 ms.
    int MostStreams(std::chrono::milliseconds time) const
    {
        int most = 0;
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            most = std::max(most, Streams());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return most;
    }

private:
    std::string socket_;
    pid_t server_ = 0;
};

} // namespace ktest
