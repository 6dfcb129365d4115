// The main-window fixture (in a test_ file, so the folder's glob takes it).
#include "mainformfixture.h"

#include <fstream>

#include <QTest>

#include "core/playlist/kplaylistprocs.h"
#include "core/system/kpaths.h"
#include "forms/commands/useractions.h"
#include "playback/kbass.h"
#include "skin/kskinapply.h"
#include "skin/kskinload.h"
#include "zip/ziphandler.h"

using namespace kolvarin;

namespace ktest {

// The order matters: the skin loads before ApplySkin, the main window is shown before it follows
// the play system, and AppInitialized comes last.
void MainFormTest::SetUp()
{
    TempHomeTest::SetUp();
    UserPath = home().string() + "/";
    Config = new TKConfig();
    Config->SetDefaults();
    Config->Notifications.ShowMsgBoxOnProblems = false;
    TKConfig::FillKnownExtensions(Config->AcceptedExtensions);
    Config->OFAReadTime = false;
    Config->OFAReadID3Tag = false;
    Playlist = new TKPlaylist();
    PlaylistItemIndex = -1;
    ResetProcessFlags();
    // Device 0 is BASS's no-sound device, so no audio hardware is needed.
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    InitGUI(GUI);
    TZipHandler zip;
    ASSERT_EQ(LoadSkinByName(GUI, kDefaultSkinName, true, zip), kSkinLoaded) << LastSkinError();
    main = std::make_unique<TfrmMain>();
    // The main window becomes the target of user actions before the skin is applied.
    SetActionView(main.get());
    TKSkinWindows windows;
    windows.Main = main.get();
    ApplySkin(windows);
    main->show();
    system = new TKSystem();
    PlaySystem = system;
    main->FollowPlaySystem(*system);
    AppInitialized = true;
}

// Teardown runs roughly in reverse: the system goes before the main window that follows it, and
// the globals are cleared so that no pointer dangles.
void MainFormTest::TearDown()
{
    // Clears the hooks that tests installed.
    UserActionHooks() = {};
    delete system;
    PlaySystem = nullptr;
    SetActionView(nullptr);
    main.reset();
    BASS_Free();
    delete Playlist;
    Playlist = nullptr;
    delete Config;
    Config = nullptr;
    FreeGUI(GUI);
    GUI.Loaded = false;
    ResetProcessFlags();
    TempHomeTest::TearDown();
}

QPoint MainFormTest::Centre(const TKSButton& element)
{
    // Integer halves: FormPos (10,20) with size 31x15 gives (25,27).
    return {element.FormPos.X + element.Size.Width / 2, element.FormPos.Y + element.Size.Height / 2};
}

void MainFormTest::ClickAt(QPoint point)
{
    QWidget* control = main->childAt(point);
    ASSERT_NE(control, nullptr) << point.x() << "," << point.y();
    // The point is in main-window coordinates and is mapped into the control's coordinates.
    QTest::mouseClick(control, Qt::LeftButton, {}, control->mapFrom(main.get(), point));
}

void MainFormTest::PressAndLeave(QPoint point)
{
    QWidget* control = main->childAt(point);
    ASSERT_NE(control, nullptr);
    QTest::mousePress(control, Qt::LeftButton, {}, control->mapFrom(main.get(), point));
    // A release at (-20,-20), outside the control, must not count as a click.
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(-20, -20));
}

bool MainFormTest::Started()
{
    return QTest::qWaitFor([] { return SysActive; }, 10000);
}

void MainFormTest::WriteSilence(const std::filesystem::path& file, int seconds)
{
    // 16-bit stereo frames take 4 bytes, so 20 s is 3,528,000 data bytes.
    const uint32_t data = static_cast<uint32_t>(seconds) * 44100 * 4;
    std::string bytes = "RIFF";
    // Appends the low n bytes of v, least significant first.
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // RIFF size is the data plus 36 header bytes after this field.
    le(36 + data, 4);
    bytes += "WAVEfmt ";
    le(16, 4);
    le(1, 2); // PCM
    le(2, 2);
    le(44100, 4);
    le(44100 * 4, 4);
    le(4, 2);
    le(16, 2);
    bytes += "data";
    le(data, 4);
    // Zero samples are silence in signed 16-bit PCM.
    bytes.append(data, '\0');
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace ktest
