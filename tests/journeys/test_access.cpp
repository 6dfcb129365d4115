// The player as a screen reader and a keyboard user meet it: the windows'
// controls read through the desktop's accessibility bus (AT-SPI, walked
// with pyatspi as Orca does), and Tab, Space, Enter and the arrows driving
// them, with the focus mark drawn around the focused control.
#include <signal.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "journey.h"

namespace ktest {
namespace {

using namespace std::chrono_literals;

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// One object as the reader sees it.
struct TAccessible {
    std::string Role;
    std::string Name;
    std::optional<double> Value, Min, Max;
    std::string States;
    TXRect Box;

    bool Has(const std::string& state) const
    {
        return ("," + States + ",").find("," + state + ",") != std::string::npos;
    }
    int CentreY() const { return Box.Y + Box.Height / 2; }
};

std::optional<double> Number(const std::string& text)
{
    return text.empty() ? std::nullopt : std::optional<double>(std::stod(text));
}

std::vector<TAccessible> Parse(const std::string& text)
{
    std::vector<TAccessible> objects;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            f.push_back(field);
        if (f.size() != 7)
            continue;
        TAccessible a{f[0], f[1], Number(f[2]), Number(f[3]), Number(f[4]), f[5], {}};
        std::istringstream box(f[6]);
        box >> a.Box.X >> a.Box.Y >> a.Box.Width >> a.Box.Height;
        objects.push_back(a);
    }
    return objects;
}

class AccessJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        ASSERT_FALSE(bus_.Address().empty()) << "no session bus (Debian package dbus)";
        // The accessibility bus beside the session bus, as a desktop starts
        // it; its registry comes by activation. In a session of its own, so
        // it and the bus it runs end together.
        // Its socket goes below the journey's runtime folder, not the shared home.
        std::filesystem::create_directories(RuntimeDir());
        launcher_ = std::atoi(CommandOutput(Env() + "XDG_RUNTIME_DIR=" + Quote(RuntimeDir().string()) +
                                            " setsid /usr/libexec/at-spi-bus-launcher --launch-immediately "
                                            ">/dev/null 2>&1 & echo $!")
                                  .c_str());
        ASSERT_GT(launcher_, 0) << "no accessibility bus (Debian package at-spi2-core)";
    }
    void TearDown() override
    {
        Journey::TearDown();
        if (launcher_ > 0)
            ::kill(-launcher_, SIGTERM);
    }

    // The environment of the accessibility tools: the journey's buses and display.
    std::string Env()
    {
        return "DBUS_SESSION_BUS_ADDRESS=" + Quote(bus_.Address()) + " DISPLAY=" + X().DisplayName() + " ";
    }

    // The player with three tracks playing, its three windows showing, the
    // accessibility bridge on.
    void StartPlaying()
    {
        ASSERT_TRUE(Start(Arguments(MakeTracks({"Amber", "Cobalt", "Umber"}, 60)),
                          {"DBUS_SESSION_BUS_ADDRESS=" + bus_.Address(), "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"}));
        ASSERT_TRUE(WaitForLog("TKSystem.Play - Enter with Index=\"0\""));
        main_ = Main().Id;
        ASSERT_TRUE(X().WaitForWindow(kPlaylistTitle));
        ASSERT_TRUE(X().WaitForWindow(kMediaControlsTitle));
    }

    std::string Reader(const std::string& command)
    {
        return CommandOutput(Env() + "/usr/bin/python3 " KOLVARIN_ATSPI_SCRIPT " Kolvarin " + command + " 2>&1");
    }
    std::vector<TAccessible> Tree() { return Parse(Reader("dump")); }
    std::optional<TAccessible> Focused()
    {
        const std::vector<TAccessible> found = Parse(Reader("focus"));
        return found.empty() ? std::nullopt : std::optional<TAccessible>(found.front());
    }
    // The showing object of that role and name.
    static std::optional<TAccessible> Showing(const std::vector<TAccessible>& tree, const std::string& role,
                                              const std::string& name)
    {
        for (const TAccessible& a : tree)
            if (a.Role == role && a.Name == name && a.Has("showing"))
                return a;
        return std::nullopt;
    }

    static bool Same(const TAccessible& a, const TAccessible& b)
    {
        return a.Name == b.Name && a.Box.X == b.Box.X && a.Box.Y == b.Box.Y;
    }

    // Presses Tab (or Shift+Tab) until the focused object has the name (or
    // is the object given); what had the focus after each press, the last
    // one the object.
    std::vector<TAccessible> TabTo(const std::string& name, bool back = false, int limit = 40,
                                   std::optional<TAccessible> object = std::nullopt)
    {
        std::vector<TAccessible> seen;
        std::optional<TAccessible> before = Focused();
        const auto same = Same;
        for (int i = 0; i < limit; ++i) {
            X().Press(back ? "shift+Tab" : "Tab");
            std::optional<TAccessible> now;
            if (!WaitUntil(
                    [&] {
                        now = Focused();
                        return now && (!before || !same(*now, *before));
                    },
                    5s))
                break;
            seen.push_back(*now);
            before = now;
            if (object ? Same(*now, *object) : now->Name == name)
                break;
        }
        return seen;
    }

    std::string WaitForTitle(const std::string& pattern)
    {
        const std::regex wanted("Kolvarin - " + pattern);
        std::string title;
        WaitUntil(
            [&] {
                title = X().Title(main_);
                return std::regex_match(title, wanted);
            },
            10s);
        return title;
    }

    TSessionBus bus_;
    pid_t launcher_ = -1;
    XWindow main_ = 0;
};

TEST_F(AccessJourney, ReaderFindsEveryControlWithItsNameRoleAndValue)
{
    StartPlaying();
    std::vector<TAccessible> tree;
    // The time shows once the play timer ran.
    ASSERT_TRUE(WaitUntil(
        [&] {
            tree = Tree();
            return std::any_of(tree.begin(), tree.end(), [](const TAccessible& a) {
                return a.Role == "label" && std::regex_match(a.Name, std::regex("-?(\\d+:)?\\d\\d:\\d\\d"));
            });
        },
        15s))
        << Reader("dump");

    for (const char* name :
         {"Play", "Pause", "Stop", "Forward", "Rewind", "Close", "Minimize", "Add file(s)...", "Configuration..."})
        EXPECT_TRUE(Showing(tree, "push button", name)) << name;
    for (const char* name : {"Toggle mute", "Toggle playlist", "Toggle equalizer", "Toggle playmode"})
        EXPECT_TRUE(Showing(tree, "check box", name)) << name;
    // The playlist and the media controls show, so their boxes are checked.
    EXPECT_TRUE(Showing(tree, "check box", "Toggle playlist")->Has("checked"));
    EXPECT_FALSE(Showing(tree, "check box", "Toggle mute")->Has("checked"));

    // Sliders with their ranges and values: the volume starts at half, the
    // balance in the middle, the bands at 0 dB and the speed at 100 %.
    struct Slider {
        const char* Name;
        double Ratio; // of the range; negative: any
    };
    const Slider sliders[] = {{"Volume", 0.5}, {"Balance", 0.5}, {"Progress", -1}, {"Speed", 1.0 / 3},
                              {"60 Hz", 0.5},  {"1 KHz", 0.5},   {"16 KHz", 0.5}};
    for (const Slider& s : sliders) {
        const auto slider = Showing(tree, "slider", s.Name);
        ASSERT_TRUE(slider && slider->Value && slider->Min && slider->Max) << s.Name;
        ASSERT_GT(*slider->Max, *slider->Min) << s.Name;
        if (s.Ratio >= 0) {
            EXPECT_NEAR((*slider->Value - *slider->Min) / (*slider->Max - *slider->Min), s.Ratio, 0.01) << s.Name;
        }
    }

    // The playlist: a list of its entries by their captions.
    const auto list = Showing(tree, "list", "Playlist");
    ASSERT_TRUE(list);
    std::vector<std::string> rows;
    for (const TAccessible& a : tree)
        if (a.Role == "list item")
            rows.push_back(a.Name);
    EXPECT_EQ(rows, (std::vector<std::string>{"Amber", "Cobalt", "Umber"}));

    // A reader acts too: it presses a button and sets a slider.
    EXPECT_EQ(Reader("press Pause"), "");
    EXPECT_TRUE(WaitForTitle("Paused.*").starts_with("Kolvarin - Paused"));
    const double max = *Showing(tree, "slider", "Volume")->Max;
    EXPECT_EQ(Reader("set Volume " + std::to_string(max / 4)), "");
    EXPECT_TRUE(WaitUntil([&] {
        const auto volume = Showing(Tree(), "slider", "Volume");
        return volume && volume->Value && *volume->Value == max / 4;
    }));
    ASSERT_EQ(Terminate(), 0);
    EXPECT_EQ(StoredConfig().Volume, 2500);
}

TEST_F(AccessJourney, TabWalksTheWindowsInTheOrderTheyAreSeen)
{
    StartPlaying();
    ASSERT_TRUE(X().Activate(main_));

    // From the main window's own focus round the whole set: the main
    // window's controls, the playlist, the media controls, and back.
    std::vector<TAccessible> round = TabTo("", false, 1);
    ASSERT_EQ(round.size(), 1u);
    const std::vector<TAccessible> rest = TabTo("", false, 60, round.front());
    ASSERT_FALSE(rest.empty());
    ASSERT_TRUE(Same(rest.back(), round.front())) << "the focus never came round";
    round.insert(round.end(), rest.begin(), rest.end() - 1);
    const auto list = std::find_if(round.begin(), round.end(), [](const TAccessible& a) { return a.Role == "list"; });
    std::string seen;
    for (const TAccessible& a : round)
        seen += a.Role + " " + a.Name + " @" + std::to_string(a.Box.X) + "," + std::to_string(a.Box.Y) + "; ";
    ASSERT_NE(list, round.end()) << seen;
    // Seen in order: rows from the top, each from the left.
    for (auto a = round.begin(); a + 1 != list; ++a) {
        const TAccessible& b = *(a + 1);
        EXPECT_GE(b.CentreY(), a->Box.Y) << a->Name << " before " << b.Name;
        if (b.CentreY() < a->Box.Y + a->Box.Height && a->CentreY() >= b.Box.Y) {
            EXPECT_GT(b.Box.X, a->Box.X) << a->Name << " before " << b.Name;
        }
    }
    std::vector<std::string> names;
    for (const TAccessible& a : round)
        names.push_back(a.Name);
    for (const char* name : {"Play", "Pause", "Stop", "Volume", "Balance", "Toggle mute"})
        EXPECT_NE(std::find(names.begin(), list - round.begin() + names.begin(), name),
                  list - round.begin() + names.begin())
            << name << " is no stop of the main window";
    const std::vector<std::string> controls(names.begin() + (list - round.begin()) + 1, names.end());
    EXPECT_EQ(controls, (std::vector<std::string>{"Speed", "60 Hz", "170 Hz", "310 Hz", "600 Hz", "1 KHz", "3 KHz",
                                                  "6 KHz", "12 KHz", "14 KHz", "16 KHz"}));
    // Shift+Tab goes the other way, over the window's edge too.
    const std::vector<TAccessible> back = TabTo("16 KHz", true, 1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back.front().Name, "16 KHz");
}

TEST_F(AccessJourney, KeysWorkTheFocusedControlAndTheMarkShowsIt)
{
    StartPlaying();
    ASSERT_TRUE(X().Activate(main_));

    // The focus mark: an accent outline just outside the focused button.
    ASSERT_EQ(TabTo("Pause").back().Name, "Pause");
    const TAccessible pause = *Focused();
    const int markX = pause.Box.X + pause.Box.Width / 2, markY = pause.Box.Y - 2;
    Shot("pause-focused");
    EXPECT_EQ(X().Pixel(markX, markY), 0x4CC2FFu);
    // Space presses it, once: the hot key on Space (pause and resume) stays
    // out while a button has the focus.
    X().Press("space");
    EXPECT_TRUE(WaitForTitle("Paused.*").starts_with("Kolvarin - Paused"));
    EXPECT_TRUE(WaitForLog("TKSystem.Pause - Enter"));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(LogCount("TKSystem.Pause - Enter"), 1u);

    // An arrow moves the focused volume slider by a step, and neither seeks
    // (the hot key on Right) nor leaves the mark behind.
    ASSERT_EQ(TabTo("Volume").back().Name, "Volume");
    EXPECT_NE(X().Pixel(markX, markY), 0x4CC2FFu);
    X().Press("Right");
    EXPECT_TRUE(WaitForTitle("\\[ Volume 51\\.0 % \\].*").starts_with("Kolvarin - [ Volume 51.0 % ]"));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(X().Title(main_).starts_with("Kolvarin - [ Volume 51.0 % ]")) << X().Title(main_);

    // The playlist keeps its keys: Down moves its selection.
    ASSERT_EQ(TabTo("Playlist").back().Role, "list");
    std::string before;
    for (const TAccessible& a : Tree())
        if (a.Role == "list item" && a.Has("selected"))
            before += a.Name;
    X().Press("Down");
    EXPECT_TRUE(WaitUntil([&] {
        std::string selected;
        for (const TAccessible& a : Tree())
            if (a.Role == "list item" && a.Has("selected"))
                selected += a.Name;
        return !selected.empty() && selected != before;
    }));

    // A band: Up raises it by one step.
    ASSERT_EQ(TabTo("60 Hz").back().Name, "60 Hz");
    Shot("band-focused");
    X().Press("Up");
    EXPECT_TRUE(WaitUntil([&] {
        const auto band = Focused();
        return band && band->Value && *band->Value == 13;
    }));

    ASSERT_EQ(Terminate(), 0);
    EXPECT_EQ(StoredConfig().Volume, 5100);
}

} // namespace
} // namespace ktest
