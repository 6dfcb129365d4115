// The desktop's media-player interface, driven by real clients (playerctl,
// gdbus, busctl, gdbus monitor) on a private session bus, as a desktop's
// media widget, its media keys or a script would; and the media keys
// themselves on a desktop without a daemon that takes them.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QColor>
#include <QImage>

#include "core/settings/khotkeys.h"
#include "core/text/kstrings.h"
#include "journey.h"

namespace ktest {
namespace {

// Runs a shell command; its standard output (and error output, for the
// tools' error replies), the last line break cut.
std::string Output(const std::string& command) { return CommandOutput(command + " 2>&1"); }

std::string Quote(const std::string& text) { return "'" + text + "'"; }

constexpr char kDest[] = "--dest org.mpris.MediaPlayer2.kolvarin --object-path /org/mpris/MediaPlayer2 ";
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";

// The lines of a text.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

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
        for (pid_t pid : {followPid_, monitorPid_, otherPid_})
            if (pid > 0)
                ::kill(pid, SIGTERM);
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
    // gdbus on the player's object: a method of an interface ("Player.Seek
    // 5") and its arguments in GVariant text; what it printed, the error
    // reply's name and text included.
    std::string Gdbus(const std::string& method, const std::string& arguments = {})
    {
        return Output(Bus() + "gdbus call --session " + kDest + "--method " + method + " " + arguments);
    }
    // The property as gdbus prints it ("(<0.5>,)"), and a write of a value in GVariant text.
    std::string Get(const std::string& property)
    {
        return Gdbus("org.freedesktop.DBus.Properties.Get", std::string(kPlayerInterface) + " " + property);
    }
    // dbus-send: arguments typed as given ("string:far", "int64:5"), sent
    // as they stand, with no introspection to correct them.
    std::string Send(const std::string& method, const std::string& arguments = {})
    {
        return Output(Bus() +
                      "dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.kolvarin "
                      "/org/mpris/MediaPlayer2 " +
                      method + " " + arguments);
    }
    // A write of the player's property, the value typed for dbus-send
    // ("double:0.5"); the D-Bus error's name ("InvalidArgs") when it was
    // refused, else empty.
    std::string Set(const std::string& property, const std::string& value)
    {
        const std::string out =
            Send("org.freedesktop.DBus.Properties.Set",
                 "string:" + std::string(kPlayerInterface) + " string:" + property + " variant:" + Quote(value));
        const std::string prefix = "Error org.freedesktop.DBus.Error.";
        const size_t error = out.find(prefix);
        if (error == std::string::npos)
            return {};
        const size_t name = error + prefix.size();
        return out.substr(name, out.find(':', name) - name);
    }
    bool StatusIs(const std::string& status)
    {
        return WaitUntil([&] { return Ctl("status") == status; });
    }
    // gdbus monitor on the player's object, one signal a line, into a file.
    void Monitor(const std::filesystem::path& file)
    {
        const std::string pid = Output("sh -c " + Quote(Bus() + "stdbuf -oL gdbus monitor --session " + kDest + "> " +
                                                        file.string() + " 2>&1 & echo $!"));
        monitorPid_ = std::atoi(pid.c_str());
    }
    // The PropertiesChanged signals of the player interface the monitor
    // recorded after the first `skip` of them.
    static std::vector<std::string> PlayerChanges(const std::filesystem::path& file, size_t skip = 0)
    {
        std::vector<std::string> changes;
        for (const std::string& line : Lines(Read(file)))
            if (line.find("PropertiesChanged ('org.mpris.MediaPlayer2.Player'") != std::string::npos)
                changes.push_back(line);
        changes.erase(changes.begin(), changes.begin() + static_cast<long>(std::min(skip, changes.size())));
        return changes;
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
    // A tone with tags (30 s unless said), made by ffmpeg; with a picture,
    // that is its front cover. The name may have a folder.
    std::filesystem::path Tagged(const std::string& name, const std::string& tags,
                                 const std::filesystem::path& picture = {}, int seconds = 30)
    {
        const auto file = Home().parent_path() / name;
        std::filesystem::create_directories(file.parent_path());
        const std::string cover = picture.empty() ? std::string()
                                                  : "-i " + Quote(picture.string()) +
                                                        " -map 0:a -map 1:v -c:v copy -disposition:v attached_pic "
                                                        "-metadata:s:v comment='Cover (front)' ";
        const std::string command = "ffmpeg -nostdin -y -hide_banner -loglevel error -f lavfi -i "
                                    "sine=frequency=330:sample_rate=44100:duration=" +
                                    std::to_string(seconds) + " " + cover +
                                    "-c:a libmp3lame -b:a 64k -id3v2_version 3 " + tags + " " + Quote(file.string());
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

    // Another program's window, active, as a desktop has when the media keys are pressed.
    bool ActivateOtherProgram()
    {
        const std::string pid =
            Output("sh -c " + Quote("DISPLAY=" + X().DisplayName() +
                                    " xmessage -title Other \"Another program\" >/dev/null 2>&1 & echo $!"));
        otherPid_ = std::atoi(pid.c_str());
        const auto other = X().WaitForWindow("Other");
        return other && X().Activate(other->Id);
    }

    std::string address_;
    pid_t busPid_ = -1;
    pid_t followPid_ = -1;
    pid_t monitorPid_ = -1;
    pid_t otherPid_ = -1;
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

// What tools and desktop widgets read before anything else: the object's
// interfaces (busctl and gdbus refuse an interface listed twice) and the
// kinds of files the player opens.
TEST_F(MprisJourney, ToolsReadTheInterfaceAndWhatThePlayerOpens)
{
    ASSERT_TRUE(Start({}, {"DBUS_SESSION_BUS_ADDRESS=" + address_}));
    ASSERT_TRUE(StatusIs("Stopped")) << Ctl("status");

    const std::string busctl =
        Output(Bus() + "busctl --user introspect org.mpris.MediaPlayer2.kolvarin /org/mpris/MediaPlayer2");
    EXPECT_NE(busctl.find("org.mpris.MediaPlayer2.Player"), std::string::npos) << busctl;
    EXPECT_NE(busctl.find(".PlayPause"), std::string::npos) << busctl;
    EXPECT_TRUE(std::regex_search(busctl, std::regex("\\n\\.Volume +property +d +0\\.5 +emits-change writable")))
        << busctl;
    EXPECT_EQ(busctl.find("Failed"), std::string::npos) << busctl;

    const std::string gdbus = Output(Bus() + "gdbus introspect --session " + kDest);
    const auto count = [&gdbus](const std::string& text) {
        size_t n = 0;
        for (size_t at = gdbus.find(text); at != std::string::npos; at = gdbus.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("interface org.freedesktop.DBus.Properties {"), 1u) << gdbus;
    EXPECT_EQ(count("interface org.mpris.MediaPlayer2.Player {"), 1u) << gdbus;
    EXPECT_NE(gdbus.find("SetPosition(in  o TrackId,"), std::string::npos) << gdbus;
    EXPECT_NE(gdbus.find("readwrite d Rate = 1.0;"), std::string::npos) << gdbus;
    EXPECT_NE(gdbus.find("readonly a{sv} Metadata = {'mpris:trackid': <objectpath '/org/mpris/MediaPlayer2/TrackList/"
                         "NoTrack'>};"),
              std::string::npos)
        << gdbus;

    // Read as a desktop reads them at once, before any change was told.
    const std::string types = Gdbus("org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2 SupportedMimeTypes");
    EXPECT_NE(types.find("'audio/mpeg'"), std::string::npos) << types;
    EXPECT_NE(types.find("'audio/flac'"), std::string::npos) << types;
}

// A track change, by the user's Next and at the end of a track, is one
// signal that carries the new track's whole metadata: no "Stopped" between,
// no id or cover of the track before.
TEST_F(MprisJourney, ATrackChangeIsOneSignalWithTheNewTrack)
{
    const auto picture = Picture("picture.png", "PNG");
    const auto first = Tagged("first.mp3", "-metadata title='Eins'", picture);
    const auto second = Tagged("album/second.mp3", "-metadata title='Zwei'", {}, 2);
    const auto cover = Picture("album/cover.jpg", "JPEG");
    const auto third = Tagged("third.mp3", "-metadata title='Drei'");
    const auto monitored = Home().parent_path() / "signals.txt";
    ASSERT_TRUE(Start(Arguments({first, second, third}), {"DBUS_SESSION_BUS_ADDRESS=" + address_}));
    ASSERT_TRUE(StatusIs("Playing")) << Ctl("status");
    ASSERT_TRUE(WaitUntil([&] { return Ctl("metadata xesam:title") == "Eins"; }));
    const std::string firstId = Ctl("metadata mpris:trackid");
    Monitor(monitored);
    ASSERT_TRUE(WaitUntil([&] { return Read(monitored).find("is owned by") != std::string::npos; })) << Read(monitored);

    // The user's Next: the second, two seconds long.
    Ctl("next");
    ASSERT_TRUE(WaitUntil([&] { return PlayerChanges(monitored).size() >= 1; })) << Read(monitored);
    // Its end: the third, by the play mode.
    ASSERT_TRUE(WaitUntil([&] { return Ctl("metadata xesam:title") == "Drei"; })) << Ctl("metadata");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<std::string> changes = PlayerChanges(monitored);
    ASSERT_EQ(changes.size(), 2u) << Read(monitored);
    for (const std::string& change : changes) {
        EXPECT_EQ(change.find("Stopped"), std::string::npos) << change;
        EXPECT_EQ(change.find("NoTrack"), std::string::npos) << change;
        EXPECT_EQ(change.find("'" + firstId + "'"), std::string::npos) << change;
        EXPECT_NE(change.find("'mpris:length'"), std::string::npos) << change;
    }
    EXPECT_NE(changes[0].find("'xesam:title': <'Zwei'>"), std::string::npos) << changes[0];
    EXPECT_NE(changes[0].find("'mpris:artUrl': <'file://" + cover.string() + "'>"), std::string::npos) << changes[0];
    EXPECT_NE(changes[1].find("'xesam:title': <'Drei'>"), std::string::npos) << changes[1];
    EXPECT_EQ(changes[1].find("artUrl"), std::string::npos) << "the third has no cover: " << changes[1];
    EXPECT_NE(Ctl("metadata mpris:trackid"), firstId);
}

// A pause, a jump and volume changes the user makes in the window, by keys
// and on the volume bar, reach a client as changes of the player: it hears
// each and reads the new values.
TEST_F(MprisJourney, WhatTheUserDoesInTheWindowAClientHears)
{
    const auto first = Tagged("first.mp3", "-metadata title='Eins'");
    const auto monitored = Home().parent_path() / "signals.txt";
    ASSERT_TRUE(Start(Arguments({first}), {"DBUS_SESSION_BUS_ADDRESS=" + address_}));
    ASSERT_TRUE(StatusIs("Playing")) << Ctl("status");
    Monitor(monitored);
    ASSERT_TRUE(WaitUntil([&] { return Read(monitored).find("is owned by") != std::string::npos; })) << Read(monitored);
    const auto heard = [&](const std::string& what) {
        return WaitUntil([&] {
            const std::vector<std::string> changes = PlayerChanges(monitored);
            return std::any_of(changes.begin(), changes.end(),
                               [&](const std::string& change) { return change.find(what) != std::string::npos; });
        });
    };
    ASSERT_TRUE(X().Activate(Main().Id));

    X().Press("space"); // the pause key
    EXPECT_TRUE(StatusIs("Paused"));
    EXPECT_TRUE(heard("'PlaybackStatus': <'Paused'>")) << Read(monitored);

    X().Press("Right"); // a jump forward, paused
    EXPECT_TRUE(WaitUntil([&] { return std::atof(Ctl("position").c_str()) >= 4; })) << Ctl("position");
    EXPECT_TRUE(WaitUntil([&] { return Read(monitored).find("Seeked") != std::string::npos; })) << Read(monitored);

    const double before = std::atof(Ctl("volume").c_str());
    X().Press("Up"); // the volume a step up
    EXPECT_TRUE(WaitUntil([&] { return std::atof(Ctl("volume").c_str()) > before; })) << Ctl("volume");
    EXPECT_TRUE(heard("'Volume': <")) << Read(monitored);

    // The volume bar (the built-in skin's is a bar), clicked near its low end.
    const kolvarin::TKSBar& bar = BuiltinSkin().Main.Volume;
    X().Click(Main().Id, bar.FormPos.X + bar.Size.Width / 10, bar.FormPos.Y + bar.Size.Height / 2);
    EXPECT_TRUE(WaitUntil([&] { return std::atof(Ctl("volume").c_str()) < 0.3; })) << Ctl("volume");
    EXPECT_TRUE(WaitUntil([&] {
        const std::string text = Read(monitored);
        size_t volumes = 0;
        for (size_t at = text.find("'Volume': <"); at != std::string::npos; at = text.find("'Volume': <", at + 1))
            ++volumes;
        return volumes >= 2;
    })) << Read(monitored);
    Shot("volume-bar");
}

// "Stop after current track", chosen from the main menu and by a hot key the
// user bound to it (a key of the stored hot-key file), while the first of
// two tracks plays: the first plays to its end, the player stops there and
// the second never starts; the choice holds for one stop only.
TEST_F(MprisJourney, StopAfterCurrentTrackFromTheMenuAndByItsHotKey)
{
    const auto first = Tagged("first.mp3", "-metadata title='Eins'", {}, 5);
    const auto second = Tagged("second.mp3", "-metadata title='Zwei'", {}, 5);
    std::vector<kolvarin::THotKeyEntry> keys = kolvarin::TKHotKeys().Items();
    keys.push_back({.Key = 0x4B, .Shift = kolvarin::hkCtrl, .Action = 55}); // Ctrl+K
    std::filesystem::create_directories(Home());
    std::ofstream(Home() / "hotkeys.kkeys", std::ios::binary) << kolvarin::TKHotKeys::Encode(keys);
    const kolvarin::TKSMain& skin = BuiltinSkin().Main;
    const std::function<void()> ways[] = {
        [&] {
            ASSERT_TRUE(OpenMenu(Main().Id, skin.CaptionBar.FormPos.X + 8,
                                 skin.CaptionBar.FormPos.Y + skin.CaptionBar.Size.Height / 2));
            // Above "Minimize" and "Close", the menu's last items ("Restore"
            // between them is disabled while the windows show).
            for (int i = 0; i < 3; ++i)
                X().Press("Up");
            Shot("menu");
            X().Press("Return");
        },
        [&] {
            ASSERT_TRUE(X().Activate(Main().Id));
            X().Press("ctrl+k");
        },
    };
    for (const auto& choose : ways) {
        ASSERT_TRUE(Start(Arguments({first, second}), {"DBUS_SESSION_BUS_ADDRESS=" + address_}));
        ASSERT_TRUE(StatusIs("Playing")) << Ctl("status");
        const auto titles = Home().parent_path() / "stop-titles.txt";
        FollowTitles(titles);
        ASSERT_TRUE(WaitUntil([&] { return Read(titles).find("Eins") != std::string::npos; })) << Read(titles);
        choose();
        EXPECT_TRUE(WaitUntil([&] { return LogCount("Stop after the current track") == 1; })) << "the end";
        EXPECT_TRUE(StatusIs("Stopped")) << Ctl("status");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_EQ(Read(titles).find("Zwei"), std::string::npos) << Read(titles);
        EXPECT_EQ(Ctl("status"), "Stopped");
        // A play now starts the second, and it plays on to its end.
        Ctl("play");
        EXPECT_TRUE(WaitUntil([&] { return Read(titles).find("Zwei") != std::string::npos; })) << Read(titles);
        ::kill(followPid_, SIGTERM);
        followPid_ = 0;
        ASSERT_EQ(Terminate(), 0);
    }
}

// Every settable property given what no client should send: refused with
// InvalidArgs, and the player's state as it was; values MPRIS asks to be
// bounded are bounded.
TEST_F(MprisJourney, HostileValuesAreRefusedAndChangeNothing)
{
    ASSERT_TRUE(Start(Arguments(MakeTracks({"Hostile"}, 60)), {"DBUS_SESSION_BUS_ADDRESS=" + address_}));
    ASSERT_TRUE(StatusIs("Playing")) << Ctl("status");
    ASSERT_EQ(Set("Volume", "double:0.5"), "");
    ASSERT_EQ(Set("LoopStatus", "string:Playlist"), "");
    const struct {
        const char* Property;
        const char* Value;
    } refused[] = {
        {"Volume", "double:nan"},       {"Volume", "double:inf"},       {"Volume", "double:-inf"},
        {"Volume", "string:0.9"},       {"Volume", "boolean:true"},     {"Volume", "int32:1"},
        {"Volume", "string:"},          {"Rate", "double:nan"},         {"Rate", "double:inf"},
        {"Rate", "double:1e9"},         {"Rate", "double:1e20"},        {"Rate", "double:-1"},
        {"Rate", "double:0.1"},         {"Rate", "string:2.0"},         {"Rate", "int64:2"},
        {"Shuffle", "string:yes"},      {"Shuffle", "int32:1"},         {"Shuffle", "string:"},
        {"LoopStatus", "string:bogus"}, {"LoopStatus", "string:"},      {"LoopStatus", "string:track"},
        {"LoopStatus", "int32:1"},      {"LoopStatus", "boolean:true"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(Set(c.Property, c.Value), "InvalidArgs") << c.Property << " " << c.Value;
    EXPECT_EQ(Get("Volume"), "(<0.5>,)");
    EXPECT_EQ(Get("Rate"), "(<1.0>,)");
    EXPECT_EQ(Get("Shuffle"), "(<false>,)");
    EXPECT_EQ(Get("LoopStatus"), "(<'Playlist'>,)");
    EXPECT_EQ(Ctl("status"), "Playing");
    // Read-only and unknown properties.
    EXPECT_EQ(Set("Position", "int64:5"), "PropertyReadOnly");
    EXPECT_EQ(Set("Loudness", "double:1"), "UnknownProperty");

    // A volume past either end is that end; a rate within the range is its step.
    EXPECT_EQ(Set("Volume", "double:1e20"), "");
    EXPECT_EQ(Get("Volume"), "(<1.0>,)");
    EXPECT_EQ(Set("Volume", "double:-3"), "");
    EXPECT_EQ(Get("Volume"), "(<0.0>,)");
    EXPECT_EQ(Set("Shuffle", "boolean:true"), "");
    EXPECT_EQ(Get("Shuffle"), "(<true>,)");
    EXPECT_EQ(Set("Rate", "double:1.6"), "");
    EXPECT_EQ(Get("Rate"), "(<1.5>,)");
    EXPECT_EQ(Set("Rate", "double:0"), "");
    EXPECT_TRUE(StatusIs("Paused")) << "a rate of 0 pauses";

    // The volume kept for the next start is the last good one, not a remnant of NaN.
    EXPECT_EQ(Set("Volume", "double:0.25"), "");
    EXPECT_EQ(Set("Volume", "double:nan"), "InvalidArgs");
    Call("Quit");
    EXPECT_EQ(WaitForEnd(), 0);
    EXPECT_EQ(StoredConfig().Volume, 2500);
}

TEST_F(MprisJourney, CallsTheInterfaceHasNotAreAnsweredAsErrors)
{
    ASSERT_TRUE(Start(Arguments(MakeTracks({"Calls"}, 60)), {"DBUS_SESSION_BUS_ADDRESS=" + address_}));
    ASSERT_TRUE(StatusIs("Playing")) << Ctl("status");
    const std::string player = "org.mpris.MediaPlayer2.Player.";
    const std::string properties = "org.freedesktop.DBus.Properties.";
    const struct {
        std::string Method;
        const char* Arguments;
        const char* Error;
    } cases[] = {
        {player + "Bogus", "", "UnknownMethod"},
        {"org.mpris.MediaPlayer2.Bogus", "", "UnknownMethod"},
        {player + "PlayPause", "int32:1", "InvalidArgs"},
        {player + "Seek", "string:far", "InvalidArgs"},
        {player + "Seek", "", "InvalidArgs"},
        {player + "SetPosition", "string:/x int64:5", "InvalidArgs"},
        {player + "OpenUri", "int32:5", "InvalidArgs"},
        {"org.mpris.MediaPlayer2.Bogus.Play", "", "UnknownInterface"},
        {properties + "Get", "string:org.mpris.MediaPlayer2.Player string:Loudness", "UnknownProperty"},
        {properties + "Get", "string:org.example.Other string:Volume", "UnknownInterface"},
        {properties + "Get", "string:org.mpris.MediaPlayer2.Player", "InvalidArgs"},
        {properties + "Set", "string:org.mpris.MediaPlayer2.Player string:Volume double:0.5", "InvalidArgs"},
    };
    for (const auto& c : cases) {
        const std::string out = Send(c.Method, c.Arguments);
        EXPECT_NE(out.find(std::string("Error org.freedesktop.DBus.Error.") + c.Error), std::string::npos)
            << c.Method << " " << c.Arguments << ": " << out;
    }
    EXPECT_EQ(Ctl("status"), "Playing") << "none of them acted";
    // The bus library's own interfaces still answer.
    EXPECT_EQ(Gdbus("org.freedesktop.DBus.Peer.Ping"), "()");
}

// OpenUri takes this machine's files, by the bytes their names are, and
// addresses of a sane length; another host's file is refused, not opened as
// a local path.
TEST_F(MprisJourney, OpenUriOpensThisMachinesFilesByTheirBytes)
{
    const auto tracks = MakeTracks({"Opened"}, 60);
    // A name that is not UTF-8, as an older system's files have.
    const auto latin1 = tracks[0].parent_path() / std::string("\xE9t\xE9.wav");
    std::filesystem::copy_file(tracks[0], latin1);
    const std::string folder = tracks[0].parent_path().string();
    ASSERT_TRUE(Start({}, {"DBUS_SESSION_BUS_ADDRESS=" + address_}));
    ASSERT_TRUE(StatusIs("Stopped")) << Ctl("status");

    const auto open = [&](const std::string& uri) {
        return Gdbus("org.mpris.MediaPlayer2.Player.OpenUri", Quote(uri));
    };
    EXPECT_NE(open("file://otherhost" + tracks[0].string()).find("Error"), std::string::npos);
    EXPECT_NE(open("http://example.org/" + std::string(100000, 'a')).find("InvalidArgs"), std::string::npos);
    EXPECT_NE(open("file:relative.wav").find("Error"), std::string::npos);
    EXPECT_NE(open("file://" + folder + "/missing.wav").find("Error"), std::string::npos);
    EXPECT_EQ(Ctl("status"), "Stopped");

    const std::string encoded = "file://" + folder + "/%E9t%E9.wav";
    EXPECT_EQ(open(encoded), "()");
    EXPECT_TRUE(StatusIs("Playing")) << Ctl("status");
    EXPECT_EQ(Ctl("metadata xesam:url"), encoded);
    EXPECT_EQ(LogCount("not found"), 0u);
    EXPECT_EQ(open("file://localhost" + tracks[0].string()), "()");
    EXPECT_TRUE(WaitUntil([&] { return Ctl("metadata xesam:title") == "Opened"; })) << Ctl("metadata");

    Call("Quit");
    EXPECT_EQ(WaitForEnd(), 0);
    const auto stored = StoredPlaylist();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(kolvarin::Utf16ToFileName(stored[0]->FileName), latin1.string());
}

// A client's OpenUri of a file that does not decode (random bytes under a
// known extension) stops nothing and adds nothing: the track goes on and
// the status line says why.
TEST_F(MprisJourney, OpenUriOfAFileThatDoesNotPlayLeavesWhatPlays)
{
    const auto tracks = MakeTracks({"Kept"}, 60);
    std::mt19937 random(45);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const auto garbage = tracks[0].parent_path() / "garbage.mp3";
    std::ofstream(garbage, std::ios::binary) << noise;
    ASSERT_TRUE(Start(Arguments(tracks), {"DBUS_SESSION_BUS_ADDRESS=" + address_}));
    ASSERT_TRUE(StatusIs("Playing")) << Ctl("status");

    EXPECT_EQ(Gdbus("org.mpris.MediaPlayer2.Player.OpenUri", Quote("file://" + garbage.string())), "()");
    EXPECT_TRUE(WaitUntil([&] {
        return X().Title(Main().Id).find("File \"garbage.mp3\" could not be played!") != std::string::npos;
    })) << X().Title(Main().Id);
    EXPECT_EQ(Ctl("status"), "Playing");
    EXPECT_EQ(Ctl("metadata xesam:title"), "Kept");

    Call("Quit");
    EXPECT_EQ(WaitForEnd(), 0);
    EXPECT_EQ(StoredPlaylist().size(), 1u);
}

// The media-keys setting decides which keys the player grabs, not what the
// desktop's interface does: with it off, a widget's play/pause, next and
// stop still act.
TEST_F(MprisJourney, TheMediaKeysSettingLeavesTheInterfaceAlone)
{
    kolvarin::TKConfig config = StoredConfig();
    config.EnableMediaKeys = false;
    StoreConfig(config);
    ASSERT_TRUE(Start(Arguments(MakeTracks({"Kept", "Next"}, 60)), {"DBUS_SESSION_BUS_ADDRESS=" + address_}));
    ASSERT_TRUE(StatusIs("Playing")) << Ctl("status");
    EXPECT_EQ(Get("CanGoNext"), "(<true>,)");
    Ctl("play-pause");
    EXPECT_TRUE(StatusIs("Paused"));
    Ctl("play-pause");
    EXPECT_TRUE(StatusIs("Playing"));
    Ctl("next");
    EXPECT_TRUE(WaitUntil([&] { return Ctl("metadata xesam:title") == "Next"; })) << Ctl("metadata");
    Ctl("stop");
    EXPECT_TRUE(StatusIs("Stopped"));
}

// Media keys on a desktop with no daemon that takes them: with the setting
// on the player grabs them and they act whichever program is in front.
TEST_F(MprisJourney, MediaKeysActWhicheverProgramIsInFront)
{
    ASSERT_TRUE(Start(Arguments(MakeTracks({"Front", "Behind"}, 60)), {"DBUS_SESSION_BUS_ADDRESS=" + address_}));
    ASSERT_TRUE(StatusIs("Playing")) << Ctl("status");
    ASSERT_TRUE(ActivateOtherProgram());
    X().Press("XF86AudioPlay");
    EXPECT_TRUE(StatusIs("Paused"));
    X().Press("XF86AudioPlay");
    EXPECT_TRUE(StatusIs("Playing"));
    X().Press("XF86AudioNext");
    EXPECT_TRUE(WaitUntil([&] { return Ctl("metadata xesam:title") == "Behind"; })) << Ctl("metadata");
    X().Press("XF86AudioPrev");
    EXPECT_TRUE(WaitUntil([&] { return Ctl("metadata xesam:title") == "Front"; })) << Ctl("metadata");
    X().Press("XF86AudioStop");
    EXPECT_TRUE(StatusIs("Stopped"));
    EXPECT_EQ(LogCount("TKSystem.Play - Enter with Index="), 3u) << "each key acted once";
}

// With the setting off nothing is grabbed: another program keeps the keys,
// and the player's own windows still act on them.
TEST_F(MprisJourney, WithoutTheGrabMediaKeysActInThePlayersWindows)
{
    kolvarin::TKConfig config = StoredConfig();
    config.EnableMediaKeys = false;
    StoreConfig(config);
    ASSERT_TRUE(Start(Arguments(MakeTracks({"Own"}, 60)), {"DBUS_SESSION_BUS_ADDRESS=" + address_}));
    ASSERT_TRUE(StatusIs("Playing")) << Ctl("status");
    ASSERT_TRUE(ActivateOtherProgram());
    X().Press("XF86AudioPlay");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Ctl("status"), "Playing");
    ASSERT_TRUE(X().Activate(Main().Id));
    X().Press("XF86AudioPlay");
    EXPECT_TRUE(StatusIs("Paused"));
}

} // namespace
} // namespace ktest
