// The command table: what each hot key, option and menu item runs, on the
// real windows.
#include <QAction>
#include <QMenu>

#include <set>

#include "core/playlist/kplaylistprocs.h"
#include "core/system/kcmdparameter.h"
#include "forms/commands/commands.h"
#include "forms/commands/useractions.h"
#include "forms/playlist/playlistform.h"
#include "forms/video/videoform.h"
#include "keyhook/keyhook.h"
#include "mainformfixture.h"
#include "video/dskitvideowindow.h"

using namespace kolvarin;

namespace ktest {
namespace {

using C = TKCommand;

// Gathering each action's (command, argument) pair in a set catches duplicates: 54 distinct pairs
// from actions 1 to 54 means no two actions run the same call.
TEST(CommandTable, EveryHotKeyActionRunsACommandOfItsOwn)
{
    std::set<std::pair<int, int>> calls;
    for (int action = 1; action <= 54; ++action) {
        const TKCommandCall call = HotKeyCommand(action);
        EXPECT_NE(call.Command, C::None) << action;
        calls.emplace(static_cast<int>(call.Command), call.Argument);
    }
    EXPECT_EQ(calls.size(), 54u) << "two actions run the same";
    // Numbers outside 1..54, including negative values and values up to 255, all map to None.
    for (int none : {-1, 0, 55, 127, 255})
        EXPECT_EQ(HotKeyCommand(none).Command, C::None) << none;

    // Where the numbers do not follow the order of the commands.
    const struct {
        // Action is the hot key number, and Call is the command and argument it must produce;
        // where only a command is given, the argument keeps TKCommandCall's default.
        int Action;
        TKCommandCall Call;
    } cases[] = {
        {3, {C::Stop}},
        {4, {C::Pause}},
        {5, {C::Play}},
        {13, {C::VideoMode, 1}},
        {14, {C::VideoMode, 3}},
        {15, {C::VideoMode, 2}},
        {18, {C::Screenshot, 0}},
        {24, {C::Sort, 5}},
        {25, {C::Sort, 4}},
        {32, {C::Speed, 1}},
        {41, {C::Speed, 10}},
        {42, {C::DigitalZoom, 0}},
        {46, {C::DigitalZoom, 80}},
        {49, {C::ToFront}},
        {50, {C::Close}},
        {54, {C::NextMonitorOutput}},
    };
    // Whole calls are compared, so both the command and its argument must match.
    for (const auto& c : cases)
        EXPECT_EQ(HotKeyCommand(c.Action), c.Call) << c.Action;
}

TEST(CommandTable, MediaKeysAreTheirCommandsComparedWhole)
{
    EXPECT_EQ(MediaKeyCommand(keyhook::kAppCommandNext), C::Next);
    EXPECT_EQ(MediaKeyCommand(keyhook::kAppCommandPrevious), C::Previous);
    EXPECT_EQ(MediaKeyCommand(keyhook::kAppCommandStop), C::Stop);
    EXPECT_EQ(MediaKeyCommand(keyhook::kAppCommandPlayPause), C::PlayPause);
    // Setting one extra bit gives None, so a key value must equal its constant exactly rather than
    // merely contain its bits.
    EXPECT_EQ(MediaKeyCommand(keyhook::kAppCommandPlayPause | 1), C::None);
    EXPECT_EQ(MediaKeyCommand(0x2E0000), C::None) << "play, which no media key of the design sends";
}

// The main window with the playlist and video windows beside it.
class CommandsTest : public MainFormTest {
protected:
    // Both extra windows are built on the fixture's GUI after the base setup, and TearDown
    // destroys them in reverse order before the base teardown, so neither outlives what
    // MainFormTest set up.
    void SetUp() override
    {
        MainFormTest::SetUp();
        playlist = std::make_unique<TfrmPlaylist>(GUI);
        video = std::make_unique<TfrmVideo>(GUI);
    }
    void TearDown() override
    {
        video.reset();
        playlist.reset();
        MainFormTest::TearDown();
    }
    // The captions of the playlist, in order.
    static std::vector<std::u16string> Captions()
    {
        std::vector<std::u16string> captions;
        for (int i = 0; i < PlaylistCount(); ++i)
            captions.push_back(PlaylistGetItem(i)->Caption);
        return captions;
    }

    std::unique_ptr<TfrmPlaylist> playlist;
    std::unique_ptr<TfrmVideo> video;
};

TEST_F(CommandsTest, HotKeysAndMenuItemsRunTheSameCommandOnTheirWindow)
{
    // Four entries with audio and video extensions alternating, added in caption order.
    for (const char16_t* name : {u"a.mp3", u"b.mkv", u"c.mp3", u"d.mkv"})
        PlaylistAdd(name, u"/m/" + std::u16string(name), "00:00:01", false, "00");
    // Video entries move ahead of audio ones, and each group keeps its order: b, d, then a, c.
    RunHotKeyAction(25); // video first
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"b.mkv", u"d.mkv", u"a.mp3", u"c.mp3"}));
    RunHotKeyAction(27); // reverse
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"c.mp3", u"a.mp3", u"d.mkv", u"b.mkv"}));
    // The sort menu's "Video" item is that command's action.
    QAction* videoSort = nullptr;
    // Searches one level of submenus of the playlist popup for the item named Video1; if several
    // match, the last one found is kept.
    for (QAction* item : NamedPart<QMenu>(*playlist, "popmPlaylist").actions())
        if (QMenu* sort = item->menu())
            for (QAction* sortItem : sort->actions())
                if (sortItem->objectName() == QLatin1String("Video1"))
                    videoSort = sortItem;
    ASSERT_NE(videoSort, nullptr);
    // The menu item is the very QAction the command table returns for Sort 4, which is also what
    // hot key 25 runs.
    EXPECT_EQ(videoSort, Action(C::Sort, 4));
    // Sorting by caption first puts a.mp3 at the front, so b.mkv leading afterwards can only come
    // from the menu item's trigger.
    RunHotKeyAction(20); // caption
    videoSort->trigger();
    EXPECT_EQ(Captions().front(), u"b.mkv");

    // By the table above, action 46 is DigitalZoom 80, and running it also ticks the N2001 item in
    // the video window's menu.
    RunHotKeyAction(46);
    EXPECT_EQ(video->VideoDisplay().DigitalZoom(), 80);
    EXPECT_TRUE(video->Menus().N2001->isChecked());
    video->Menus().Off1->trigger();
    EXPECT_EQ(video->VideoDisplay().DigitalZoom(), 0);
    EXPECT_TRUE(video->Menus().Off1->isChecked()) << "the command ticks what it set";
    EXPECT_FALSE(video->Menus().N2001->isChecked());
}

TEST_F(CommandsTest, TheCommandLinesOptionsRunTheirCommands)
{
    // Both settings start at the opposite of what the options set, so the checks show the options
    // changed them.
    Config->AutoFullscreen = false;
    Config->VideoFSForceDisplay = -1;
    RunOptionCommand(optFullscreen, 0);
    RunOptionCommand(optMonitor, 2);
    EXPECT_TRUE(Config->AutoFullscreen);
    EXPECT_EQ(Config->VideoFSForceDisplay, 2);
    // The volume is shown at 5000 on a range of 0 to 10000; one volume-up step raises it to 5100.
    main->ShowVolume({0, 10000, 5000});
    RunOptionCommand(optVolumeUp, 0);
    EXPECT_EQ(main->ShownVolume().Value, 5100);
    // optNone has no expected effect; the call only has to return without failing.
    RunOptionCommand(optNone, 0);
}

TEST_F(CommandsTest, TheTrayIconsLeftClickBringsThePlayerBack)
{
    // The window is minimized first, so the left mouse-down on the tray icon must be what restores
    // it.
    main->showMinimized();
    ASSERT_TRUE(main->isMinimized());
    main->TrayIcon().OnMouseDown(TMouseButton::mbLeft, {}, 0, 0);
    EXPECT_FALSE(main->isMinimized());
}

} // namespace
} // namespace ktest
