// The tags a desktop's media widget shows, read by a real client (playerctl)
// on a private session bus from the running program: sounds of every kind
// of tag, the audio library's and the video side's alike.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "journey.h"

namespace ktest {
namespace {

std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

class MprisTagsJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        std::istringstream lines(Run("dbus-daemon --session --fork --print-address=1 --print-pid=1"));
        std::string pid;
        std::getline(lines, address_);
        std::getline(lines, pid);
        busPid_ = std::atoi(pid.c_str());
        ASSERT_FALSE(address_.empty()) << "no session bus (Debian package dbus)";
    }
    void TearDown() override
    {
        Journey::TearDown();
        if (busPid_ > 0)
            ::kill(busPid_, SIGTERM);
    }
    std::string Ctl(const std::string& arguments)
    {
        return Run("DBUS_SESSION_BUS_ADDRESS='" + address_ + "' playerctl -p kolvarin " + arguments);
    }
    // A 30 s tone in the format ffmpeg's arguments give, with tags.
    std::filesystem::path Tagged(const std::string& name, const std::string& codec)
    {
        const auto file = Home().parent_path() / name;
        const std::string command = "ffmpeg -nostdin -y -hide_banner -loglevel error -f lavfi -i "
                                    "sine=frequency=330:sample_rate=48000:duration=30 " +
                                    codec +
                                    " -metadata title='Песня' -metadata artist='Группа' -metadata album='Альбом' "
                                    "-metadata track=4 '" +
                                    file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file;
    }

    std::string address_;
    pid_t busPid_ = -1;
};

TEST_F(MprisTagsJourney, EveryKindOfTagFillsTheDesktopsMetadata)
{
    const std::vector<std::filesystem::path> files = {
        Tagged("a.opus", "-c:a libopus"), Tagged("b.wma", "-c:a wmav2"), Tagged("c.wav", "-c:a pcm_s16le"),
        Tagged("d.mka", "-c:a flac"), Tagged("e.flac", "-c:a flac")};
    ASSERT_TRUE(Start(Arguments(files), {"DBUS_SESSION_BUS_ADDRESS=" + address_}));
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].filename().string());
        const std::string url = "file://" + files[i].string();
        const auto metadata = [&] {
            return Ctl("metadata --format '{{xesam:url}}|{{xesam:title}}|{{artist}}|{{album}}|{{xesam:trackNumber}}'");
        };
        EXPECT_TRUE(WaitUntil([&] { return metadata() == url + "|Песня|Группа|Альбом|4"; })) << metadata();
        Ctl("next");
    }
}

} // namespace
} // namespace ktest
