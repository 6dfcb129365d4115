/*
 * Tests the skin and language pages and the free functions behind them: listing skins, reading a
 * skin's description for the preview, applying a chosen skin or colour blend, switching languages
 * and saving the current language. Skins are built as packages with package() or as plain folders
 * in the user's and the application's skin folders. Two helpers write descriptions in the two
 * formats: an XML one, and a line-based .kskn one with the name, author, web and mail lines at the
 * sixth, eighth, tenth and twelfth lines among filler. Tests swap in the ApplySkin hook to record
 * its calls and choose its result, and they use the scripted dialogs to answer the save prompt.
 */
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "configfixture.h"
#include "core/settings/kconfig.h"
#include "core/system/kpaths.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "dialogs/configform.h"
#include "dialogs/configskininfo.h"
#include "skin/windowevents.h"
#include "zipwriter.h"

using namespace kolvarin;
namespace fs = std::filesystem;

namespace {

std::string xmlDescription(const std::string& name)
{
    // ReadSkinInfo gives this as name, author, web and mail, in that order, with the author as
    // written.
    return "<?xml version=\"1.0\"?><KolvarinSkin><Author><FullSkinName Value=\"" + name +
           "\"/><Name Name=\"Ada\"/><Web URL=\"https://example.org/\"/><Email Address=\"ada@example.org\"/>"
           "</Author></KolvarinSkin>";
}

std::string ksknDescription(const std::string& name)
{
    // The space before "=" on the web line still yields the address, and the author is read back
    // with "by " in front.
    return "l1\r\nl2\r\nl3\r\nl4\r\nl5\r\nName=" + name +
           "\r\nl7\r\nAuth=Bob\r\nl9\r\nWeb =https://b.example/\r\nl11\r\nMail=bob@b.example\r\n";
}

using SkinPageTest = ktest::ConfigPageTest;

TEST_F(SkinPageTest, ListsEachSkinOnceFromBothFolders)
{
    package(UserPath + "data/skins/mine.kskz", {{"m.xml", xmlDescription("Mine")}});
    package(ApplicationPath + "data/skins/theirs.kskz", {{"t.xml", xmlDescription("Theirs")}});
    fs::create_directories(ApplicationPath + "data/skins/mine");
    fs::create_directories(ApplicationPath + "data/skins/folderskin");
    // "mine" is both a user package and an application folder but is listed once; the default skin
    // comes first.
    EXPECT_EQ(ListSkinNames(), (std::vector<std::string>{"base[default]", "mine", "theirs", "folderskin"}));
}

TEST_F(SkinPageTest, PreviewReadsTheDescriptionOfPackagesAndFolders)
{
    // One zip handler serves every read below.
    TZipHandler zip;
    package(UserPath + "data/skins/both.kskz",
            {{"a/skin.kskn", ksknDescription("K")}, {"a/skin.xml", xmlDescription("X")}});
    package(ApplicationPath + "data/skins/old.kskz", {{"skin.kskn", ksknDescription("Old one")}});
    package(ApplicationPath + "data/skins/escape.kskz", {{"../../escape.xml", xmlDescription("Out")}});
    package(ApplicationPath + "data/skins/broken.kskz", {{"skin.xml", "<KolvarinSkin><Author"}});
    fs::create_directories(ApplicationPath + "data/skins/folder");
    std::ofstream(ApplicationPath + "data/skins/folder/f.kskn") << ksknDescription("Folder");
    // Begins like a zip archive but is not one, and is still reported as corrupted rather than
    // failing.
    std::ofstream(ApplicationPath + "data/skins/damaged.kskz") << "PK\x03\x04 not an archive";

    // A package in the user's folder is previewed too, its XML before its .kskn.
    EXPECT_EQ(ReadSkinInfo("both", zip),
              (std::vector<std::u16string>{u"X", u"Ada", u"https://example.org/", u"ada@example.org"}));
    EXPECT_EQ(ReadSkinInfo("old", zip),
              (std::vector<std::u16string>{u"Old one", u"by Bob", u"https://b.example/", u"bob@b.example"}));
    EXPECT_EQ(ReadSkinInfo("folder", zip)[0], u"Folder");
    // An entry that climbs out of its folder yields no information and writes nothing outside the
    // temporary folder.
    EXPECT_TRUE(ReadSkinInfo("escape", zip).empty());
    EXPECT_FALSE(fs::exists(dir().path() / "escape.xml"));
    EXPECT_FALSE(fs::exists(UserPath + "escape.xml"));
    EXPECT_EQ(ReadSkinInfo("broken", zip), (std::vector<std::u16string>{u"Skin corrupted."}));
    EXPECT_EQ(ReadSkinInfo("damaged", zip), (std::vector<std::u16string>{u"Skin corrupted."}));
    // A name that climbs out of the skins folder yields nothing.
    EXPECT_TRUE(ReadSkinInfo("../skins/old", zip).empty());
    // Every temporary folder is gone.
    EXPECT_TRUE(fs::is_empty(UserPath + "data/temp"));
}

TEST_F(SkinPageTest, ChoosingASkinAppliesItOnApply)
{
    package(ApplicationPath + "data/skins/night.kskz", {{"n.xml", xmlDescription("Night")}});
    std::vector<std::string> applied;
    open();
    form_->Hooks.ApplySkin = [&applied](const std::string& name) {
        applied.push_back(name);
        // The hook returns the skin that actually loaded, so "night" reports the default as its
        // fall-back.
        return name == "night" ? std::string("base[default]") : name; // night fails to load
    };
    form_->ShowPage(TConfigPage::Skins);
    EXPECT_EQ(items("lbSkins"), (QStringList{QStringLiteral("base[default]"), QStringLiteral("night")}));
    pick("lbSkins", QStringLiteral("night"));
    EXPECT_TRUE(form_->findChild<QPlainTextEdit*>(QStringLiteral("memoSkinInfo"))
                    ->toPlainText()
                    .startsWith(QStringLiteral("Night\nAda")));
    // Choosing a skin enables Apply.
    EXPECT_TRUE(form_->btnApply()->isEnabled());
    ASSERT_TRUE(form_->Apply());
    EXPECT_EQ(applied, (std::vector<std::string>{"night"}));
    EXPECT_EQ(config_.Skin, "base[default]"); // the fall-back is what is stored
    EXPECT_EQ(form_->findChild<QLabel*>(QStringLiteral("lblLastSkin"))->text(), QStringLiteral("Skin: base[default]"));
}

TEST_F(SkinPageTest, ColourBlendReappliesTheCurrentSkin)
{
    config_.Skin = "base[default]";
    std::vector<std::string> applied;
    open();
    form_->Hooks.ApplySkin = [&applied](const std::string& name) {
        // Records the blend strength as it stands during the call, which shows the new strength is
        // stored before the skin is reapplied.
        applied.push_back(name + " " + std::to_string(Config->SkinColorBlend.Strength));
        return name;
    };
    form_->ShowPage(TConfigPage::Skins);
    // Only the slider changes, yet Apply reapplies the current skin once.
    form_->findChild<QSlider*>(QStringLiteral("tbSkinCBAlpha"))->setValue(96);
    ASSERT_TRUE(form_->Apply());
    EXPECT_EQ(applied, (std::vector<std::string>{"base[default] 96"}));
}

TEST_F(SkinPageTest, LanguagesSwitchAndDamagedFilesAreRefused)
{
    TKLanguage german;
    // Filled with the default texts, so the file is complete apart from the one text changed
    // below.
    SetDefaultLanguage(german);
    // The first configuration node shows entry 132, as the check on the tree's first item
    // confirms.
    german.Texts[132] = u"Allgemein";
    SaveLanguageFile(german, ApplicationPath + "data/languages/deutsch.klang");
    // Truncated XML, which Apply must refuse as damaged.
    std::ofstream(ApplicationPath + "data/languages/broken.klang") << "<KolvarinLanguageFile><Status";
    int applied = 0;
    open();
    QObject listener;
    // The listener object is the connection's context, so the counting connection ends when the
    // test returns.
    QObject::connect(&WindowEvents(), &TKWindowEvents::LanguageApplied, &listener, [&applied] { ++applied; });
    form_->ShowPage(TConfigPage::Languages);
    EXPECT_EQ(items("lbLanguages"),
              (QStringList{QStringLiteral("english[default]"), QStringLiteral("broken"), QStringLiteral("deutsch")}));

    pick("lbLanguages", QStringLiteral("broken"));
    // A damaged file leaves the stored language unchanged and emits no signal.
    EXPECT_FALSE(form_->Apply());
    EXPECT_TRUE(form_->ErrorText().contains(QStringLiteral("damaged")));
    EXPECT_EQ(config_.Language, "english[default]");
    EXPECT_EQ(applied, 0);

    pick("lbLanguages", QStringLiteral("deutsch"));
    ASSERT_TRUE(form_->Apply());
    EXPECT_EQ(config_.Language, "deutsch");
    EXPECT_EQ(Language.Texts[132], u"Allgemein");
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(form_->tvConfigNodes()->topLevelItem(0)->text(0), QStringLiteral("Allgemein"));

    form_->ShowPage(TConfigPage::Languages);
    pick("lbLanguages", QStringLiteral("english[default]"));
    ASSERT_TRUE(form_->Apply());
    // The default is stored as "english", without the "[default]" suffix, unlike the skin name.
    EXPECT_EQ(config_.Language, "english");
    EXPECT_EQ(Language.Texts[132], u"General");
}

// The save dialog's answer keeps every byte of its name: a folder whose name
// is not UTF-8 receives the file, which takes the extension when typed without.
TEST_F(SkinPageTest, TheLanguageIsSavedWhereTheDialogPointsWhateverTheBytesOfItsName)
{
    // Split into two literals because the hex escape would otherwise also consume the hex digits
    // "c" and "e" that follow it.
    const std::string folder = home().string() + "/Spr\xE4"
                                                 "che";
    fs::create_directories(folder);
    // The answer has no extension, and the file is expected as "mine.klang".
    dialogs_.saveAnswers = {FileNameToUtf16(folder + "/mine")};
    open();
    form_->ShowPage(TConfigPage::Languages);
    form_->findChild<QPushButton*>(QStringLiteral("pmiCurrentLanguageSaveToXML"))->click();
    // Two prompts are recorded, and the first one is the save dialog.
    ASSERT_EQ(dialogs_.prompts.size(), 2u);
    const ktest::ScriptedDialogs::Prompt& asked = dialogs_.prompts[0];
    EXPECT_EQ(asked.title, u"Save current language");
    EXPECT_EQ(asked.folder, FileNameToUtf16(LanguageFolder()));
    EXPECT_EQ(asked.filter, u"Kolvarin XML Language file (*.klang)");
    EXPECT_TRUE(fs::is_regular_file(folder + "/mine.klang"));
    ASSERT_EQ(dialogs_.Messages().size(), 1);
    EXPECT_TRUE(dialogs_.Messages()[0].startsWith(QStringLiteral("Language saved to:")))
        << dialogs_.Messages()[0].toStdString();
}

} // namespace
