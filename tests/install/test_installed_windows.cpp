// The windows of a program whose folder is the installation: the
// configuration dialog lists the installed language and skin, the skin
// package loads, and the media controls' preset menu offers the installed
// presets and loads the one chosen.
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "dialogs/configform.h"
#include "dialogs/configskininfo.h"
#include "forms/main/mainform.h"
#include "forms/mediacontrols/mediacontrolsform.h"
#include "installed.h"
#include "playback/kequalizer.h"
#include "playback/ksystem.h"
#include "skin/kskinapply.h"
#include "skin/kskinload.h"
#include "temphome.h"
#include "zip/ziphandler.h"

using namespace kolvarin;
namespace fs = std::filesystem;

namespace {

class InstalledWindowsTest : public ktest::TempHomeTest {
protected:
    // The base SetUp runs first because home() comes from it. ApplicationPath is derived from the
    // installed program's folder, so the dialogs read the installed data. The global Config points
    // at config_, which lives only as long as the fixture.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ResetProcessFlags();
        UserPath = home().string() + "/";
        ApplicationPath = DetectApplicationPath(ktest::installed::Program().parent_path().string() + "/");
        config_.SetDefaults();
        Config = &config_;
        SetDefaultLanguage(Language);
    }
    void TearDown() override
    {
        // GUI and Config are process globals shared by every test, so the skin is freed, Loaded
        // cleared and the dangling Config pointer dropped before the next test.
        FreeGUI(GUI);
        GUI.Loaded = false;
        Config = nullptr;
        ResetProcessFlags();
        TempHomeTest::TearDown();
    }

    // The list is found by object name. A missing widget yields an empty list, so the comparison
    // fails instead of dereferencing null.
    static QStringList Items(const TfrmConfig& form, const char* list)
    {
        QStringList names;
        auto* widget = form.findChild<QListWidget*>(QString::fromLatin1(list));
        for (int i = 0; widget && i < widget->count(); ++i)
            names << widget->item(i)->text();
        return names;
    }

    TKConfig config_;
};

TEST_F(InstalledWindowsTest, TheConfigurationDialogListsTheInstalledLanguageAndSkin)
{
    TfrmConfig form;
    form.show();
    form.ShowPage(TConfigPage::Languages);
    EXPECT_EQ(Items(form, "lbLanguages"), (QStringList{"english[default]", "English"}));
    form.ShowPage(TConfigPage::Skins);
    EXPECT_EQ(Items(form, "lbSkins"), (QStringList{"base[default]", "base"}));

    // The package is the built-in skin, for a skin author to start from.
    TZipHandler zip;
    EXPECT_FALSE(ReadSkinInfo("base", zip).empty());
    InitGUI(GUI);
    TKGUI builtin;
    InitGUI(builtin);
    // The installed "base" package and the built-in skin are loaded into separate TKGUIs. The same
    // play-button position shows the package is the built-in skin. GUI is freed in TearDown,
    // builtin here.
    ASSERT_EQ(LoadSkinByName(GUI, "base", false, zip), kSkinLoaded) << LastSkinError();
    ASSERT_EQ(LoadSkinByName(builtin, kDefaultSkinName, true, zip), kSkinLoaded) << LastSkinError();
    EXPECT_EQ(GUI.Main.PlayButton.FormPos.X, builtin.Main.PlayButton.FormPos.X);
    EXPECT_EQ(GUI.Main.PlayButton.FormPos.Y, builtin.Main.PlayButton.FormPos.Y);
    FreeGUI(builtin);
}

TEST_F(InstalledWindowsTest, ThePresetMenuOffersTheInstalledPresets)
{
    AppInitialized = true;
    TKSystem system;
    InitGUI(GUI);
    TZipHandler zip;
    ASSERT_EQ(LoadSkinByName(GUI, kDefaultSkinName, true, zip), kSkinLoaded) << LastSkinError();
    TfrmMain main(GUI);
    TfrmMediaControls form(GUI);
    form.System = &system;
    ApplySkin(TKSkinWindows{nullptr, nullptr, &form, nullptr, nullptr});
    for (TKSSeekBar& band : GUI.MediaControls.Equalizer) {
        band.Min = 0;
        band.Max = 24;
        band.Value = 12;
    }
    form.PlaceSliders();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    form.BuildPresetMenu();
    QStringList offered;
    QAction* rock = nullptr;
    // While the menu texts are gathered, the "Rock" action is kept for triggering later.
    for (QAction* item : form.Presets1->actions()) {
        offered << item->text();
        if (item->text() == "Rock")
            rock = item;
    }
    QStringList files;
    for (const auto& entry : fs::directory_iterator(ApplicationPath + "data/presets"))
        files << QString::fromStdString(entry.path().stem().string());
    // directory_iterator gives no fixed order, so both lists are sorted before comparing and the
    // menu must name exactly the preset file stems.
    offered.sort();
    files.sort();
    EXPECT_EQ(offered, files);
    ASSERT_NE(rock, nullptr);

    // Triggering the action should load Rock.keqp into the sliders. The expected values come
    // straight from the same file.
    rock->trigger();
    TEqualizerValues expected;
    ASSERT_TRUE(LoadEqualizerPreset(Utf8ToUtf16(ApplicationPath + "data/presets/Rock.keqp"), expected));
    for (int i = 0; i < EqualizerBandCount; ++i)
        EXPECT_EQ(GUI.MediaControls.Equalizer[i].Value, expected.Band[i]) << i;
    // Rock must differ from the default bands, or the slider check above could pass without any
    // preset being applied.
    EXPECT_NE(expected.Band, TEqualizerValues().Band);
}

} // namespace
