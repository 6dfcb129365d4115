#pragma once

// A private PulseAudio server for the benchmarks that listen to what a
// program plays: one null sink at 44.1 kHz stereo whose monitor can be
// recorded, in a runtime folder of its own, for the object's life.

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "processes.h"

namespace kbench {

class SoundServer {
public:
    explicit SoundServer(const std::filesystem::path& dir) : dir_(dir)
    {
        std::filesystem::create_directories(dir_ / "runtime");
        socket_ = (dir_ / "runtime" / "native").string();
        pid_ = Spawn({"/usr/bin/pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                      "--log-target=stderr", "-L", "module-null-sink sink_name=bench rate=44100", "-L",
                      "module-native-protocol-unix auth-anonymous=1 socket=" + socket_},
                     InheritedEnv(Env()), dir_ / "pulseaudio.log");
        for (int i = 0; i < 100 && !std::filesystem::exists(socket_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~SoundServer() { Stop(pid_); }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;
    bool Ready() const { return pid_ > 0 && std::filesystem::exists(socket_); }
    pid_t Pid() const { return pid_; }
    // What a client of this server needs in its environment.
    std::vector<std::string> Env() const
    {
        return {"PULSE_RUNTIME_PATH=" + (dir_ / "runtime").string(), "PULSE_SERVER=unix:" + socket_,
                "PULSE_COOKIE=" + (dir_ / "cookie").string()};
    }

private:
    std::filesystem::path dir_;
    std::string socket_;
    pid_t pid_ = 0;
};

} // namespace kbench
