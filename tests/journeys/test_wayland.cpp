// The player in a Wayland session, on a headless compositor (weston) beside
// the journey's X server: by default it runs through the X server, where
// its windows move, snap and dock as anywhere; asked for Wayland itself it
// starts there, shows its windows with their rounded corners and plays. A
// headless compositor has no input device, so no test presses on a window
// there to move it.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include "journey.h"
#include "skin/darkcolors.h"
#include "virtualdisplay.h"

namespace ktest {
namespace {

constexpr const char* kWeston = "/usr/bin/weston";
constexpr const char* kSocket = "kolvarin-journey";

class WaylandJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(::access(kWeston, X_OK), 0) << "weston is not installed";
        const std::string runtime = "XDG_RUNTIME_DIR=" + RuntimeDir().string();
        std::vector<std::string> env{runtime};
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // Drawn by pixman, so that its screen can be taken.
        compositor_ =
            SpawnQuietly({kWeston, "--backend=headless-backend.so", "--use-pixman", std::string("--socket=") + kSocket,
                          "--idle-time=0", "--debug", "--width=1280", "--height=800"},
                         envp.data());
        ASSERT_GT(compositor_, 0);
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(RuntimeDir() / kSocket); }))
            << "the compositor never opened its socket";
    }
    void TearDown() override
    {
        Journey::TearDown();
        if (compositor_ > 0) {
            ::kill(compositor_, SIGTERM);
            int status = 0;
            if (!WaitUntil([&] { return ::waitpid(compositor_, &status, WNOHANG) != 0; }, std::chrono::seconds(5))) {
                ::kill(compositor_, SIGKILL);
                ::waitpid(compositor_, &status, 0);
            }
        }
    }

    // The compositor's scene: its windows with their titles and places.
    std::string Scene() const
    {
        const std::string command = "XDG_RUNTIME_DIR='" + RuntimeDir().string() + "' WAYLAND_DISPLAY=" + kSocket +
                                    " timeout 5 weston-debug scene-graph 2>/dev/null";
        std::string text;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                text.append(buffer, n);
            ::pclose(pipe);
        }
        return text;
    }

    // The compositor's screen as it shows it; null when it could not be taken.
    QImage Screen() const
    {
        const std::filesystem::path folder = RuntimeDir() / "screens";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string command = "cd '" + folder.string() + "' && XDG_RUNTIME_DIR='" + RuntimeDir().string() +
                                    "' WAYLAND_DISPLAY=" + kSocket + " timeout 10 weston-screenshooter >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return {};
        for (const auto& file : std::filesystem::directory_iterator(folder))
            return QImage(QString::fromStdString(file.path().string()));
        return {};
    }

    // A Wayland session's variables, with the compositor's socket.
    static std::vector<std::string> WaylandSession(const std::string& platform)
    {
        return {"XDG_SESSION_TYPE=wayland", std::string("WAYLAND_DISPLAY=") + kSocket, "QT_QPA_PLATFORM=" + platform};
    }

    pid_t compositor_ = -1;
};

TEST_F(WaylandJourney, ASessionWithAnXServerRunsThePlayerThroughIt)
{
    // No platform named: the player's windows open on the X server.
    ASSERT_TRUE(Start(Arguments(MakeTracks({"Amber"}, 30)), WaylandSession("")));
    EXPECT_TRUE(WaitForLog("TKSystem.Play - Play stream ok"));
    EXPECT_EQ(Scene().find("top-level window 'Kolvarin - "), std::string::npos) << "nothing opens on the compositor";
    // There the program moves its own windows: a drag on the caption moves the main window.
    const TXRect before = X().Geometry(Main().Id);
    const kolvarin::TKSMain& skin = BuiltinSkin().Main;
    const int y = skin.CaptionBar.FormPos.Y + skin.CaptionBar.Size.Height / 2;
    const int x = skin.CaptionBar.FormPos.X + 20;
    X().Drag(Main().Id, x, y, x + 120, y + 90);
    EXPECT_TRUE(WaitUntil([&] {
        const TXRect after = X().Geometry(Main().Id);
        return after.X == before.X + 120 && after.Y == before.Y + 90;
    })) << "from "
        << before.X << "," << before.Y;
    EXPECT_EQ(Terminate(), 0);
}

TEST_F(WaylandJourney, AskedForWaylandThePlayerStartsShowsItsWindowsAndPlays)
{
    // The user's platform wins: no X server is given.
    std::vector<std::string> env = WaylandSession("wayland");
    env.push_back("DISPLAY=");
    ASSERT_TRUE(Launch(Arguments(MakeTracks({"Amber"}, 30)), env));
    EXPECT_TRUE(WaitForLog("TKSystem.Play - Play stream ok"));
    std::string scene;
    EXPECT_TRUE(WaitUntil([&] {
        scene = Scene();
        return scene.find("top-level window 'Kolvarin - ") != std::string::npos &&
               scene.find("top-level window 'Playlist") != std::string::npos;
    })) << scene;
    EXPECT_EQ(Terminate(), 0);
}

// Wayland has no window shapes: the skinned windows draw their corners
// transparent themselves, so no pixel of the skin's transparent colour
// (magenta) reaches the screen.
TEST_F(WaylandJourney, TheSkinnedWindowsCornersShowWhatLiesBehindThem)
{
    kolvarin::TKConfig config = StoredConfig();
    config.MainVis = config.PlaylistVis = config.MediaConVis = true;
    StoreConfig(config);
    std::vector<std::string> env = WaylandSession("wayland");
    env.push_back("DISPLAY=");
    ASSERT_TRUE(Launch({}, env));
    std::string scene;
    ASSERT_TRUE(WaitUntil([&] {
        scene = Scene();
        return scene.find("top-level window 'Kolvarin - ") != std::string::npos &&
               scene.find("top-level window 'Playlist") != std::string::npos &&
               scene.find("top-level window 'Media Controls") != std::string::npos;
    })) << scene;
    const kolvarin::gdi::Color key = BuiltinSkinPictures().TransparentColor;
    const QRgb magenta =
        qRgb(kolvarin::gdi::GetRValue(key), kolvarin::gdi::GetGValue(key), kolvarin::gdi::GetBValue(key));
    QImage screen;
    int keyed = 0, skin = 0;
    // The windows paint shortly after they map.
    WaitUntil(
        [&] {
            screen = Screen().convertToFormat(QImage::Format_RGB32);
            keyed = skin = 0;
            for (int y = 0; y < screen.height(); ++y)
                for (int x = 0; x < screen.width(); ++x) {
                    const QRgb pixel = screen.pixel(x, y) & 0xFFFFFF;
                    keyed += pixel == (magenta & 0xFFFFFF);
                    skin += pixel == kolvarin::dialogcolors::Body;
                }
            return skin > 10000 && keyed == 0;
        },
        std::chrono::seconds(10));
    ASSERT_FALSE(screen.isNull()) << "no screenshot";
    std::filesystem::create_directories(KOLVARIN_JOURNEY_SHOTS);
    screen.save(QString::fromStdString(std::string(KOLVARIN_JOURNEY_SHOTS) + "/WaylandJourney-corners.png"));
    EXPECT_GT(skin, 10000) << "the windows show";
    EXPECT_EQ(keyed, 0) << "pixels of the transparent colour on the screen";
    EXPECT_EQ(Terminate(), 0);
}

} // namespace
} // namespace ktest
