// What the player keeps in memory: libraries it has no use for stay out.
#include <fstream>
#include <string>

#include "journey.h"
#include "media_fixtures.h"

namespace ktest {
namespace {

// The mapped files of the process whose paths contain one of the parts, one a line.
std::string Mapped(pid_t pid, std::initializer_list<const char*> parts)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string found, line;
    while (std::getline(maps, line)) {
        const size_t path = line.find('/');
        if (path == std::string::npos)
            continue;
        const std::string file = line.substr(path) + "\n";
        for (const char* part : parts)
            if (file.find(part) != std::string::npos && found.find(file) == std::string::npos)
                found += file;
    }
    return found;
}

class MemoryJourney : public Journey {};

// FFmpeg and the 130 libraries it brings (20 MB resident) load once there is
// something to play, before it is played; not while the playlist is empty.
TEST_F(MemoryJourney, FFmpegLoadsWithTheFirstEntryOfThePlaylist)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(X().WaitForWindow(kPlaylistTitle));
    // A hand-over of nothing: the message loop has run a while.
    ASSERT_EQ(StartAgain({}), 0);
    EXPECT_EQ(Mapped(Pid(), {"/libavutil.so"}), "");
    ASSERT_EQ(StartAgain({"/add", MakeTracks({"Entry"}, 1).front().string()}), 0);
    EXPECT_TRUE(WaitUntil([&] { return !Mapped(Pid(), {"/libavcodec.so"}).empty(); })) << "loaded for the entry";
    EXPECT_EQ(Terminate(), 0);
}

// A video on a display whose OpenGL is a software rasteriser (Xvfb's): the
// picture goes through swscale, and the rasteriser never enters the player,
// where it would stay for good (Mesa's llvmpipe maps LLVM, some 50 MB, and
// starts a thread per core).
TEST_F(MemoryJourney, APlayingVideoLeavesTheSoftwareRasteriserOutOfThePlayer)
{
    ASSERT_TRUE(Start({media::TimedClip("software.mp4", 20, 320, 240, 25).string()}));
    const std::optional<TXWindowInfo> video = X().WaitForWindow("Video");
    ASSERT_TRUE(video);
    ASSERT_TRUE(WaitForLog("TKSystem.Play - Leave"));
    const TXRect area = X().Geometry(video->Id);
    EXPECT_TRUE(WaitUntil([&] { return X().Pixel(area.X + area.Width / 2, area.Y + area.Height / 2) != 0; }))
        << "the picture shows";
    Shot("playing");
    EXPECT_EQ(Mapped(Pid(), {"_dri.so", "libLLVM", "libgallium"}), "");
    EXPECT_EQ(Terminate(), 0);
}

} // namespace
} // namespace ktest
