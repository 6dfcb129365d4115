// Where the skinned windows first appear.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/kforms.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/text/kstrings.h"
#include "dialogs/aboutform.h"
#include "dialogs/newsform.h"
#include "forms/allwindows/appstates.h"
#include "forms/playlist/playlistform.h"
#include "skin/kskinload.h"
#include "skin/windowevents.h"

namespace kolvarin {
namespace {

TEST(KFormsTest, TheSkinnedWindowsComeFirstAndTheDialogsOnceLater)
{
    // Creates only the six skinned forms; the loop below checks that each of them exists and that
    // every other form index still gives null.
    TKForms forms;
    forms.CreateSkinnedWindows();
    const TKForms::Form skinned[] = {TKForms::frmMain,
                                     TKForms::frmVideo,
                                     TKForms::frmPlaylist,
                                     TKForms::frmMediaControls,
                                     TKForms::frmVideoFullscreenControl,
                                     TKForms::frmNowPlaying};
    // Walks every form index from 0 to Count - 1, so a form added to the enumeration is checked
    // here without listing it.
    for (int i = 0; i < TKForms::Count; ++i) {
        const auto form = static_cast<TKForms::Form>(i);
        const bool isSkinned = std::find(std::begin(skinned), std::end(skinned), form) != std::end(skinned);
        EXPECT_EQ(forms.Get(form) != nullptr, isSkinned) << TKForms::Name(form);
    }
    // News() follows the frmNews slot: null before CreateDialogs, equal to Get(frmNews) after it,
    // and null again after DestroyAll.
    EXPECT_EQ(forms.News(), nullptr);
    // The first call creates the dialogs and returns true; frmConfig is still absent afterwards,
    // as the next loop expects.
    EXPECT_TRUE(forms.CreateDialogs());
    for (int i = 0; i < TKForms::Count; ++i) {
        const auto form = static_cast<TKForms::Form>(i);
        EXPECT_EQ(forms.Get(form) != nullptr, form != TKForms::frmConfig) << TKForms::Name(form);
        if (const QWidget* window = forms.Get(form)) {
            // Each created window carries its form name as its object name, which is how other
            // code finds windows by name.
            EXPECT_EQ(window->objectName(), QLatin1String(TKForms::Name(form)));
        }
    }
    EXPECT_EQ(forms.News(), forms.Get(TKForms::frmNews));
    // Kept so the second CreateDialogs, which returns false, can be seen to leave the existing
    // search window in place rather than replace it.
    const QWidget* search = forms.Get(TKForms::frmSearch);
    EXPECT_FALSE(forms.CreateDialogs());
    EXPECT_EQ(forms.Get(TKForms::frmSearch), search);
    forms.DestroyAll();
    EXPECT_EQ(forms.News(), nullptr);
}

TEST(KFormsTest, TheMainWindowAndItsDockedWindowsAppearAsOneBlockOnTheScreen)
{
    TKForms forms;
    forms.CreateAll();
    QWidget& main = *forms.Get(TKForms::frmMain);
    QWidget& playlist = *forms.Get(TKForms::frmPlaylist);
    QWidget& controls = *forms.Get(TKForms::frmMediaControls);
    // The available geometry leaves out areas such as panels, so the block must fit inside what
    // windows may use.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Together taller than half the screen, so centring the main window
    // alone would push the last one off its foot.
    main.resize(320, area.height() / 4);
    // A quarter, a third and a quarter make five sixths of the height; with 1000 pixels that is
    // 250 + 333 + 250 = 833, so the centred block starts near y = 83.
    playlist.resize(320, area.height() / 3);
    controls.resize(320, area.height() / 4);
    forms.ShowSkinnedWindows();
    // QRect::bottom() is top + height - 1, so adding one row puts the docked window directly under
    // the one above, with no gap and no overlap.
    EXPECT_EQ(playlist.geometry().topLeft(), main.geometry().bottomLeft() + QPoint(0, 1));
    EXPECT_EQ(controls.geometry().topLeft(), playlist.geometry().bottomLeft() + QPoint(0, 1));
    // The playlist lies between the main window and the controls, so uniting those two gives the
    // rectangle of the whole block.
    const QRect block = main.geometry().united(controls.geometry());
    EXPECT_TRUE(area.contains(block)) << "the whole block is on the screen";
    // Centring divides by two in integers, so one pixel of difference is allowed.
    EXPECT_LE(std::abs(block.center().y() - area.center().y()), 1) << "and centred";
    EXPECT_LE(std::abs(block.center().x() - area.center().x()), 1);

    // Taller than the screen: the top stays on it.
    playlist.resize(320, area.height());
    forms.ShowSkinnedWindows();
    // When the block cannot fit, it is clamped so the main window's top edge sits on the screen's
    // top.
    EXPECT_EQ(main.y(), area.top());
    forms.DestroyAll();
}

TEST(KFormsTest, TheWindowsShownAtStartStayWhereTheyAppeared)
{
    TKConfig config;
    config.SetDefaults();
    // The code under test reads settings through the global Config; it is reset at the end so no
    // later test sees a pointer to this local object.
    Config = &config;
    for (const bool firstStart : {true, false}) {
        SCOPED_TRACE(firstStart);
        TKForms forms;
        forms.FirstStart = firstStart;
        forms.CreateAll();
        const QWidget& main = *forms.Get(TKForms::frmMain);
        const QWidget& playlist = *forms.Get(TKForms::frmPlaylist);
        // Set after CreateAll and before ShowAtStart, so only ShowAtStart can have read them; the
        // three positions are far apart, so nothing here is docked.
        config.MainPos = {40, 30};
        config.PlaylistPos = {40, 600};
        config.MediaControlsPos = {700, 30};
        forms.ShowAtStart();
        EXPECT_TRUE(main.isVisible());
        if (firstStart)
            EXPECT_EQ(playlist.geometry().topLeft(), main.geometry().bottomLeft() + QPoint(0, 1)) << "docked";
        else
            EXPECT_EQ(main.pos(), QPoint(40, 30)) << "where the settings say";
        const QPoint mainAt = main.pos(), playlistAt = playlist.pos();
        // Arranging the windows that are already shown must not move them, whether they came
        // docked or from the settings.
        ArrangeWindows(forms.Windows());
        EXPECT_EQ(main.pos(), mainAt);
        EXPECT_EQ(playlist.pos(), playlistAt);
        forms.DestroyAll();
    }
    Config = nullptr;
}

// Start-up shows the windows before it loads the playlist; the entry played
// last must still come into view.
TEST(KFormsTest, TheStartScrollsTheEntryPlayedLastIntoView)
{
    TKConfig config;
    config.SetDefaults();
    config.LastPlayed.Remember = true;
    Config = &config;
    // The start-up step reads the global Playlist; it is deleted and reset at the end.
    Playlist = new TKPlaylist();
    TKForms forms;
    forms.CreateAll();
    // With the default skin loaded, the playlist has a line height and can report how many lines
    // it shows.
    ASSERT_EQ(forms.ChangeSkin(kDefaultSkinName), kDefaultSkinName);
    forms.ShowAtStart();
    ASSERT_GT(forms.Playlist().VisibleLines(), 0) << "the empty list was painted";
    constexpr int kCount = 300, kPlayed = 250;
    for (int i = 0; i < kCount; ++i)
        PlaylistAdd(u"entry", u"/music/" + Utf8ToUtf16(std::to_string(i)) + u".mp3", "00:01:00", false, "00");
    // The entries arrive after the windows were painted, as at a real start; the signal tells the
    // windows that the list changed.
    emit WindowEvents().PlaylistChanged();
    LastPlayedIndex = kPlayed;
    // The start step reads LastPlayedIndex, so that index is set first.
    forms.SetApplicationState("PROGRAMMSTART");
    const int64_t top = GUI.Playlist.Scrollbar.Position;
    // Together with the next check: top <= 250 < top + visible lines. With 20 visible lines, top
    // lies between 231 and 250.
    EXPECT_LE(top, kPlayed);
    EXPECT_GT(top + forms.Playlist().VisibleLines(), kPlayed);
    EXPECT_TRUE(PlaylistIsSelected(kPlayed));
    forms.DestroyAll();
    // FreeGUI releases what the shown windows put into the global GUI state.
    FreeGUI(GUI);
    delete Playlist;
    Playlist = nullptr;
    // Globals are put back to their empty values so later tests start clean.
    LastPlayedIndex = -1;
    Config = nullptr;
}

TEST(KFormsTest, WindowsThatCoverEachOtherAreFoundButDockedOnesAreNot)
{
    TKForms forms;
    forms.CreateAll();
    forms.ShowSkinnedWindows();
    // The docked windows only touch edge to edge, one row apart, which does not count as overlap.
    EXPECT_FALSE(forms.SkinnedWindowsOverlap());
    QWidget& controls = *forms.Get(TKForms::frmMediaControls);
    const QWidget& main = *forms.Get(TKForms::frmMain);
    // Moving the controls to half the main window's height puts them over its lower half.
    controls.move(main.x(), main.y() + main.height() / 2);
    EXPECT_TRUE(forms.SkinnedWindowsOverlap());
    controls.hide();
    EXPECT_FALSE(forms.SkinnedWindowsOverlap()) << "a hidden window covers nothing";
    forms.DestroyAll();
}

} // namespace
} // namespace kolvarin
