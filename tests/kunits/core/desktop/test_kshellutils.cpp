/*
 * Tests the desktop shell helpers against scripted dialogs and a fake launcher, which the fixture
 * installs before each test and removes after it. The dialog script answers calls in order and
 * records each prompt's title, folder, text and items for the checks. The special-folder test
 * instead points HOME and the XDG variables at a temporary folder, then restores HOME and clears
 * the XDG variables.
 */
#include "core/desktop/kshellutils.h"

#include <QUrl>

#include <cstdlib>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "scripteddialogs.h"
#include "shell/launcher.h"
#include "temphome.h"

using namespace kolvarin;

namespace {

// Records each URL and returns false, so the OpenURL test also shows that a refused launch is not
// reported.
class FakeLauncher : public shell::Launcher {
public:
    bool open(const QUrl& url) override
    {
        opened.push_back(url);
        return false;
    }
    std::vector<QUrl> opened;
};

class ShellUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { shell::Launchers().install(&launcher); }
    // Installing null afterwards keeps the launcher registry from pointing at a destroyed fixture.
    void TearDown() override { shell::Launchers().install(nullptr); }
    ktest::ScriptedDialogs dialogs;
    FakeLauncher launcher;
};

} // namespace

TEST_F(ShellUtilsTest, BrowseForFolderStartsAtTheInitialFolderAndKeepsTheOldOneOnCancel)
{
    std::u16string folder = u"/music";
    dialogs.folderAnswers = {std::nullopt, u"/music/rock"};
    // The first scripted answer is a cancel: the prompt starts at the given initial folder, and
    // folder keeps its value.
    EXPECT_FALSE(BrowseForFolder(nullptr, folder, u"Output folder", u"/start"));
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].title, u"Output folder");
    EXPECT_EQ(dialogs.prompts[0].folder, u"/start");
    EXPECT_EQ(folder, u"/music");

    // With an empty initial folder, the prompt starts at the current value of folder.
    EXPECT_TRUE(BrowseForFolder(nullptr, folder, u"Output folder", u""));
    ASSERT_EQ(dialogs.prompts.size(), 2u);
    EXPECT_EQ(dialogs.prompts[1].folder, u"/music");
    EXPECT_EQ(folder, u"/music/rock");
}

TEST_F(ShellUtilsTest, DontAskAgainDialogPassesTheChoiceThrough)
{
    dialogs.listAnswers = {{true, u"mpeg", true}, {false, u"", true}};
    std::u16string chosen;
    bool dontAsk = false;
    EXPECT_TRUE(ShowDontAskAgainDialog(u"Kolvarin", u"Choose", {u"default", u"mpeg"}, chosen, dontAsk));
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].items, (std::vector<std::u16string>{u"default", u"mpeg"}));
    EXPECT_EQ(dialogs.prompts[0].text, u"Choose");
    EXPECT_EQ(chosen, u"mpeg");
    EXPECT_TRUE(dontAsk);

    // The second answer cancels but still reports the check box as set, and chosen is cleared.
    EXPECT_FALSE(ShowDontAskAgainDialog(u"Kolvarin", u"Choose", {u"default"}, chosen, dontAsk));
    EXPECT_EQ(chosen, u"");
    EXPECT_TRUE(dontAsk); // the check box counts even when cancelled
}

TEST_F(ShellUtilsTest, OpenUrlHandsTheAddressToTheDesktopAndReportsNothing)
{
    OpenURL(u"http://www.example.org/faq");
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], QUrl("http://www.example.org/faq"));
}

TEST(ShellUtils, SpecialFolderIdsMapToTheUserFolders)
{
    ktest::TempDir dir;
    std::optional<std::string> savedHome;
    if (const char* h = std::getenv("HOME"))
        savedHome = h;
    ::setenv("HOME", dir.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    dir.write("config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");

    const std::u16string root = dir.path().u16string();
    // The music folder comes from user-dirs.dirs with $HOME expanded. Both app-data ids map to
    // XDG_DATA_HOME, and an id with no mapping yields an empty string.
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_MYMUSIC), root + u"/Musik");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), root + u"/data");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA), root + u"/data");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_PROFILE), root);
    EXPECT_EQ(GetSpecialFolderPath(0x7F), u"");

    savedHome ? ::setenv("HOME", savedHome->c_str(), 1) : ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
}
