/*
 * Tests for the media-controls window: its ten equalizer bands, its speed slider, the preset menu
 * and preset dialogs, its caption and its context menus. The fixture loads the built-in skin into
 * the process-wide skin record and builds settings, a play system, a main window and the form. The
 * main window is the action view and shows the status texts the tests read. Each test sends Qt
 * mouse, menu or context events to named skin parts. It then checks the slider record, the play
 * system's equalizer, the settings and the status text, with ScriptedDialogs answering the file
 * dialogs and recording every prompt and message.
 */
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "core/text/klanguage.h"
#include "forms/main/mainform.h"
#include "forms/mediacontrols/mediacontrolsform.h"
#include "forms/video/videoform.h"
#include "playback/ksystem.h"
#include "scripteddialogs.h"
#include "skin/barpopupmenu.h"
#include "skin/kskinapply.h"
#include "skin/kskinelements.h"
#include "skin/kskinload.h"
#include "temphome.h"
#include "zip/ziphandler.h"

using namespace kolvarin;

namespace {

// Each test gets a fresh temporary home, fresh settings and a fresh form, so values changed by one
// test do not reach the next.
class MediaControlsTest : public ktest::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ResetProcessFlags();
        // The show/hide test relies on this: hiding and showing update Config->MediaConVis only
        // while the program counts as started.
        AppInitialized = true;
        Config = new TKConfig();
        Config->SetDefaults();
        SetDefaultLanguage(Language);
        // The preset test writes its files under data/presets in the temporary directory, and the
        // preset menu finds them through this path.
        ApplicationPath = dir().path().string() + "/";
        system_ = std::make_unique<TKSystem>();
        InitGUI(skin_);
        TZipHandler zip;
        // LastSkinError is streamed only when the load fails, so the test output says why.
        ASSERT_EQ(LoadSkinByName(skin_, kDefaultSkinName, true, zip), kSkinLoaded) << LastSkinError();
        main_ = std::make_unique<TfrmMain>(skin_);
        // The user actions report to this main window, so it must exist and be the action view
        // before any slider is moved.
        SetActionView(main_.get());
        form_ = std::make_unique<TfrmMediaControls>(skin_);
        form_->System = system_.get();
        // Only the media-controls slot is filled, so only this form gets its parts. The video test
        // applies the skin to its own window later.
        ApplySkin(TKSkinWindows{nullptr, nullptr, form_.get(), nullptr, nullptr});
        // The start states of the application states.
        setRange(speed(), 1, 10, TfrmMediaControls::DefaultSpeed);
        for (int i = 0; i < 10; ++i)
            setRange(band(i), 0, 24, 12);
        // Thumbs are placed from the values just set. Tests that change a Value directly call this
        // again before they touch a thumb.
        form_->PlaceSliders();
        form_->show();
        // Mouse events need the widgets laid out on screen. Without this wait, clicks could land
        // before the form has any geometry.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }

    void TearDown() override
    {
        // The form goes first and the action view is cleared before the main window is destroyed,
        // so the actions never point at a freed window.
        form_.reset();
        SetActionView(nullptr);
        main_.reset();
        system_.reset();
        // skin_ refers to GUI, so this frees the same record the fixture loaded.
        FreeGUI(GUI);
        GUI.Loaded = false;
        delete Config;
        Config = nullptr;
        ResetProcessFlags();
        TempHomeTest::TearDown();
    }

    // Presses the thumb in its middle, drags it to the given point of its
    // background (both in the background's coordinates) and releases it.
    void drag(TKImage& background, TKImage& thumb, QPoint to)
    {
        // The press lands on the thumb, so the thumb takes the whole drag. The target is given in
        // the background's coordinates, turned into form coordinates, then mapped into the
        // thumb's. Targets beyond the track, such as 20 pixels past an end, are expected to stop
        // at that end's value.
        const QPoint grab = thumb.rect().center();
        QTest::mousePress(&thumb, Qt::LeftButton, {}, grab);
        QTest::mouseMove(&thumb, thumb.mapFrom(form_.get(), background.geometry().topLeft() + to));
        QTest::mouseRelease(&thumb, Qt::LeftButton, {},
                            thumb.mapFrom(form_.get(), background.geometry().topLeft() + to));
    }
    // Writes only the skin record: neither the thumb's position nor the play system changes here.
    static void setRange(TKSSeekBar& bar, int min, int max, int value)
    {
        bar.Min = min;
        bar.Max = max;
        bar.Value = value;
    }
    // Indices 0 to 9 are the bands the tests use.
    TKSSeekBar& band(int i) { return skin_.MediaControls.Equalizer[i]; }
    TKSSeekBar& speed() { return skin_.MediaControls.SpeedSeekBar; }
    // A band's slider: its background and its thumb.
    TKImage& background(int i) const
    {
        return NamedPart<TKImage>(*form_, ("imgEQ" + std::to_string(i) + "Background").c_str());
    }
    TKImage& thumb(int i) const { return NamedPart<TKImage>(*form_, ("imgEQ" + std::to_string(i) + "Bar").c_str()); }
    std::u16string status() const { return main_->StatusText(); }

    // The slider values the tests read are therefore the ones the user actions change.
    TKGUI& skin_ = GUI; // the user actions work on the process-wide record
    std::unique_ptr<TKSystem> system_;
    std::unique_ptr<TfrmMain> main_; // shows the status texts
    std::unique_ptr<TfrmMediaControls> form_;
    // Each answer queued on it serves one dialog. With no answer queued, the dialog behaves as
    // cancelled.
    ktest::ScriptedDialogs dialogs_;
};

TEST_F(MediaControlsTest, DraggingABandToItsEndsSetsTheGainEverywhere)
{
    struct Case {
        int band;
        bool top;
        int value;
        std::u16string status;
    };
    // The top end gives the highest value. Band 0 is 60 Hz, band 4 is 1 KHz and band 9 is 16 KHz,
    // as the expected statuses show.
    const Case cases[] = {
        {0, true, 24, u"Equalizer 60 Hz: +12 db"},
        {9, false, 0, u"Equalizer 16 KHz: -12 db"},
        {4, true, 24, u"Equalizer 1 KHz: +12 db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        TKImage& bg = background(c.band);
        // Twenty pixels above the top or below the bottom of the track, so the value must stop at
        // the end rather than follow the mouse.
        drag(bg, thumb(c.band), QPoint(bg.width() / 2, c.top ? -20 : bg.height() + 20));
        EXPECT_EQ(band(c.band).Value, c.value);
        EXPECT_EQ(system_->EqualizerSliders()[c.band], c.value);
        EXPECT_EQ(Config->Equalizer[c.band], c.value);
        EXPECT_EQ(status(), c.status);
    }
    // Band 1 is never dragged in this test, so it must still hold the middle value set up by the
    // fixture.
    EXPECT_EQ(system_->EqualizerSliders()[1], 12) << "other bands keep their values";
}

TEST_F(MediaControlsTest, DraggingTheSpeedSetsTheRateAndShowsIt)
{
    TKImage& bg = NamedPart<TKImage>(*form_, "imgSpeedBackground");
    drag(bg, NamedPart<TKImage>(*form_, "imgSpeedBar"), QPoint(bg.width() / 2, -20));
    // The speed range's top, 10, shows as 250 %.
    EXPECT_EQ(speed().Value, 10);
    EXPECT_EQ(Config->Speed, 10);
    EXPECT_EQ(status(), u"[ Speed 250 % ]");
}

TEST_F(MediaControlsTest, AClickOnATrackTakesItsThumbThereAndActsAsADragReleasedThere)
{
    struct Case {
        const char* what;
        TKImage* track;
        TKSSeekBar* bar;
        bool top;
        bool doubleClick;
        int value;
        std::u16string status;
    };
    // The pointers refer to fixture members, which stay alive for the whole test.
    const Case cases[] = {
        {"band 0, top", &background(0), &band(0), true, false, 24, u"Equalizer 60 Hz: +12 db"},
        {"band 9, bottom", &background(9), &band(9), false, false, 0, u"Equalizer 16 KHz: -12 db"},
        // A double click on the track is two clicks there, not the thumb's reset.
        {"band 4, double", &background(4), &band(4), true, true, 24, u"Equalizer 1 KHz: +12 db"},
        {"speed, top", &NamedPart<TKImage>(*form_, "imgSpeedBackground"), &speed(), true, false, 10,
         u"[ Speed 250 % ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The track's top row (y 0) or its last row (height minus 1), both inside the background,
        // so the click reaches the track itself and not beyond it.
        const QPoint at(c.track->width() / 2, c.top ? 0 : c.track->height() - 1);
        if (c.doubleClick)
            QTest::mouseDClick(c.track, Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(c.track, Qt::LeftButton, {}, at);
        EXPECT_EQ(c.bar->Value, c.value);
        EXPECT_EQ(status(), c.status);
    }
    EXPECT_EQ(system_->EqualizerSliders()[0], 24);
    EXPECT_EQ(Config->Speed, 10);
    EXPECT_EQ(band(1).Value, 12) << "other bands keep their values";
}

TEST_F(MediaControlsTest, RightClickOrDoubleClickResetsASlider)
{
    // Both values are set away from their defaults so that a reset can be seen.
    band(3).Value = 20;
    speed().Value = 9;
    form_->PlaceSliders();
    // A right click on a band's thumb returns it to 12, which shows as +0 db.
    QTest::mouseClick(&thumb(3), Qt::RightButton);
    EXPECT_EQ(band(3).Value, 12);
    EXPECT_EQ(system_->EqualizerSliders()[3], 12);
    EXPECT_EQ(status(), u"Equalizer 600 Hz: +0 db");

    // The setting is set to 9 first, so the reset's write of 4 can be seen in the settings.
    Config->Speed = 9;
    QTest::mouseDClick(&NamedPart<TKImage>(*form_, "imgSpeedBar"), Qt::LeftButton);
    EXPECT_EQ(speed().Value, 4);
    EXPECT_EQ(Config->Speed, 4);
    EXPECT_EQ(status(), u"[ Speed 100 % ]");
    const QPoint placed = NamedPart<TKImage>(*form_, "imgSpeedBar").pos();
    // Placing the sliders again does not move the thumb, which shows the reset already placed it
    // at value 4.
    form_->PlaceSliders();
    EXPECT_EQ(NamedPart<TKImage>(*form_, "imgSpeedBar").pos(), placed) << "the thumb sits where value 4 belongs";
}

TEST_F(MediaControlsTest, MovingWithoutTheButtonChangesNothing)
{
    const QPoint before = thumb(2).pos();
    // MouseMove is called directly, with no button held for the band and with ssRight for the
    // speed thumb. Neither call may change a value, move a thumb or write a status.
    thumb(2).MouseMove(0, 2, -30);
    NamedPart<TKImage>(*form_, "imgSpeedBar").MouseMove(ssRight, 2, -30);
    EXPECT_EQ(band(2).Value, 12);
    EXPECT_EQ(speed().Value, 4);
    EXPECT_EQ(thumb(2).pos(), before);
    EXPECT_TRUE(status().empty());
}

TEST_F(MediaControlsTest, PresetMenuListsTheFolderAndLoadsTheChosenFile)
{
    form_->BuildPresetMenu();
    // Before any file exists the folder is absent, and the submenu is built empty rather than
    // failing.
    EXPECT_TRUE(form_->Presets1->actions().isEmpty()) << "no preset folder: an empty submenu";

    std::string rock = "// Rock\r\n";
    // Band i gets i - 5 dB, so the slider value is i - 5 + 12 = i + 7. For example, EQBand0 [ -5 ]
    // gives 7.
    for (int i = 0; i < 10; ++i)
        rock += "EQBand" + std::to_string(i) + " [ " + std::to_string(i - 5) + " ]\r\n";
    dir().write("data/presets/Rock & Roll.keqp", rock);
    dir().write("data/presets/Flat.keqp", "EQBand0 [ 0 ]\r\n");
    dir().write("data/presets/notes.txt", "not a preset");
    form_->BuildPresetMenu();
    const QList<QAction*> items = form_->Presets1->actions();
    // The .txt file is not listed. Flat comes before Rock & Roll, and an item's data is its place
    // in that order, so Rock & Roll carries 1.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "Flat");
    EXPECT_EQ(items[1]->text(), "Rock && Roll") << "the ampersand is shown, not an access key";
    EXPECT_EQ(items[1]->data().toInt(), 1);

    items[1]->trigger();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(band(i).Value, i + 7) << i;
    EXPECT_EQ(system_->EqualizerSliders()[0], 7);
    // Band 9 sits at 16, which is +4 dB; the default preset then brings it back to the middle.
    const QPoint raised = thumb(9).pos();

    form_->DefaultPreset1->trigger();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(band(i).Value, 12) << i;
    EXPECT_GT(thumb(9).pos().y(), raised.y()) << "the thumb went back down to 0 dB";
}

TEST_F(MediaControlsTest, PresetFilesLoadAndSaveThroughTheDialogs)
{
    using Kind = ktest::ScriptedDialogs::Kind;
    const std::u16string file = (dir().path() / "mine.keqp").u16string();
    band(0).Value = 2;
    form_->PlaceSliders();
    QTest::mouseClick(&thumb(1), Qt::RightButton); // hands the sliders to the play system
    dialogs_.saveAnswers = {file};
    // The save answer writes band 0's value of 2. The default preset then sets 12, and the load
    // brings the 2 back from the file.
    form_->SavePreset1->trigger();
    form_->DefaultPreset1->trigger();
    EXPECT_EQ(band(0).Value, 12);
    dialogs_.openAnswers = {{file}};
    form_->LoadPreset1->trigger();
    EXPECT_EQ(band(0).Value, 2);
    EXPECT_TRUE(dialogs_.Messages().isEmpty());
    ASSERT_EQ(dialogs_.prompts.size(), 2u);
    const ktest::ScriptedDialogs::Prompt& save = dialogs_.prompts[0];
    const ktest::ScriptedDialogs::Prompt& load = dialogs_.prompts[1];
    EXPECT_EQ(save.kind, Kind::SaveFile);
    EXPECT_EQ(save.title, u"Save Kolvarin Equalizer preset...");
    EXPECT_EQ(save.suffix, u"keqp") << "a name typed without an extension becomes a preset";
    EXPECT_EQ(load.kind, Kind::OpenFiles);
    EXPECT_EQ(load.title, u"Load Kolvarin Equalizer preset...");
    EXPECT_FALSE(load.several);
    for (const auto& prompt : {save, load}) {
        EXPECT_EQ(prompt.filter, u"Kolvarin Equalizer Preset (*.keqp)");
        EXPECT_EQ(prompt.owner, form_.get());
    }

    // No answers are queued now, so both dialogs come back cancelled.
    form_->LoadPreset1->trigger();
    form_->SavePreset1->trigger();
    EXPECT_TRUE(dialogs_.Messages().isEmpty()) << "a cancelled dialog does nothing";

    // The folder does not exist, so the load cannot read the file and the save cannot write it.
    // Each produces one warning, and the sliders keep their values.
    const std::u16string missing = (dir().path() / "no" / "such.keqp").u16string();
    dialogs_.openAnswers = {{missing}};
    dialogs_.saveAnswers = {missing};
    form_->LoadPreset1->trigger();
    form_->SavePreset1->trigger();
    const std::vector<ktest::ScriptedDialogs::Prompt> messages = dialogs_.Of(Kind::Message);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, u"The equalizer preset \"" + missing + u"\" cannot be read.");
    EXPECT_EQ(messages[1].text, u"The equalizer preset \"" + missing + u"\" cannot be written.");
    EXPECT_EQ(messages[0].title, u"Kolvarin");
    EXPECT_EQ(messages[0].icon, shell::MessageIcon::Warning);
    EXPECT_EQ(band(0).Value, 2) << "a failed load keeps the sliders";
}

TEST_F(MediaControlsTest, ShowingAndHidingFollowTheSettingAfterStartUp)
{
    std::vector<bool> told; // to the main menu's check mark
    // The callback records each visibility change it is told about, in order.
    form_->OnShowHide = [&told](bool visible) { told.push_back(visible); };
    form_->hide();
    EXPECT_FALSE(Config->MediaConVis);
    form_->show();
    EXPECT_TRUE(Config->MediaConVis);
    EXPECT_EQ(told, (std::vector<bool>{false, true}));

    // With the program no longer counting as started, hiding leaves the setting alone and the
    // callback is not called.
    AppInitialized = false;
    form_->hide();
    EXPECT_TRUE(Config->MediaConVis) << "start-up and shutdown arrange the windows themselves";
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(MediaControlsTest, APressOnTheCaptionActivatesItAndDeactivatesTheMainCaption)
{
    // Bitmaps[0] is the inactive picture and Bitmaps[1] the active one. The pictures must differ,
    // or the comparisons below would prove nothing.
    ASSERT_NE(skin_.Main.CaptionBar.Bitmaps[0], skin_.Main.CaptionBar.Bitmaps[1]);
    SkinSetCaptionActive(skin_, NamedPart<TKImage>(*main_, "imgCaptionbar"), skin_.Main.CaptionBar, true);
    QTest::mousePress(&NamedPart<TKImage>(*form_, "imgCaptionbar"), Qt::RightButton, {}, QPoint(3, 3));
    QTest::mouseRelease(&NamedPart<TKImage>(*form_, "imgCaptionbar"), Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(NamedPart<TKImage>(*form_, "imgCaptionbar").Picture(), skin_.MediaControls.CaptionBar.Bitmaps[1]);
    EXPECT_EQ(NamedPart<TKImage>(*main_, "imgCaptionbar").Picture(), skin_.Main.CaptionBar.Bitmaps[0]);

    // With shutdown under way, activating the form leaves the main caption showing as active.
    AppKilled = true;
    SkinSetCaptionActive(skin_, NamedPart<TKImage>(*main_, "imgCaptionbar"), skin_.Main.CaptionBar, true);
    form_->FormActivate();
    EXPECT_EQ(NamedPart<TKImage>(*main_, "imgCaptionbar").Picture(), skin_.Main.CaptionBar.Bitmaps[1])
        << "nothing once shutdown began";
}

TEST_F(MediaControlsTest, APressOnTheVideoCaptionShowsTheOtherCaptionsInactive)
{
    TfrmVideo video(skin_);
    ApplySkin(TKSkinWindows{nullptr, nullptr, nullptr, &video, nullptr});
    SkinSetCaptionActive(skin_, NamedPart<TKImage>(*main_, "imgCaptionbar"), skin_.Main.CaptionBar, true);
    SkinSetCaptionActive(skin_, NamedPart<TKImage>(*form_, "imgCaptionbar"), skin_.MediaControls.CaptionBar, true);
    // The video window's part is named imgCaptionBar, with a capital B, unlike the caption parts
    // of the other windows.
    QTest::mousePress(&NamedPart<TKImage>(video, "imgCaptionBar"), Qt::RightButton, {}, QPoint(3, 3));
    QTest::mouseRelease(&NamedPart<TKImage>(video, "imgCaptionBar"), Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(NamedPart<TKImage>(video, "imgCaptionBar").Picture(), skin_.Video.CaptionBar.Bitmaps[1]);
    EXPECT_EQ(NamedPart<TKImage>(*main_, "imgCaptionbar").Picture(), skin_.Main.CaptionBar.Bitmaps[0]);
    EXPECT_EQ(NamedPart<TKImage>(*form_, "imgCaptionbar").Picture(), skin_.MediaControls.CaptionBar.Bitmaps[0]);
}

TEST_F(MediaControlsTest, ContextMenusBelongToTheBackgroundAndTheCaption)
{
    // The point (5, 60) lies on the form's background, below the caption. The caption test uses
    // (5, 5).
    QContextMenuEvent onForm(QContextMenuEvent::Mouse, QPoint(5, 60),
                             NamedPart<TKImage>(*form_, "imgForm").mapToGlobal(QPoint(5, 60)));
    QApplication::sendEvent(&NamedPart<TKImage>(*form_, "imgForm"), &onForm);
    EXPECT_TRUE(NamedPart<QMenu>(*form_, "popmMediaControls").isVisible());
    NamedPart<QMenu>(*form_, "popmMediaControls").hide();
    QContextMenuEvent onCaption(QContextMenuEvent::Mouse, QPoint(5, 5),
                                NamedPart<TKImage>(*form_, "imgCaptionbar").mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&NamedPart<TKImage>(*form_, "imgCaptionbar"), &onCaption);
    EXPECT_FALSE(NamedPart<QMenu>(*form_, "popmMediaControls").isVisible()) << "the caption carries the main menu";
}

// The equalizer menu is short: its side caption is drawn whole within the
// bar, not run off its top ("KMe" was all one saw).
TEST_F(MediaControlsTest, TheMenusSideCaptionStandsWholeInItsBar)
{
    auto& menu = NamedPart<TBarPopupMenu>(*form_, "popmMediaControls");
    QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(5, 60),
                           NamedPart<TKImage>(*form_, "imgForm").mapToGlobal(QPoint(5, 60)));
    QApplication::sendEvent(&NamedPart<TKImage>(*form_, "imgForm"), &open);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    const QImage shown = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    menu.hide();
    // The two pixels taken off the bar's width keep the scan inside the black bar. The rows
    // scanned stop above the skin's picture, which sits at the bar's bottom.
    const int bar = menu.BarWidth() - 2;
    ASSERT_GT(bar, 0);
    // The caption is white on the bar's black; the skin's picture sits at the
    // bar's bottom.
    int top = -1, letters = 0;
    for (int y = 0; y < shown.height() - menu.Bitmap().height(); ++y)
        for (int x = 0; x < bar; ++x)
            if (qGray(shown.pixel(x, y)) > 160) {
                ++letters;
                if (top < 0)
                    top = y;
            }
    EXPECT_GT(letters, 40) << "a caption shows";
    EXPECT_GE(top, 3) << "the caption runs off the bar's top";
}

} // namespace
