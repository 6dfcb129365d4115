// The desktop's media-player interface, driven by a real client (playerctl)
// on a private session bus, as a desktop's media widget or media keys would.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <QColor>
#include <QImage>

#include "journey.h"

namespace ktest {
namespace {

// Runs a shell command; its standard output, the last line break cut.
std::string Output(const std::string& command)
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

std::string Quote(const std::string& text) { return "'" + text + "'"; }

class MprisJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        // A bus of the journey's own; it forks, and says where it listens and its process.
        std::istringstream lines(Output("dbus-daemon --session --fork --print-address=1 --print-pid=1"));
        std::string pid;
        std::getline(lines, address_);
        std::getline(lines, pid);
        busPid_ = std::atoi(pid.c_str());
        ASSERT_FALSE(address_.empty()) << "no session bus (Debian package dbus)";
        ASSERT_GT(busPid_, 0);
    }
    void TearDown() override
    {
        if (followPid_ > 0)
            ::kill(followPid_, SIGTERM);
        Journey::TearDown();
        if (busPid_ > 0)
            ::kill(busPid_, SIGTERM);
    }

    std::string Bus() const { return "DBUS_SESSION_BUS_ADDRESS=" + Quote(address_) + " "; }
    // playerctl on the player; what it printed.
    std::string Ctl(const std::string& arguments) { return Output(Bus() + "playerctl -p kolvarin " + arguments); }
    // A method of the root interface, as a desktop calls it.
    void Call(const std::string& method)
    {
        Output(Bus() +
               "dbus-send --session --type=method_call --dest=org.mpris.MediaPlayer2.kolvarin "
               "/org/mpris/MediaPlayer2 org.mpris.MediaPlayer2." +
               method);
    }
    bool StatusIs(const std::string& status)
    {
        return WaitUntil([&] { return Ctl("status") == status; });
    }
    // playerctl following the titles, into a file.
    void FollowTitles(const std::filesystem::path& file)
    {
        const std::string pid = Output("sh -c " + Quote(Bus() +
                                                        "playerctl -p kolvarin --follow metadata --format "
                                                        "'\\''{{xesam:title}}'\\'' > " +
                                                        file.string() + " 2>&1 & echo $!"));
        followPid_ = std::atoi(pid.c_str());
    }
    static std::string Read(const std::filesystem::path& file)
    {
        std::ifstream in(file);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // A 30 s tone with tags, made by ffmpeg; with a picture, that is its
    // front cover. The name may have a folder.
    std::filesystem::path Tagged(const std::string& name, const std::string& tags,
                                 const std::filesystem::path& picture = {})
    {
        const auto file = Home().parent_path() / name;
        std::filesystem::create_directories(file.parent_path());
        const std::string cover = picture.empty() ? std::string()
                                                  : "-i " + Quote(picture.string()) +
                                                        " -map 0:a -map 1:v -c:v copy -disposition:v attached_pic "
                                                        "-metadata:s:v comment='Cover (front)' ";
        const std::string command = "ffmpeg -nostdin -y -hide_banner -loglevel error -f lavfi -i "
                                    "sine=frequency=330:sample_rate=44100:duration=30 " +
                                    cover + "-c:a libmp3lame -b:a 64k -id3v2_version 3 " + tags + " " +
                                    Quote(file.string());
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file;
    }
    // A small picture file of one colour.
    std::filesystem::path Picture(const std::string& name, const char* format)
    {
        const auto file = Home().parent_path() / name;
        std::filesystem::create_directories(file.parent_path());
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(QColor(0x33, 0x66, 0x99));
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), format)) << file;
        return file;
    }

    std::string address_;
    pid_t busPid_ = -1;
    pid_t followPid_ = -1;
};

TEST_F(MprisJourney, ADesktopClientFollowsAndDrivesThePlayer)
{
    // The first carries its cover; the second has one beside it.
    const auto picture = Picture("picture.png", "PNG");
    const auto first = Tagged("first.mp3",
                              "-metadata title='Песня' -metadata artist='Группа' "
                              "-metadata album='Альбом' -metadata track=3",
                              picture);
    const auto second = Tagged("album/second.mp3", "-metadata title='Вторая' -metadata artist='Группа'");
    const auto besideSecond = Picture("album/cover.jpg", "JPEG");
    ASSERT_TRUE(Start(Arguments({first, second}), {"DBUS_SESSION_BUS_ADDRESS=" + address_}));
    ASSERT_TRUE(StatusIs("Playing")) << Ctl("status");

    const std::string metadata =
        Ctl("metadata --format '{{xesam:title}}|{{artist}}|{{album}}|{{xesam:trackNumber}}|{{xesam:url}}'");
    EXPECT_EQ(metadata, "Песня|Группа|Альбом|3|file://" + first.string());
    const double length = std::atof(Ctl("metadata mpris:length").c_str()) / 1e6;
    EXPECT_NEAR(length, 30, 0.5);
    // The embedded picture, as a file the desktop can show, kept in the user folder.
    const std::string art = Ctl("metadata mpris:artUrl");
    const std::string covers = "file://" + (Home() / "covers").string() + "/";
    ASSERT_TRUE(art.starts_with(covers) && art.ends_with(".png")) << art;
    EXPECT_EQ(readFile(art.substr(std::string("file://").size())), readFile(picture));

    Ctl("pause");
    EXPECT_TRUE(StatusIs("Paused"));
    Ctl("play");
    EXPECT_TRUE(StatusIs("Playing"));

    Ctl("position 10");
    EXPECT_TRUE(WaitUntil([&] { return std::abs(std::atof(Ctl("position").c_str()) - 10) < 2; })) << Ctl("position");

    // The player's own volume: its bar moves and says so.
    Ctl("volume 0.5");
    EXPECT_TRUE(WaitUntil([&] { return X().Title(Main().Id).find("Volume 50.0") != std::string::npos; }))
        << X().Title(Main().Id);
    EXPECT_EQ(Ctl("volume"), "0.500000");
    Shot("volume");

    const auto titles = Home().parent_path() / "titles.txt";
    FollowTitles(titles);
    EXPECT_TRUE(WaitUntil([&] { return Read(titles).find("Песня") != std::string::npos; })) << Read(titles);
    Ctl("next");
    EXPECT_TRUE(WaitUntil([&] { return Read(titles).find("Вторая") != std::string::npos; })) << Read(titles);
    EXPECT_EQ(Ctl("metadata mpris:artUrl"), "file://" + besideSecond.string());

    Ctl("stop");
    EXPECT_TRUE(StatusIs("Stopped"));

    // Back from the task bar when the desktop raises it.
    const auto& skin = BuiltinSkin().Main.MinimizeButton;
    X().Click(Main().Id, skin.FormPos.X + skin.Size.Width / 2, skin.FormPos.Y + skin.Size.Height / 2);
    ASSERT_TRUE(WaitUntil([&] { return X().Find(kMainTitle) && X().Find(kMainTitle)->Minimised; }));
    Call("Raise");
    EXPECT_TRUE(WaitUntil([&] {
        const auto main = X().Find(kMainTitle);
        return main && main->Viewable && !main->Minimised;
    }));

    // Quit ends the program as its close button does: the playlist is kept.
    Call("Quit");
    EXPECT_EQ(WaitForEnd(), 0);
    EXPECT_EQ(StoredPlaylist().size(), 2u);
    EXPECT_EQ(StoredConfig().Volume, 5000);
}

} // namespace
} // namespace ktest
