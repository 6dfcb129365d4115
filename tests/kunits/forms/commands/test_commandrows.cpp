// The commands that take an argument from a slider, a desktop client, a hot
// key or a double-click: each entry point runs the row it names with its
// argument on the real windows, and a hostile argument, whichever way it
// comes, is refused by the row's kind before anything moves.
#include <QLineEdit>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <tuple>

#include "core/playlist/kplaylistprocs.h"
#include "core/text/kstrings.h"
#include "forms/commands/commands.h"
#include "forms/commands/mprisadapter.h"
#include "forms/commands/useractions.h"
#include "forms/mediacontrols/mediacontrolsform.h"
#include "forms/playlist/playlistform.h"
#include "forms/playlistdialogs/searchform.h"
#include "keyhook/mpriscall.h"
#include "mainformfixture.h"
#include "playback/kequalizer.h"
#include "skin/kskinapply.h"
#include "skin/windowevents.h"

using namespace kolvarin;

namespace ktest {
namespace {

using C = TKCommand;

// The main window, the playlist and media-controls windows, the search
// window and the desktop interface's adapter, with two 20-second files in
// the playlist.
class CommandRowsTest : public MainFormTest {
protected:
    // Builds the playlist and media-controls windows over the shared GUI and skins all three so
    // their named parts exist. It then fills the playlist and sets the slider ranges.
    void SetUp() override
    {
        MainFormTest::SetUp();
        playlist = std::make_unique<TfrmPlaylist>(GUI);
        controls = std::make_unique<TfrmMediaControls>(GUI);
        TKSkinWindows windows;
        windows.Main = main.get();
        windows.Playlist = playlist.get();
        windows.MediaControls = controls.get();
        ApplySkin(windows);
        playlist->show();
        // Clicks and row lookups need the playlist window on screen, so the setup waits until it
        // is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(playlist.get()));
        // The adapter follows the play system, so its State and PositionUs report what plays.
        adapter.Follow(*system);
        for (const char* name : {"first", "second"}) {
            const std::filesystem::path file = home() / (std::string(name) + ".wav");
            WriteSilence(file, 20);
            // Each name is ASCII, so copying its bytes one by one forms the caption; each file
            // plays for 20 seconds.
            PlaylistAdd(std::u16string(name, name + std::strlen(name)), file.u16string(), "00:00:20", false, "00");
        }
        // Tells the windows that the playlist changed, so the playlist window lays out the two new
        // rows.
        emit WindowEvents().PlaylistChanged();
        // The balance's and the speed's ranges, as the program's start gives them.
        GUI.Main.Balance.Min = 0;
        GUI.Main.Balance.Max = 200;
        GUI.MediaControls.SpeedSeekBar.Min = 1;
        GUI.MediaControls.SpeedSeekBar.Max = 10;
        for (TKSSeekBar& band : GUI.MediaControls.Equalizer) {
            band.Min = 0;
            band.Max = EqualizerMaxValue;
        }
    }
    void TearDown() override
    {
        // Playback stops before the windows it reports to are destroyed.
        system->Stop(true);
        search.reset();
        controls.reset();
        playlist.reset();
        MainFormTest::TearDown();
    }
    // Plays the first entry from its start.
    void PlayFirst()
    {
        // Stops first, so StartPlay begins the entry at index 0 from its start even if another
        // entry is playing.
        system->Stop(true);
        PlaylistItemIndex = 0;
        system->StartPlay();
        ASSERT_TRUE(Started());
    }
    QString Playing() { return adapter.State().Track.Title; }
    // Waits until the entry of that caption plays.
    bool Plays(const char* caption)
    {
        // Polls the adapter's track title for up to 10 seconds.
        return QTest::qWaitFor([&] { return Playing() == QLatin1String(caption); }, 10000);
    }
    // Drags a control of the main window by dx pixels from its centre.
    void Drag(const char* part, int dx)
    {
        TKImage& control = NamedPart<TKImage>(*main, part);
        const QPoint from = control.rect().center();
        // Press, move and release make a full drag, so the control acts on the release point dx
        // pixels from its centre.
        QTest::mousePress(&control, Qt::LeftButton, {}, from);
        QTest::mouseMove(&control, from + QPoint(dx, 0));
        QTest::mouseRelease(&control, Qt::LeftButton, {}, from + QPoint(dx, 0));
    }
    // The playlist's row of an entry, double-clicked.
    void DoubleClickEntry(int index)
    {
        TKPaintbox& list = NamedPart<TKPaintbox>(*playlist, "imgPlaylist");
        // Repainting first lays out the rows that IndexAtY reads.
        list.repaint();
        int y = 0;
        // Scans pixel rows from the top until one maps to the entry. Reaching the height means the
        // entry is not on screen.
        while (y < list.height() && playlist->IndexAtY(y) != index)
            ++y;
        ASSERT_LT(y, list.height()) << "entry " << index << " shows";
        // A user's double click: a click, then the second press.
        QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(5, y));
        QTest::mouseDClick(&list, Qt::LeftButton, {}, QPoint(5, y));
    }

    std::unique_ptr<TfrmPlaylist> playlist;
    std::unique_ptr<TfrmMediaControls> controls;
    std::unique_ptr<TfrmSearch> search;
    TKMprisAdapter adapter;
};

TEST_F(CommandRowsTest, EachEntryPointRunsTheRowItNamesWithItsArgument)
{
    // The slider's position as a share of its range; for example, 2500 in a range of 0 to 10000 is
    // 0.25.
    const auto volumeShown = [this] {
        const TKPanelValue v = main->ShownVolume();
        return static_cast<double>(v.Value - v.Min) / static_cast<double>(v.Max - v.Min);
    };
    const struct {
        const char* Way;
        std::function<void()> Act;
        std::function<void()> Check;
    } cases[] = {
        {"the volume slider", [&] { Drag(GUI.Main.VolumeSeekBar.Visible ? "imgVolumeSeekbarBar" : "imgVolume", -30); },
         [this] {
             EXPECT_LT(system->Volume(), 0.5);
             // The shown value rounded down to a hundred is what reaches the play system; for
             // example, 3456 shown plays as 3400.
             EXPECT_EQ(main->ShownVolume().Value - main->ShownVolume().Value % 100, system->VolumeBar().Position)
                 << "what the slider shows plays";
         }},
        {"a client's volume", [this] { adapter.SetVolume(0.25); },
         [&] {
             EXPECT_DOUBLE_EQ(system->Volume(), 0.25);
             EXPECT_DOUBLE_EQ(volumeShown(), 0.25) << "the slider moved";
         }},
        {"the balance slider", [&] { Drag("imgBalanceBar", 20); },
         [this] {
             EXPECT_GT(Config->Balance, 100);
             EXPECT_EQ(Config->Balance, GUI.Main.Balance.Value);
             EXPECT_EQ(main->StatusText(), BalanceText(Config->Balance));
         }},
        {"the balance slider's reset",
         [this] {
             // Moves the balance off centre first, so the right-click reset can be seen returning
             // it to 100.
             RunCommand(C::SetBalance, 150);
             QTest::mouseClick(&NamedPart<TKImage>(*main, "imgBalanceBar"), Qt::RightButton);
         },
         [this] {
             EXPECT_EQ(Config->Balance, 100);
             EXPECT_EQ(GUI.Main.Balance.Value, 100);
             EXPECT_EQ(main->StatusText(), u"[ Balance Center ]");
         }},
        {"a speed hot key", [] { RunHotKeyAction(37); },
         [this] {
             // The speeds checked here rise 25 % a step: 6 is 150 %, 2 is a rate of 0.5, and 4,
             // set in the hostile test, is normal speed.
             EXPECT_EQ(system->Speed(), 6);
             EXPECT_EQ(GUI.MediaControls.SpeedSeekBar.Value, 6) << "the media controls' slider";
             EXPECT_EQ(main->StatusText(), u"[ Speed 150 % ]");
         }},
        {"an equalizer band's command", [] { RunCommand(EqualizerBandCommand(2), 20); },
         [this] {
             // Band index 2 set to 20 shows both in the play system and on the band's slider.
             EXPECT_EQ(system->EqualizerSliders()[2], 20);
             EXPECT_EQ(GUI.MediaControls.Equalizer[2].Value, 20) << "the band's slider";
             EXPECT_EQ(main->StatusText(), u"Equalizer 310 Hz: +8 db");
         }},
        {"an equalizer band's reset",
         [this] {
             // Band 9 is moved to 3 first, so the right-click reset to the neutral value can be
             // seen.
             RunCommand(EqualizerBandCommand(9), 3);
             QTest::mouseClick(&NamedPart<TKImage>(*controls, "imgEQ9Bar"), Qt::RightButton);
         },
         [this] {
             EXPECT_EQ(system->EqualizerSliders()[9], EqualizerNeutralValue);
             EXPECT_EQ(GUI.MediaControls.Equalizer[9].Value, EqualizerNeutralValue);
         }},
        {"a client's rate", [this] { adapter.SetRate(0.5); },
         [this] {
             EXPECT_EQ(system->Speed(), 2);
             EXPECT_EQ(GUI.MediaControls.SpeedSeekBar.Value, 2);
         }},
        {"the progress slider",
         [&] { Drag(GUI.Main.ProgressSeekBar.Visible ? "imgProgressSeekbarBar" : "imgProgressBar", 60); },
         [this] {
             // A drag of 60 pixels right from the centre of the slider for a 20-second file lands
             // past one second.
             EXPECT_GT(adapter.PositionUs(), 1'000'000);
             const TKSMain& m = GUI.Main;
             EXPECT_EQ(m.ProgressSeekBar.Visible ? m.ProgressSeekBar.Value : m.ProgressBar.Value,
                       system->Properties().Progress.Value().Position)
                 << "the medium plays where the slider was let go";
         }},
        {"a client's position", [this] { adapter.SetPosition(adapter.State().Track.Id, 7'000'000); },
         [this] { EXPECT_NEAR(static_cast<double>(adapter.PositionUs()), 7e6, 1e5); }},
        {"a client's seek", [this] { adapter.Seek(4'000'000); },
         [this] { EXPECT_NEAR(static_cast<double>(adapter.PositionUs()), 4e6, 2e5); }},
        {"a double-click on the playlist", [this] { DoubleClickEntry(1); }, [this] { EXPECT_TRUE(Plays("second")); }},
        {"the search window",
         [this] {
             search = std::make_unique<TfrmSearch>();
             search->show();
             // Typing the caption and then Return in the keyword field plays and selects the
             // matching second entry.
             QTest::keyClicks(search->edtKeyword, QStringLiteral("second"));
             QTest::keyClick(search->edtKeyword, Qt::Key_Return);
         },
         [this] {
             EXPECT_TRUE(Plays("second"));
             EXPECT_TRUE(PlaylistGetItem(1)->Selected);
         }},
        {"a client's address",
         [this] {
             // A new 3-second file that is not in the playlist: opening its file address adds a
             // third entry and plays it.
             const std::filesystem::path third = home() / "third.wav";
             WriteSilence(third, 3);
             EXPECT_TRUE(adapter.OpenUri(QUrl::fromLocalFile(QString::fromStdString(third.string())).toString()));
         },
         [this] {
             EXPECT_EQ(PlaylistCount(), 3);
             EXPECT_TRUE(Plays("third"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Way);
        // Every case starts from the same state: the first entry playing, the volume at half of 0
        // to 10000, and the balance centred.
        PlayFirst();
        main->ShowVolume({0, 10000, 5000});
        SetVolumeShare(0.5);
        RunCommand(C::SetBalance, 100);
        c.Act();
        c.Check();
    }
}

TEST_F(CommandRowsTest, AHostileArgumentIsRefusedByItsRowWhicheverWayItComes)
{
    // The base state that every hostile call must leave untouched: 5 seconds in, half volume,
    // speed 4 and the balance centred.
    PlayFirst();
    adapter.SetPosition(adapter.State().Track.Id, 5'000'000);
    main->ShowVolume({0, 10000, 5000});
    SetVolumeShare(0.5);
    RunCommand(C::Speed, 4);
    RunCommand(C::SetBalance, 100);
    const auto snapshot = [this] {
        // The position is compared in tenths of a second.
        return std::tuple(system->Volume(), main->ShownVolume().Value, system->Speed(), Config->Balance,
                          adapter.PositionUs() / 100'000, PlaylistCount(), Playing(), system->EqualizerSliders());
    };
    const auto before = snapshot();
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const int64_t end = system->Properties().Progress.Value().Max;
    // The 21-character prefix plus the maximum length in letters exceeds the address limit by 21.
    const std::u16string tooLong = u"http://radio.example/" + std::u16string(keyhook::kMaxMprisUriLength, u'a');
    // Each argument is out of its command's range or of the wrong type. The cases are NaN,
    // infinities and an integer for a volume share, and negative or past-the-end positions. They
    // also include a balance outside 0 to 200, speeds outside 1 to 10, and bands outside 0 to
    // EqualizerMaxValue or given as a double. Finally come playlist indexes other than 0 and 1,
    // and addresses of another host, with no host or with another scheme.
    const struct {
        C Command;
        TKArgument Argument;
    } hostile[] = {
        {C::SetVolume, nan},
        {C::SetVolume, inf},
        {C::SetVolume, -inf},
        {C::SetVolume, int64_t{1}}, // not a share
        {C::SeekTo, int64_t{-1}},
        {C::SeekTo, 5.0},
        {C::SetPosition, int64_t{-1}},
        {C::SetPosition, end + 1},
        {C::SetBalance, int64_t{-1}},
        {C::SetBalance, int64_t{201}},
        {C::Speed, int64_t{0}},
        {C::Speed, int64_t{11}},
        {C::Speed, int64_t{1} << 40},
        {C::EqualizerBand1, int64_t{-1}},
        {C::EqualizerBand10, int64_t{EqualizerMaxValue + 1}},
        {C::EqualizerBand3, 12.0},
        {C::PlayEntry, int64_t{-1}},
        {C::PlayEntry, int64_t{2}},
        {C::OpenUri, tooLong},
        {C::OpenUri, u"file://otherhost/m/a.wav"},
        {C::OpenUri, u"http:///live"},
        {C::OpenUri, u"cdda://1"},
        {C::OpenUri, int64_t{0}},
    };
    // Each argument must be refused both by CheckedArgument and by RunCommand, and must leave
    // every value in the snapshot as it was.
    for (const auto& h : hostile) {
        SCOPED_TRACE(CommandSpec(h.Command)->Name);
        EXPECT_FALSE(CheckedArgument(*CommandSpec(h.Command), h.Argument));
        EXPECT_FALSE(RunCommand(h.Command, h.Argument));
        EXPECT_EQ(snapshot(), before);
    }
    // The same, given to the adapter as a client's call would reach it past
    // the bus's own checks.
    adapter.SetVolume(nan);
    adapter.SetVolume(-inf);
    EXPECT_FALSE(adapter.OpenUri(QString::fromStdU16String(tooLong)));
    EXPECT_FALSE(adapter.OpenUri(QStringLiteral("file://otherhost/m/a.wav")));
    adapter.SetPosition(adapter.State().Track.Id, -1);
    EXPECT_EQ(snapshot(), before);

    // Shares beyond the ends are the ends, as the interface asks.
    EXPECT_EQ(CheckedArgument(*CommandSpec(C::SetVolume), 1.5), TKArgument(1.0));
    EXPECT_EQ(CheckedArgument(*CommandSpec(C::SetVolume), -0.5), TKArgument(0.0));
    // The end position itself is accepted; only end + 1 is refused above.
    EXPECT_EQ(CheckedArgument(*CommandSpec(C::SetPosition), end), TKArgument(end));
}

// A file address of this machine becomes a path, with its percent escapes decoded as raw bytes. An
// http or https address stays exactly as given.
TEST(CommandRowUris, FilesOfThisMachineByTheirBytesAndAddressesAsTheyStand)
{
    const struct {
        const char* Uri;
        std::optional<std::u16string> Entry;
    } cases[] = {
        {"file:///m/a%20b.mp3", u"/m/a b.mp3"},
        {"file://localhost/m/a.mp3", u"/m/a.mp3"},
        {"file://LOCALHOST/m/a.mp3", u"/m/a.mp3"},
        {"file:///m/%E9t%E9.mp3", FileNameToUtf16("/m/\xE9t\xE9.mp3")},
        {"file:///m/%C3%A9.mp3", u"/m/\u00e9.mp3"},
        {"file://otherhost/m/a.mp3", std::nullopt},
        {"file:m/a.mp3", std::nullopt},
        {"file:", std::nullopt},
        {"http://radio.example/live", u"http://radio.example/live"},
        {"HTTPS://radio.example/live", u"HTTPS://radio.example/live"},
        {"http:///live", std::nullopt},
        {"cdda://1", std::nullopt},
        {"/m/a.mp3", std::nullopt},
        {"", std::nullopt},
    };
    const TKCommandSpec& open = *CommandSpec(C::OpenUri);
    for (const auto& c : cases) {
        // The address is passed as UTF-16. An accepted one comes back as the playlist entry's
        // text, and a refused one comes back as no value.
        const std::optional<TKArgument> entry = CheckedArgument(open, QString::fromUtf8(c.Uri).toStdU16String());
        EXPECT_EQ(entry, c.Entry ? std::optional<TKArgument>(*c.Entry) : std::nullopt) << c.Uri;
    }
    // The prefix has 21 characters, so this address is exactly kMaxMprisUriLength long and passes,
    // while one more letter makes it be refused.
    const std::u16string longest = u"http://radio.example/" + std::u16string(keyhook::kMaxMprisUriLength - 21, u'a');
    EXPECT_TRUE(CheckedArgument(open, longest));
    EXPECT_FALSE(CheckedArgument(open, longest + u'a'));
}

} // namespace
} // namespace ktest
