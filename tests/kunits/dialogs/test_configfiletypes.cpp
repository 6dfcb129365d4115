/*
 * Tests the file types page of the configuration dialog. Each test starts with .OGG registered to
 * another program in the user registry and the dialog open on that page. Tests tick rows of the
 * markup check list, pick one of the register, unregister or none radio buttons, call `Apply`, and
 * then check the registry, the desktop files and the recorded messages. `ReadVerbEntry` parses the
 * desktop entries made by the context menu box. The last test checks that switching language
 * rewrites those entries.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "configfixture.h"
#include "core/settings/ksystemtypes.h"
#include "core/system/kfiletypes.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "htmllist/markupchecklist.h"

using namespace kolvarin;
namespace fs = std::filesystem;

namespace {

class FileTypesPageTest : public ktest::ConfigPageTest {
protected:
    void SetUp() override
    {
        ConfigPageTest::SetUp();
        // Another program owns .OGG.
        ChangeUserRegistry([](registry::TRegistry& reg) {
            // The empty value name sets the key's default value, the class that owns .OGG; a
            // foreign class makes the page show .OGG unticked.
            reg.WriteString(registry::TRegistry::Root::ClassesRoot, ".OGG", "", u"OtherPlayer.ogg");
        });
        // The registry is written before `open()` so the page sees the foreign owner when it fills
        // the list.
        open();
        form_->ShowPage(TConfigPage::Filetypes);
        list_ = form_->findChild<TMarkupCheckList*>(QStringLiteral("clbFiletypes"));
        // A fatal failure in `SetUp` makes gtest skip the test body, so the tests may use `list_`
        // freely.
        ASSERT_NE(list_, nullptr);
    }
    int find(const std::string& text) const
    {
        // Compares the whole item text, markup included, so headings are found as "<b>[ Video
        // ]</b>"; gives -1 when no item matches.
        for (int i = 0; i < list_->Count(); ++i)
            if (list_->Item(i) == text)
                return i;
        return -1;
    }
    void choose(const char* name) { form_->findChild<QRadioButton*>(QString::fromLatin1(name))->click(); }
    // Opens the registry anew on each call, so it sees what the last `Apply` saved.
    bool registered(const std::string& ext) const { return IsExtensionRegistered(OpenUserRegistry(), ext); }

    TMarkupCheckList* list_ = nullptr;
};

// Audio: both audio tables and the CD table; Video: the video and DVD
// tables; Other: the other table's playlist types, then the skin packages.
TEST_F(FileTypesPageTest, ListsTheTypesUnderThreeHeadings)
{
    std::vector<std::string> expected;
    // Appends each row's extension from the given format tables, in table order and row order.
    auto rows = [&](std::initializer_list<size_t> tables) {
        for (size_t table : tables)
            for (const TFormatRecord& row : FormatTables()[table].Rows())
                expected.emplace_back(row.Extension);
    };
    expected.push_back("<b>[ Audio ]</b>");
    rows({0, 1, 4});
    expected.push_back("<b>[ Video ]</b>");
    rows({2, 3});
    // The Other group lists only these playlist types and the skin package, not every row of its
    // table.
    expected.insert(expected.end(), {"<b>[ Other ]</b>", ".KPL", ".PLS", ".M3U", ".KSKZ"});
    std::vector<std::string> items;
    for (int i = 0; i < list_->Count(); ++i)
        items.push_back(list_->Item(i));
    EXPECT_EQ(items, expected);
    // 3 headings plus the rows in the order above: 19 + 38 + 1 under Audio, 40 + 2 under Video, 3
    // + 1 under Other, 107 items in all.
    EXPECT_EQ(items.size(), 3u + 19 + 38 + 1 + 40 + 2 + 3 + 1);
    EXPECT_FALSE(list_->GetChecked(find(".OGG"))); // registered to another program
    // Nothing has changed yet, so Apply starts disabled.
    EXPECT_FALSE(form_->btnApply()->isEnabled());
}

TEST_F(FileTypesPageTest, HeadingChecksItsGroupOnly)
{
    // Ticking a heading ticks only the rows up to the next heading: .AVI and .VOB, but not .MP3
    // under Audio or .KSKZ under Other. A second toggle clears them again.
    list_->Toggle(find("<b>[ Video ]</b>"));
    EXPECT_TRUE(list_->GetChecked(find(".AVI")));
    EXPECT_TRUE(list_->GetChecked(find(".VOB")));
    EXPECT_FALSE(list_->GetChecked(find(".MP3")));
    EXPECT_FALSE(list_->GetChecked(find(".KSKZ")));
    list_->Toggle(find("<b>[ Video ]</b>"));
    EXPECT_FALSE(list_->GetChecked(find(".AVI")));
}

TEST_F(FileTypesPageTest, RegistersAndUnregistersTheCheckedTypes)
{
    choose("rbRegFiletypes");
    list_->SetChecked(find(".MP3"), true);
    list_->SetChecked(find(".AVI"), true);
    list_->SetChecked(find(".PLS"), true);
    ASSERT_TRUE(form_->Apply());
    // Exactly one message, the success text.
    ASSERT_EQ(dialogs_.Messages(), QStringList{QStringLiteral("Filetypes registered successfully.")});
    EXPECT_TRUE(registered(".MP3"));
    EXPECT_TRUE(registered(".AVI"));
    EXPECT_TRUE(registered(".PLS"));
    EXPECT_FALSE(registered(".FLAC"));
    // The icon path is built from the program path, data/icons, the type's own icon file and icon
    // index 0.
    EXPECT_EQ(OpenUserRegistry().ReadString(registry::TRegistry::Root::ClassesRoot, "Kolvarin.PLS\\DefaultIcon", ""),
              Utf8ToUtf16(ApplicationPath + "data/icons/pls.ico,0"))
        << "the other table's icon file";
    const std::string desktop = ktest::readFile(DesktopFileName());
    EXPECT_NE(desktop.find("audio/mpeg"), std::string::npos);
    EXPECT_TRUE(list_->GetChecked(find(".MP3"))); // the list shows the registry again

    // The three types are still ticked after the first Apply, so unregistering removes all of
    // them.
    choose("rbUnregFiletypes");
    ASSERT_TRUE(form_->Apply());
    EXPECT_FALSE(registered(".MP3"));
    EXPECT_FALSE(registered(".AVI"));
    EXPECT_FALSE(registered(".PLS"));
    // The desktop file is deleted once no type is left registered.
    EXPECT_FALSE(fs::exists(DesktopFileName())); // nothing left to claim
    EXPECT_EQ(dialogs_.Messages().back(), QStringLiteral("Filetypes unregistered successfully."));
}

TEST_F(FileTypesPageTest, NoneTouchesNothing)
{
    // The colour with no action chosen is the baseline for the checks below.
    const TColor none = list_->Color();
    choose("rbRegFiletypes");
    EXPECT_NE(list_->Color(), none) << "the list is a field to fill in";
    list_->SetChecked(find(".MP3"), true);
    choose("rbNoneFiletypes");
    EXPECT_EQ(list_->Color(), none);
    EXPECT_FALSE(form_->btnApply()->isEnabled());
    // The result is ignored: with None chosen, Apply registers nothing and shows no message.
    form_->Apply();
    EXPECT_FALSE(registered(".MP3"));
    EXPECT_TRUE(dialogs_.Messages().isEmpty());
}

// A registration that could not be saved says so instead of reporting success.
TEST_F(FileTypesPageTest, AFailedRegistrationIsReported)
{
    fs::remove(UserPath + "registry");
    // A directory with an entry in it stands where the registry store should be, so saving fails.
    // Apply still returns true, but the message reports the failure.
    fs::create_directories(UserPath + "registry/blocked"); // the store cannot be replaced
    choose("rbRegFiletypes");
    list_->SetChecked(find(".MP3"), true);
    ASSERT_TRUE(form_->Apply());
    ASSERT_EQ(dialogs_.Messages().size(), 1);
    EXPECT_TRUE(dialogs_.Messages()[0].startsWith(QStringLiteral("The file types could not be registered")))
        << dialogs_.Messages()[0].toStdString();
}

// The desktop entries the context menu's verbs make: name, command and types.
struct TVerbEntryFile {
    std::string Name, Exec, MimeType;
    bool Hidden = false;
};
std::optional<TVerbEntryFile> ReadVerbEntry(const std::string& file)
{
    std::ifstream in(file);
    if (!in)
        return std::nullopt;
    TVerbEntryFile entry;
    for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find('=');
        const std::string key = line.substr(0, equals),
                          value = equals == std::string::npos ? "" : line.substr(equals + 1);
        if (key == "Name")
            entry.Name = value;
        else if (key == "Exec")
            entry.Exec = value;
        else if (key == "MimeType")
            entry.MimeType = value;
        else if (key == "NoDisplay")
            entry.Hidden = value == "true";
    }
    return entry;
}

// The box says what it does here: the file manager's "Open with" menu offers
// the player's Play and Add for media files and folders while it is ticked.
TEST_F(FileTypesPageTest, TheContextMenuBoxGivesTheFileManagersOpenWithEntries)
{
    auto* box = form_->findChild<QCheckBox*>(QStringLiteral("cbGeneralEnableContextMenu"));
    // Line breaks in the label are turned into spaces so a phrase wrapped across lines still
    // matches.
    const QString says = box->text().replace(QLatin1Char('\n'), QLatin1Char(' '));
    EXPECT_TRUE(says.contains(QStringLiteral("file manager's \"Open with\" menu"))) << says.toStdString();
    EXPECT_FALSE(says.contains(QStringLiteral("Windows")));
    EXPECT_FALSE(box->isChecked());
    box->setChecked(true);
    ASSERT_TRUE(form_->Apply());
    EXPECT_TRUE(IsContextMenuRegistered(OpenUserRegistry()));
    const std::vector<std::string> files = ContextMenuEntryFileNames();
    // One file per verb, Play first and then Add, matching the order of `verbs`.
    ASSERT_EQ(files.size(), 2u);
    const std::pair<const char*, const char*> verbs[] = {{"Play in Kolvarin", " /play %f"},
                                                         {"Add to Kolvarin", " /add %f"}};
    for (size_t i = 0; i < files.size(); ++i) {
        const std::optional<TVerbEntryFile> entry = ReadVerbEntry(files[i]);
        ASSERT_TRUE(entry) << files[i];
        EXPECT_EQ(entry->Name, verbs[i].first);
        // Only the end of Exec is checked; the program path comes before it.
        EXPECT_TRUE(entry->Exec.ends_with(verbs[i].second)) << entry->Exec;
        EXPECT_TRUE(entry->Hidden) << "not in the applications menu";
        EXPECT_NE(entry->MimeType.find("audio/mpeg;"), std::string::npos) << entry->MimeType;
        EXPECT_NE(entry->MimeType.find("inode/directory;"), std::string::npos) << entry->MimeType;
    }
    // Unticking and applying removes the registration and both desktop files.
    box->setChecked(false);
    ASSERT_TRUE(form_->Apply());
    EXPECT_FALSE(IsContextMenuRegistered(OpenUserRegistry()));
    for (const std::string& file : files)
        EXPECT_FALSE(fs::exists(file)) << file;
}

// A language Apply registers the menu's verbs again in the new language;
// an unregistered menu stays so.
TEST_F(FileTypesPageTest, ALanguageChangeRegistersTheContextMenuAgainInTheNewLanguage)
{
    TKLanguage german;
    SetDefaultLanguage(german);
    // Status texts 37 and 38 (from 1): the verbs "Add" and "Play".
    const auto status = static_cast<size_t>(LanguageSection(TLanguageSection::Status).Position);
    german.Texts[status + 36] = u"Zu Kolvarin hinzufügen";
    german.Texts[status + 37] = u"In Kolvarin abspielen";
    // The file name gives the list entry "deutsch" that `pick` selects below.
    SaveLanguageFile(german, ApplicationPath + "data/languages/deutsch.klang");
    const auto verbs = [] {
        const registry::TRegistry reg = OpenUserRegistry();
        constexpr auto root = registry::TRegistry::Root::ClassesRoot;
        // A missing key reads as an empty string, so the pair always compares.
        return std::pair(reg.ReadString(root, "Applications\\Kolvarin.exe\\shell\\Play", "").value_or(u""),
                         reg.ReadString(root, "Directory\\shell\\Kolvarin.Add", "").value_or(u""));
    };

    form_->ShowPage(TConfigPage::Languages);
    pick("lbLanguages", QStringLiteral("deutsch"));
    ASSERT_TRUE(form_->Apply());
    // The menu was never ticked, so the language change registers no verbs and writes no files.
    EXPECT_FALSE(IsContextMenuRegistered(OpenUserRegistry())) << "nothing was registered";
    for (const std::string& file : ContextMenuEntryFileNames())
        EXPECT_FALSE(fs::exists(file)) << file;

    form_->ShowPage(TConfigPage::Languages);
    // Back to English first, so the verbs are registered in English before the switch is tested.
    pick("lbLanguages", QStringLiteral("english[default]"));
    ASSERT_TRUE(form_->Apply());
    form_->ShowPage(TConfigPage::Filetypes);
    form_->findChild<QCheckBox*>(QStringLiteral("cbGeneralEnableContextMenu"))->setChecked(true);
    ASSERT_TRUE(form_->Apply());
    EXPECT_EQ(verbs(), std::pair(std::u16string(u"Play in Kolvarin"), std::u16string(u"Add to Kolvarin")));

    form_->ShowPage(TConfigPage::Languages);
    pick("lbLanguages", QStringLiteral("deutsch"));
    ASSERT_TRUE(form_->Apply());
    // With the menu registered, changing language rewrites both registry verbs and the desktop
    // entries' names.
    EXPECT_EQ(verbs(), std::pair(std::u16string(u"In Kolvarin abspielen"), std::u16string(u"Zu Kolvarin hinzufügen")));
    EXPECT_EQ(ReadVerbEntry(ContextMenuEntryFileNames()[0])->Name, "In Kolvarin abspielen");
    EXPECT_EQ(ReadVerbEntry(ContextMenuEntryFileNames()[1])->Name, "Zu Kolvarin hinzufügen");
}

} // namespace
