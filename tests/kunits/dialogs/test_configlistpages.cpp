/*
 * Exercises the list-style configuration pages: accepted extensions, the table that matches video
 * types to graph scripts, and the template editor. The fixture seeds two accepted extensions
 * before opening the form. Each test reaches controls by object name and drives them through menu
 * actions, buttons, keys or signals. It then checks the list contents, the messages recorded by
 * the scripted dialogs and what Apply writes into config_. Edits stay in the form until Apply,
 * which the tests confirm by reading config_ before and after it. The graph-script tests give the
 * form a hook that returns the declared types, and they create script files under the application
 * folder, because a type whose script file is missing shows "No script".
 */
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <deque>
#include <tuple>

#include "configfixture.h"
#include "core/text/ktemplates.h"
#include "dialogs/templateeditor.h"

using namespace kolvarin;

namespace {

class ListPagesTest : public ktest::ConfigPageTest {
protected:
    void SetUp() override
    {
        ConfigPageTest::SetUp();
        // Set before open(), and the first test sees exactly these two on the page.
        config_.AcceptedExtensions = {".MP3", ".OGG"};
        open();
    }
    QPushButton* button(const char* name) const { return form_->findChild<QPushButton*>(QString::fromLatin1(name)); }
    // An item of the extension list's popup menu, as shown for the list's selection.
    QAction* menuItem(const char* name) const
    {
        auto* menu = form_->findChild<QMenu*>(QStringLiteral("pmIncludeExtensionsEdit"));
        return menu->findChild<QAction*>(QString::fromLatin1(name));
    }
    // The lines typed into the next input boxes.
    void answer(std::initializer_list<const char16_t*> lines)
    {
        // Answers are queued in order, and each Add or Edit that asks for text takes the next one.
        for (const char16_t* line : lines)
            dialogs_.textAnswers.emplace_back(line);
    }
};

TEST_F(ListPagesTest, ExtensionsAreAddedOnceInUpperCase)
{
    form_->ShowPage(TConfigPage::AcceptedExtensions);
    EXPECT_EQ(items("lbIncludeExtensions"), (QStringList{QStringLiteral(".MP3"), QStringLiteral(".OGG")}));
    // Four answers for four Adds: "flac" becomes ".FLAC", ".Mp3" upper-cases to the existing
    // ".MP3" and is refused, "a/b" is refused as no extension, and the empty answer adds nothing
    // and shows no message, which is why only two messages are expected.
    answer({u"flac", u".Mp3", u"a/b", u""});
    EXPECT_FALSE(menuItem("miIncExtEdit")->isEnabled()) << "nothing chosen";
    EXPECT_FALSE(menuItem("miIncExtRemove")->isEnabled());
    for (int i = 0; i < 4; ++i)
        menuItem("miIncExtAdd")->trigger();
    EXPECT_EQ(items("lbIncludeExtensions"),
              (QStringList{QStringLiteral(".FLAC"), QStringLiteral(".MP3"), QStringLiteral(".OGG")}));
    ASSERT_EQ(dialogs_.Messages().size(), 2);
    EXPECT_EQ(dialogs_.Messages()[0], QStringLiteral("Extension already exists !"));
    EXPECT_TRUE(dialogs_.Messages()[1].contains(QStringLiteral("not a file extension")));
    EXPECT_EQ(config_.AcceptedExtensions.size(), 2u); // nothing stored before Apply

    pick("lbIncludeExtensions", QStringLiteral(".OGG"));
    answer({u"opus"});
    // Editing ".OGG" with the answer "opus" gives ".OPUS", the same dot-and-upper-case form that
    // Add produces.
    menuItem("miIncExtEdit")->trigger();
    pick("lbIncludeExtensions", QStringLiteral(".MP3"));
    auto* list = form_->findChild<QListWidget*>(QStringLiteral("lbIncludeExtensions"));
    // The window is made active and the list given focus before the Delete key is sent, and the
    // test stops if activation never comes.
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(items("lbIncludeExtensions"), (QStringList{QStringLiteral(".FLAC"), QStringLiteral(".OPUS")}));
    // Accepting all files disables the extension list but still keeps the list as edited.
    form_->findChild<QCheckBox*>(QStringLiteral("cbAddAllFileExtensions"))->setChecked(true);
    ASSERT_TRUE(form_->Apply());
    EXPECT_EQ(config_.AcceptedExtensions, (std::vector<std::string>{".FLAC", ".OPUS"}));
    EXPECT_TRUE(config_.AcceptAllFiles);
    EXPECT_FALSE(form_->findChild<QListWidget*>(QStringLiteral("lbIncludeExtensions"))->isEnabled());

    button("btnIncludeExtSetDefault")->click();
    ASSERT_TRUE(form_->Apply());
    std::vector<std::string> known;
    TKConfig::FillKnownExtensions(known);
    // After Set Default and Apply, the stored list has as many entries as FillKnownExtensions
    // gives.
    EXPECT_EQ(config_.AcceptedExtensions.size(), known.size());
}

// One row per type caption the graph scripts declare; Apply stores an entry
// per extension of that caption and keeps the entries no row covers.
TEST_F(ListPagesTest, GraphScriptRowsFollowTheDeclaredTypes)
{
    std::filesystem::create_directories(ApplicationPath + "data/dsgraphs");
    // Only "Codec Pack" and "MPEG" get a file, so the declared type "Gone" has no script to show.
    for (const std::string script : {"Codec Pack", "MPEG"})
        std::ofstream(ApplicationPath + "data/dsgraphs/" + script + ".kgraph") << "void Filetypes() {}";
    // Rows follow captions, not extensions: ".mpg" is declared twice and ".mpeg" once, all under
    // "MPEG video", so the three types give three rows.
    form_->Hooks.GraphTypes = [] {
        return std::vector<TKGraphType>{
            {"Codec Pack", {{".avi", "Audio Video Interleave"}, {".mpg", "MPEG video"}, {".mpeg", "MPEG video"}}},
            {"MPEG", {{".mpg", "MPEG video"}}},
            {"Gone", {{".rm", "RealMedia"}}},
        };
    };
    // ".MPG" in upper case still matches the ".mpg" row, giving script "MPEG" and the ask mark
    // "X". ".rm" names "Gone", whose file is missing, and no row covers ".flv".
    config_.VideoFilters = {{".MPG", "MPEG", true}, {".rm", "Gone", false}, {".flv", "Flash", false}};
    form_->ShowPage(TConfigPage::VideoFilter);
    auto* table = form_->findChild<QTreeWidget*>(QStringLiteral("lvDSGraphTypeList"));
    auto* script = form_->findChild<QComboBox*>(QStringLiteral("cbDSActualGraphScript"));
    auto* ask = form_->findChild<QCheckBox*>(QStringLiteral("cbDSActualGraphScriptAsk"));
    auto row = [table](int i) {
        const QTreeWidgetItem* item = table->topLevelItem(i);
        return QStringList{item->text(0), item->text(1), item->text(2)};
    };
    ASSERT_EQ(table->topLevelItemCount(), 3);
    EXPECT_EQ(row(0), (QStringList{QStringLiteral("Audio Video Interleave"), QStringLiteral("No script"), {}}));
    EXPECT_EQ(row(1), (QStringList{QStringLiteral("MPEG video"), QStringLiteral("MPEG"), QStringLiteral("X")}));
    EXPECT_EQ(row(2), (QStringList{QStringLiteral("RealMedia"), QStringLiteral("No script"), {}})) << "file missing";
    // The script box stays off until a row is chosen.
    EXPECT_FALSE(script->isEnabled());

    table->setCurrentItem(table->topLevelItem(1));
    ASSERT_TRUE(script->isEnabled());
    QStringList scripts;
    for (int i = 0; i < script->count(); ++i)
        scripts << script->itemText(i);
    // The box offers "No script" and then the scripts that have a file, so "Gone" is not among
    // them.
    EXPECT_EQ(scripts,
              (QStringList{QStringLiteral("No script"), QStringLiteral("Codec Pack"), QStringLiteral("MPEG")}));
    EXPECT_EQ(script->currentText(), QStringLiteral("MPEG"));
    EXPECT_TRUE(ask->isChecked());
    script->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is raised by hand.
    emit script->activated(1);
    ask->click();
    EXPECT_EQ(config_.VideoFilters.size(), 3u) << "nothing before Apply";
    ASSERT_TRUE(form_->Apply());
    // The "MPEG video" row writes "Codec Pack" with no asking to both of its extensions. Rows with
    // no script write "No script", and the ".flv" entry that no row covers is kept after the row
    // entries.
    const std::vector<std::tuple<std::string, std::string, bool>> expected = {
        {".avi", "No script", false}, {".mpg", "Codec Pack", false}, {".mpeg", "Codec Pack", false},
        {".rm", "No script", false},  {".flv", "Flash", false},
    };
    std::vector<std::tuple<std::string, std::string, bool>> stored;
    for (const TVideoFilterEntry& e : config_.VideoFilters)
        stored.emplace_back(e.Extension, e.Script, e.CanAsk);
    EXPECT_EQ(stored, expected);

    // The first Reset is answered No and the second Yes.
    dialogs_.confirmAnswers = {false, true};
    button("btnResetAllFilters")->click();
    EXPECT_EQ(dialogs_.Of(ktest::ScriptedDialogs::Kind::Confirm).size(), 1u);
    EXPECT_EQ(config_.VideoFilters.size(), 5u); // "No" changes nothing
    button("btnResetAllFilters")->click();
    // Reset rewrites config_ at once, without Apply.
    EXPECT_EQ(config_.VideoFilters.size(), 26u);
    // The table still has one row per declared caption, whatever the stored entries.
    EXPECT_EQ(table->topLevelItemCount(), 3);
    EXPECT_FALSE(form_->IsMarked(TConfigArea::GraphScriptTable));
}

// The chosen row is navy with white text, the others white with black; the
// caption starts 5 pixels in.
TEST_F(ListPagesTest, GraphScriptRowsAreDrawnNavyWhenChosen)
{
    form_->Hooks.GraphTypes = [] {
        return std::vector<TKGraphType>{{"Codec Pack", {{".avi", "Audio Video Interleave"}, {".mkv", "Matroska"}}}};
    };
    form_->ShowPage(TConfigPage::VideoFilter);
    auto* table = form_->findChild<QTreeWidget*>(QStringLiteral("lvDSGraphTypeList"));
    // Row 1 is chosen, so it is the one drawn navy.
    table->setCurrentItem(table->topLevelItem(1));
    const QImage image = table->viewport()->grab().toImage();
    for (int i = 0; i < 2; ++i) {
        const QRect rect = table->visualItemRect(table->topLevelItem(i));
        const QColor back = i == 1 ? QColor(0, 0, 128) : QColor(Qt::white);
        const QColor ink = i == 1 ? QColor(Qt::white) : QColor(Qt::black);
        // Columns are scanned left to right for the first pixel in the row's band that differs
        // from its background, which must be at least 5 pixels in.
        int firstInk = -1;
        for (int x = 0; x < rect.width() && firstInk < 0; ++x)
            for (int y = rect.top(); y <= rect.bottom() && firstInk < 0; ++y)
                if (image.pixelColor(x, y) != back)
                    firstInk = x;
        // The pixel at x = 1 shows that the background reaches the row's left edge.
        EXPECT_EQ(image.pixelColor(1, rect.center().y()), back) << i;
        EXPECT_GE(firstInk, 5) << i;
        bool inked = false;
        // Searches the first 120 columns from x = 5 for a pixel in exactly the ink colour.
        for (int x = 5; x < 120 && !inked; ++x)
            for (int y = rect.top(); y <= rect.bottom() && !inked; ++y)
                inked = image.pixelColor(x, y) == ink;
        EXPECT_TRUE(inked) << i;
    }
}

// Choosing the "Video" node reads the scripts again and refills the table
// from the settings, with no row chosen.
TEST_F(ListPagesTest, TheVideoNodeRefillsTheGraphScriptTable)
{
    // Default filters give the refill its script names, including "Tracker" for the type added
    // later.
    config_.SetDefaultFilters();
    std::vector<TKGraphType> types = {{"Codec Pack", {{".avi", "Audio Video Interleave"}}}};
    form_->Hooks.GraphTypes = [&types] { return types; };
    form_->ShowPage(TConfigPage::VideoFilter);
    auto* table = form_->findChild<QTreeWidget*>(QStringLiteral("lvDSGraphTypeList"));
    auto* script = form_->findChild<QComboBox*>(QStringLiteral("cbDSActualGraphScript"));
    table->setCurrentItem(table->topLevelItem(0));
    ASSERT_TRUE(script->isEnabled());
    // The new type and its script file appear only after the page is shown, so they show up only
    // if choosing the node reads them again.
    types.push_back({"Tracker", {{".mod", "ProTracker module"}}});
    std::filesystem::create_directories(ApplicationPath + "data/dsgraphs");
    std::ofstream(ApplicationPath + "data/dsgraphs/Tracker.kgraph") << "void Filetypes() {}";
    form_->tvConfigNodes()->setCurrentItem(form_->tvConfigNodes()->topLevelItem(5)); // "Video"
    EXPECT_EQ(form_->CurrentPage(), TConfigPage::Video);
    ASSERT_EQ(table->topLevelItemCount(), 2);
    EXPECT_EQ(table->topLevelItem(1)->text(1), QStringLiteral("Tracker")) << "the default table's script";
    EXPECT_EQ(table->currentItem(), nullptr);
    EXPECT_FALSE(script->isEnabled());
    // With no row chosen, the script box is disabled and emptied.
    EXPECT_EQ(script->count(), 0);
}

TEST_F(ListPagesTest, TemplateEditorSavesOnOkOnly)
{
    TKTemplateLoader balloon;
    balloon.Text = u"%CAPTION%\r\n%TIME%\r\n";
    const std::string file = UserPath + "data/templates/mediainfo_balloon.txt";
    // Cancel: nothing changes, nothing is written.
    EXPECT_TRUE(EditTemplate(balloon, file, nullptr, [](TfrmTemplateEditor& editor) {
                    // The editor shows the stored CRLF line breaks as plain LF.
                    EXPECT_EQ(editor.TemplateText(), u"%CAPTION%\n%TIME%\n");
                    editor.SetTemplateText(u"changed");
                    // Returning false acts as Cancel; EditTemplate gives an empty result on both
                    // Cancel and OK.
                    return false;
                }).empty());
    EXPECT_EQ(balloon.Text, u"%CAPTION%\r\n%TIME%\r\n");
    EXPECT_FALSE(std::filesystem::exists(file));
    // OK: line breaks and non-Latin text come through unchanged and are saved.
    const std::u16string text = u"\u65e5\u672c %CAPTION%\n\u0416 %STREAMINFOS%";
    EXPECT_TRUE(EditTemplate(balloon, file, nullptr, [&text](TfrmTemplateEditor& editor) {
                    editor.SetTemplateText(text);
                    EXPECT_EQ(editor.TemplateText(), text);
                    return true;
                }).empty());
    // On OK, LF is turned back into CRLF in the stored text.
    EXPECT_EQ(balloon.Text, u"\u65e5\u672c %CAPTION%\r\n\u0416 %STREAMINFOS%");
    TKTemplateLoader reread;
    ASSERT_TRUE(reread.LoadFromFile(file));
    // The first 12 code units are two CJK characters, a space and the 9 of "%CAPTION%", so the
    // comparison covers the non-Latin prefix and stops before the first line break.
    EXPECT_EQ(reread.Text.substr(0, 12), balloon.Text.substr(0, 12));
}

} // namespace
