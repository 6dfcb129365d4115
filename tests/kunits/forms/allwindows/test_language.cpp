// The language texts put into the windows, and a switch of language file.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "forms/allwindows/applylanguage.h"
#include "forms/commands/commands.h"
#include "forms/playlistdialogs/searchform.h"
#include "mainformfixture.h"

using namespace kolvarin;

namespace ktest {
namespace {

// Resets the global Language to its defaults before and after each test, so texts one test changes
// do not reach the next.
class LanguageTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        SetDefaultLanguage(Language);
    }
    void TearDown() override
    {
        SetDefaultLanguage(Language);
        MainFormTest::TearDown();
    }

    // A language file with two texts changed.
    std::string fileWith(const std::string& name, const std::u16string& about, const std::u16string& keyword)
    {
        // Starts from the default texts, so the saved file differs from them in only the two
        // places given.
        TKLanguage texts;
        SetDefaultLanguage(texts);
        // A section's Position is the index of its first text. For the main popup menu that is the
        // About entry, and one past the search section's start is the keyword label.
        texts.Texts[static_cast<size_t>(LanguageSection(TLanguageSection::MainPopupMenu).Position)] = about;
        texts.Texts[static_cast<size_t>(LanguageSection(TLanguageSection::PlaylistSearch).Position) + 1] = keyword;
        // The file is written under the fixture's home folder with a .klang extension; its path is
        // what LoadLanguageFile is given.
        const std::string path = (home() / (name + ".klang")).string();
        SaveLanguageFile(texts, path);
        return path;
    }

    // A member, so the search window already exists when ApplyLanguage runs and is among the
    // windows it relabels.
    TfrmSearch search;
};

TEST_F(LanguageTest, SwitchingTheLanguageFileChangesTheWindowsTexts)
{
    ApplyLanguage(Language);
    EXPECT_EQ(Action(TKCommand::About)->text(), QStringLiteral("About Kolvarin"));
    EXPECT_EQ(main->Submenu("Helpcenter1")->title(), QStringLiteral("Help center"));
    EXPECT_EQ(Action(TKCommand::PlayMode, 3)->text(), QStringLiteral("Jump to next until end"));
    EXPECT_EQ(NamedPart<THoverImage>(*main, "imgPlayButton").toolTip(), QStringLiteral("Play"));
    EXPECT_EQ(search.Label1->text(), QStringLiteral("Keyword"));

    // Loading a file changes only Language; the windows show the new texts only after
    // ApplyLanguage.
    LoadLanguageFile(Language, fileWith("deutsch", u"\u00dcber Kolvarin", u"Suchbegriff"));
    ApplyLanguage(Language);
    EXPECT_EQ(Action(TKCommand::About)->text(), QString::fromUtf8("\u00dcber Kolvarin"));
    EXPECT_EQ(search.Label1->text(), QStringLiteral("Suchbegriff"));

    // Back to defaults before the second file, so nothing from the first load remains in Language.
    SetDefaultLanguage(Language);
    LoadLanguageFile(Language, fileWith("francais", u"\u00c0 propos", u"Mot-cl\u00e9"));
    ApplyLanguage(Language);
    EXPECT_EQ(Action(TKCommand::About)->text(), QString::fromUtf8("\u00c0 propos"));
    EXPECT_EQ(search.Label1->text(), QString::fromUtf8("Mot-cl\u00e9"));
}

TEST_F(LanguageTest, TextsKeepCharactersOutsideTheOldCodePage)
{
    // Five past the main popup menu's start is the Close entry's text, set here to a word in
    // Cyrillic letters.
    Language.Texts[static_cast<size_t>(LanguageSection(TLanguageSection::MainPopupMenu).Position) + 5] =
        u"\u0417\u0430\u043a\u0440\u044b\u0442\u044c";
    ApplyLanguage(Language);
    EXPECT_EQ(Action(TKCommand::Close)->text(), QString::fromUtf8("\u0417\u0430\u043a\u0440\u044b\u0442\u044c"));
}

TEST_F(LanguageTest, ApplyingTheSameTextsTwiceChangesNothing)
{
    ApplyLanguage(Language);
    const QString first = Action(TKCommand::ToFront)->text() + search.windowTitle() + search.Label2->text() +
                          search.RadioGroup1->title() + search.btnCancel->text();
    // A second application must yield the same texts, neither appended to nor altered.
    ApplyLanguage(Language);
    EXPECT_EQ(Action(TKCommand::ToFront)->text() + search.windowTitle() + search.Label2->text() +
                  search.RadioGroup1->title() + search.btnCancel->text(),
              first);
    EXPECT_EQ(first, QStringLiteral("RestoreSearchResultsSearch forCancel"));
}

TEST_F(LanguageTest, ThePlaySystemsStatusTextsComeFromTheLanguage)
{
    // Three past the status section's start is the Ready text that the play system uses.
    Language.Texts[static_cast<size_t>(LanguageSection(TLanguageSection::Status).Position) + 3] = u"Bereit";
    ApplyLanguage(Language);
    EXPECT_EQ(system->Texts().Ready, u"Bereit");
    // Status texts left unchanged keep their defaults, including the %s placeholder.
    EXPECT_EQ(system->Texts().IsPlaying, u"[ %s is playing ]");
}

} // namespace
} // namespace ktest
