// A video on a display whose OpenGL is a software rasteriser (Xvfb's): the
// picture goes through swscale, and the rasteriser never enters the player,
// where it would stay for good (Mesa's llvmpipe maps LLVM, some 50 MB, and
// starts a thread per core).
#include <fstream>
#include <string>

#include "journey.h"
#include "media_fixtures.h"

namespace ktest {
namespace {

// The OpenGL drivers and their compiler mapped into the process.
std::string MappedRasterisers(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string found, line;
    while (std::getline(maps, line))
        for (const char* part : {"_dri.so", "libLLVM", "libgallium"})
            if (line.find(part) != std::string::npos && found.find(line.substr(line.find('/'))) == std::string::npos)
                found += line.substr(line.find('/')) + "\n";
    return found;
}

class VideoOutputJourney : public Journey {};

TEST_F(VideoOutputJourney, APlayingVideoLeavesTheSoftwareRasteriserOutOfThePlayer)
{
    ASSERT_TRUE(Start({media::TimedClip("software.mp4", 20, 320, 240, 25).string()}));
    const std::optional<TXWindowInfo> video = X().WaitForWindow("Video");
    ASSERT_TRUE(video);
    ASSERT_TRUE(WaitForLog("TKSystem.Play - Leave"));
    const TXRect area = X().Geometry(video->Id);
    EXPECT_TRUE(WaitUntil([&] { return X().Pixel(area.X + area.Width / 2, area.Y + area.Height / 2) != 0; }))
        << "the picture shows";
    Shot("playing");
    EXPECT_EQ(MappedRasterisers(Pid()), "");
    EXPECT_EQ(Terminate(), 0);
}

} // namespace
} // namespace ktest
