// What the configuration dialog's Apply re-applies to the skinned windows.
#include <QSlider>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "app/kconfighooks.h"
#include "app/kforms.h"
#include "core/settings/kconfig.h"
#include "core/system/kpaths.h"
#include "dialogs/configform.h"
#include "forms/allwindows/appstates.h"
#include "forms/commands/commands.h"
#include "forms/commands/useractions.h"
#include "forms/main/mainform.h"
#include "forms/video/videoform.h"
#include "skin/kskinnedmain.h"
#include "skin/kskinnedmediacontrols.h"
#include "skin/windowevents.h"
#include "temphome.h"
#include "video/dskitcolorcontrol.h"
#include "video/dskitvideowindow.h"
#include "video/kdirectshowside.h"

namespace kolvarin {
namespace {

// Each test gets a fresh global Config with defaults and a full set of forms built against it.
class ConfigHooksTest : public ::testing::Test {
protected:
    ConfigHooksTest()
    {
        // Config is filled before the forms are created and deleted only after they are destroyed.
        Config = new TKConfig();
        Config->SetDefaults();
        forms_.CreateAll();
    }
    ~ConfigHooksTest() override
    {
        forms_.DestroyAll();
        delete Config;
        Config = nullptr;
    }
    // The hooks belong to the configuration dialog owned by the forms.
    TKConfigHooks& hooks() { return forms_.ConfigDialog().Hooks; }
    // What the dialog's Apply tells after storing an area.
    static void applied(TConfigArea area) { emit WindowEvents().ConfigurationApplied(area); }
    TKSkinnedMain& main() { return *forms_.SkinWindows().Main; }

    TKForms forms_;
};

TEST_F(ConfigHooksTest, TheDialogIsBuiltWhenFirstOpenedWithItsHooks)
{
    // No dialog exists until the Configuration command runs the first time.
    EXPECT_EQ(forms_.Get(TKForms::frmConfig), nullptr);
    Action(TKCommand::Configuration)->trigger();
    auto* built = static_cast<TfrmConfig*>(forms_.Get(TKForms::frmConfig));
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(built->isVisible());
    // The dialog comes with its skin hook already set.
    EXPECT_TRUE(built->Hooks.ApplySkin);
    built->hide();
    Action(TKCommand::Configuration)->trigger();
    // A second trigger shows the same dialog again rather than building another.
    EXPECT_EQ(forms_.Get(TKForms::frmConfig), built);
    EXPECT_TRUE(built->isVisible());
    built->hide();
}

// The bars show the player's values whatever skin draws them.
TEST_F(ConfigHooksTest, ASkinChangeLeavesEveryThumbWhereItsValueIs)
{
    // ApplySkin returns the name of the skin it applied; the first call gives the bars a skin to
    // be laid out in.
    ASSERT_EQ(hooks().ApplySkin("base[default]"), "base[default]");
    Config->Volume = 2500;
    Config->Balance = 160;
    Config->Speed = 8;
    ShowStartStates(forms_.Windows());
    TKSkinnedMediaControls& controls = *forms_.SkinWindows().MediaControls;
    const auto thumbs = [&] {
        // Thirteen bars in all: volume, balance and speed, then ten equaliser bands.
        std::vector<QRect> places = {NamedPart<TKImage>(main(), "imgVolumeSeekbarBar").geometry(),
                                     NamedPart<TKImage>(main(), "imgBalanceBar").geometry(),
                                     NamedPart<TKImage>(controls, "imgSpeedBar").geometry()};
        for (int band = 0; band < 10; ++band)
            places.push_back(NamedPart<TKImage>(controls, ("imgEQ" + std::to_string(band) + "Bar").c_str()).geometry());
        return places;
    };
    const std::vector<QRect> before = thumbs();
    // Reapplying the same skin must leave every thumb exactly where it was.
    ASSERT_EQ(hooks().ApplySkin("base[default]"), "base[default]");
    EXPECT_EQ(thumbs(), before);
}

TEST_F(ConfigHooksTest, MainWindowCheckBoxesFollowTheSettings)
{
    // Both directions are run so a hook that only ever sets or only clears is caught.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        Config->PlayMode.Enabled = on;
        Config->AutoFullscreen = on;
        Config->AutoVideoResize = !on;
        applied(TConfigArea::PlayMode);
        applied(TConfigArea::VideoBehaviour);
        // Checkbox state 3 means checked and 1 unchecked; auto video resize is set opposite, so 4
        // - state gives its value (on gives 1, off gives 3).
        const uint8_t state = on ? 3 : 1;
        EXPECT_EQ(GUI.Main.PlaymodeCheckbox.State, state);
        EXPECT_EQ(NamedPart<TKImage>(main(), "imgPlaymodeCheckbox").Tag, on ? 1 : 0);
        EXPECT_EQ(GUI.Main.AutofullscreenCheckbox.State, state);
        EXPECT_EQ(NamedPart<TKImage>(main(), "imgAutofullscreenCheckbox").Tag, on ? 1 : 0);
        EXPECT_EQ(GUI.Main.AutoVideoResizeCheckbox.State, 4 - state);
        EXPECT_EQ(NamedPart<TKImage>(main(), "imgAutoVideoResizeCheckbox").Tag, on ? 0 : 1);
    }
}

// The settings number the modes still, left, right.
TEST_F(ConfigHooksTest, ScrollSettingMovesOrStopsBothLabels)
{
    TKSScrollLabel& label = GUI.Main.Scrolllabel;
    label.TextWidth = 300;
    label.X1 = -40;
    label.X2 = 261;
    // The cases end on the static setting, so the checks after the loop see a stopped label.
    const std::pair<int16_t, uint8_t> cases[] = {{2, smRight}, {1, smLeft}, {0, smStatic}};
    for (const auto& [setting, mode] : cases) {
        Config->SLMoveProg = setting;
        applied(TConfigArea::TrayAndScrollLabel);
        EXPECT_EQ(label.Mode, mode) << setting;
        // The fullscreen control's label follows the same setting.
        EXPECT_EQ(GUI.VideoFullscreenControl.Scrolllabel.Mode, mode) << setting;
    }
    EXPECT_EQ(label.X1, 0) << "a stopped label starts at its beginning";
    // The gap between the ends is kept: X1 moves from -40 to 0, so X2 moves by the same 40, from
    // 261 to 301.
    EXPECT_EQ(label.X2, 301);
}

TEST_F(ConfigHooksTest, TheMainMenuCarriesTheDebugItems)
{
    EXPECT_EQ(forms_.Main().Submenu("Debug1")->actions().size(), 8);
}

TEST_F(ConfigHooksTest, StatusBarAndTrayFollowTheSettings)
{
    // Only alignment 0 hides the status bar; 1 and 3 show it.
    const std::pair<uint8_t, bool> aligns[] = {{0, true}, {1, false}, {3, false}};
    for (const auto& [align, hidden] : aligns) {
        Config->SBTextAlign = align;
        applied(TConfigArea::StatusBar);
        EXPECT_EQ(GUI.Playlist.Statusbar.Hidden, hidden) << int(align);
    }
    // The order 1, 0, 2 makes the icon's visibility flip at each step, so a mode left unapplied
    // shows up.
    for (const int mode : {1, 0, 2}) {
        Config->ShowKolvarinIn = static_cast<int16_t>(mode);
        applied(TConfigArea::TrayAndScrollLabel);
        EXPECT_EQ(main().TrayIcon().IconVisible(), mode != 0) << mode;
    }
}

TEST_F(ConfigHooksTest, VideoWindowAndPlaySystemFollowTheSettingsAtOnce)
{
    video::TDSVideoWindowEx2& display = forms_.Video().VideoDisplay();
    for (const bool on : {false, true}) {
        Config->HideCursor = on;
        Config->VideoFSControlActive = on;
        applied(TConfigArea::VideoBehaviour);
        applied(TConfigArea::FullscreenControl);
        // The cursor hide value becomes 3000 when on and 0 when off.
        EXPECT_EQ(display.AutoHideCursor(), on ? 3000 : 0);
        EXPECT_EQ(display.FSControlActive(), on);
    }
    Config->VideoColorControls.Hue = 90;
    applied(TConfigArea::VideoColour);
    EXPECT_EQ(display.ColorControl().Hue(), 90);
    // Without a play system or video side nothing is re-applied, and nothing fails.
    hooks();
    applied(TConfigArea::CrossFader);
    applied(TConfigArea::Speakers);
    // With no video side set, no graph types are listed.
    EXPECT_TRUE(hooks().GraphTypes().empty());

    forms_.ConfigDialog().Page(TConfigPage::Video);
    Config->VideoColorControls.Brightness = 1000;
    // One step up from 1000 shows 1050 on the open Video page's slider and marks the colour area
    // as changed.
    BrightnessUp();
    EXPECT_EQ(forms_.ConfigDialog().findChild<QSlider*>(QStringLiteral("tbVideoBrightness"))->value(), 1050);
    EXPECT_TRUE(forms_.ConfigDialog().IsMarked(TConfigArea::VideoColour));
}

// Fresh settings: every file type the program's graph scripts declare for
// an extension of the default table shows that table's script.
TEST_F(ConfigHooksTest, FreshSettingsShowTheDefaultScripts)
{
    // ApplicationPath and UserPath are globals, so they are saved here and restored once the table
    // is built.
    const std::string kept = ApplicationPath, keptUser = UserPath;
    QTemporaryDir home; // compiled scripts are cached under the user folder
    UserPath = home.path().toStdString() + "/";
    // The trailing empty component leaves a path separator at the end, matching UserPath's form.
    ApplicationPath = (ktest::TestData("../..").lexically_normal() / "").string();
    Config->SetDefaultFilters();
    video::TKDirectShowSide side;
    // The filter page reads graph types through this global; it is cleared before the local object
    // goes out of scope.
    video::VideoSide = &side;
    // A row stands for the first extension declaring its caption.
    std::map<std::string, std::string> byCaption; // type caption -> default script
    std::set<std::string> captions;
    for (const TKGraphType& type : hooks().GraphTypes())
        for (const auto& [ext, caption] : type.FileTypes)
            if (const int i = Config->FindFilterByExtension(ext); captions.insert(caption).second && i >= 0)
                byCaption[caption] = Config->VideoFilters[static_cast<size_t>(i)].Script;
    auto* table = forms_.ConfigDialog()
                      .Page(TConfigPage::VideoFilter)
                      ->findChild<QTreeWidget*>(QStringLiteral("lvDSGraphTypeList"));
    video::VideoSide = nullptr;
    ApplicationPath = kept;
    UserPath = keptUser;

    // A sanity floor so an empty mapping cannot pass the loop below.
    EXPECT_GE(byCaption.size(), 10u);
    int shown = 0;
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = table->topLevelItem(i);
        const auto found = byCaption.find(row->text(0).toStdString());
        // Rows whose caption maps to no default script are not checked.
        if (found == byCaption.end())
            continue;
        EXPECT_EQ(row->text(1).toStdString(), found->second) << row->text(0).toStdString();
        ++shown;
    }
    // Every mapped caption must appear as a row, not just the rows found to agree.
    EXPECT_EQ(shown, static_cast<int>(byCaption.size()));
}

} // namespace
} // namespace kolvarin
