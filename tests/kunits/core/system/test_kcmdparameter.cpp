/*
 * Tests command-line handling. It covers splitting a line into words and quoting words back into a
 * line, and parsing words into option records with their arguments. KHandleParameter2 turns those
 * records into queued entries and flags, and immediate options go through the ParameterCommand
 * hook. It also covers resolving words into absolute file names. KHandleParameter2 writes shared
 * globals (the queue, the hook, NoSave, QuitAfterPlay, AppInitialized) and never clears them, so
 * the fixture resets them around each test. The name tests move the process into a temporary
 * folder and back, since relative names resolve against it.
 */
#include <unistd.h>

#include <filesystem>

#include "core/system/kcmdline.h"
#include "core/system/kcmdnames.h"
#include "core/system/kcmdparameter.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"
#include "temphome.h"

#include <gtest/gtest.h>

using namespace kolvarin;

namespace {

using Words = std::vector<std::u16string>;

// A comparable copy of one parsed item, its option code and argument.
struct Record {
    uint8_t option;
    std::u16string argument;
    bool operator==(const Record&) const = default;
};

// Copies the handler's items in index order, so a whole parse can be compared at once.
std::vector<Record> Records(const TKCmdParameterHandler& h)
{
    std::vector<Record> out;
    for (int i = 0; i < h.Count(); ++i)
        out.push_back({h.Items(i).Option, h.Items(i).Argument});
    return out;
}

// The working folder as UTF-16, the prefix expected on names made absolute.
std::u16string Cwd() { return Utf8ToUtf16(std::filesystem::current_path().string()); }

class ParameterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ParameterQueue.clear();
        ParameterCommand = nullptr;
        NoSave = QuitAfterPlay = AppInitialized = false;
    }
    // Running SetUp again keeps a queue, hook or flag from leaking into the next test.
    void TearDown() override { SetUp(); }
};

} // namespace

TEST(CommandLine, SplitAndQuoteAreInverse)
{
    // Runs of blanks and tabs separate words; quotes keep blanks inside a word and are themselves
    // removed.
    EXPECT_EQ(SplitCommandLine(u"kolvarin  /play \"a  b.mp3\"\tc"), (Words{u"kolvarin", u"/play", u"a  b.mp3", u"c"}));
    // An empty quoted pair is an empty word, not skipped.
    EXPECT_EQ(SplitCommandLine(u"p \"\" x"), (Words{u"p", u"", u"x"}));
    // A backslash before a quote gives a literal quote, two backslashes before a closing quote
    // give one, and backslashes elsewhere stay as they are.
    EXPECT_EQ(SplitCommandLine(u"p a\\\"b \"c\\\\\" d\\e"), (Words{u"p", u"a\"b", u"c\\", u"d\\e"}));
    const Words tricky = {
        u"/usr/bin/kolvarin",       u"",     u"a  b.mp3", u"quote\"in", u"back\\", u"back\\\"quote", u"tab\there",
        u"\u00e4\u00f6 \U0001F3B5", u"/play"};
    // Joining then splitting gives back every word: empty ones, inner quotes, trailing
    // backslashes, tabs and characters outside the BMP.
    EXPECT_EQ(SplitCommandLine(JoinCommandLine(tricky)), tricky);
}

TEST(CommandLine, ParserTable)
{
    // The first word is the program and is skipped. Words after an option, up to the next option,
    // join with single blanks into its argument. Words before the first option are dropped when an
    // option follows, and are PlainText only when no known option appears. Option names match in
    // any case, and an unknown one stays plain text.
    struct Case {
        std::u16string line;
        std::vector<Record> records;
        std::u16string plain;
    } cases[] = {
        {u"k /play a b /add c", {{optPlay, u"a b"}, {optAdd, u"c"}}, u""},
        {u"k x y", {}, u"x y"},
        {u"k x /play y", {{optPlay, u"y"}}, u""},
        {u"k /PLAY y", {{optPlay, u"y"}}, u""},
        {u"k /add", {{optAdd, u""}}, u""},
        {u"k /play \"a  b.mp3\"", {{optPlay, u"a  b.mp3"}}, u""},
        {u"k /nosave /q /exit /fs /monitor 2 /vup /vdown /tjforward /tjbackward /register /unregister /setasdefault "
         u"/dvd d",
         {{optNoSave, u""},
          {optQuitAfterPlay, u""},
          {optExit, u""},
          {optFullscreen, u""},
          {optMonitor, u"2"},
          {optVolumeUp, u""},
          {optVolumeDown, u""},
          {optTimeJumpForward, u""},
          {optTimeJumpBackward, u""},
          {optRegister, u""},
          {optUnregister, u""},
          {optSetAsDefault, u""},
          {optDVD, u"d"}},
         u""},
        {u"k /unknown x", {}, u"/unknown x"},
        {u"k", {}, u""},
    };
    // A fresh handler for each case, so no records carry over.
    for (const auto& c : cases) {
        TKCmdParameterHandler h;
        h.Update(c.line);
        EXPECT_EQ(Records(h), c.records) << std::string(c.line.begin(), c.line.end());
        EXPECT_EQ(h.PlainText(), c.plain);
    }
    TKCmdParameterHandler h;
    h.UpdateFromCommandLine({u"/bin/k", u"/add", u"a  b.mp3"});
    // WholeText rejoins the words after the program, quoting the one that holds blanks.
    EXPECT_EQ(h.WholeText(), u"/add \"a  b.mp3\"");
}

TEST_F(ParameterTest, QueuesEntriesAndSetsFlagsWithoutClearingThem)
{
    TKCmdParameterHandler h;
    h.Update(u"k /play a.mp3 /add \"b  c.ogg\" /dvd /media/dvd /nosave /q");
    // quit starts true to show that a line without /exit sets it back to false.
    bool quit = true;
    KHandleParameter2(h, quit);
    EXPECT_FALSE(quit);
    EXPECT_TRUE(NoSave);
    EXPECT_TRUE(QuitAfterPlay);
    ASSERT_EQ(ParameterQueue.size(), 3u);
    EXPECT_EQ(ParameterQueue[0].Option, optPlay);
    // The relative name gains the working folder; "/media/dvd" is already absolute and is queued
    // unchanged.
    EXPECT_EQ(ParameterQueue[1].Argument, Cwd() + u"/b  c.ogg") << "names are made absolute";
    EXPECT_EQ(ParameterQueue[2].Option, optDVD);
    EXPECT_EQ(ParameterQueue[2].Argument, u"/media/dvd");

    TKCmdParameterHandler plain;
    plain.Update(u"k x.mp3");
    // Plain text with no option is queued as a play entry.
    KHandleParameter2(plain, quit);
    EXPECT_TRUE(NoSave) << "a later command line cannot switch saving back on";
    EXPECT_TRUE(QuitAfterPlay);
    EXPECT_EQ(ParameterQueue.back().Option, optPlay);
    EXPECT_EQ(ParameterQueue.back().Argument, Cwd() + u"/x.mp3");

    TKCmdParameterHandler exit;
    exit.Update(u"k /exit");
    KHandleParameter2(exit, quit);
    EXPECT_TRUE(quit);
}

TEST_F(ParameterTest, ImmediateOptions)
{
    std::vector<std::string> calls;
    int monitor = -1;
    bool fullscreen = false;
    // Records what reaches the hook, so immediate and deferred options can be told apart.
    ParameterCommand = [&](uint8_t option, int argument) {
        if (option == optRegister)
            calls.push_back("register");
        else if (option == optVolumeUp)
            calls.push_back("vup");
        else if (option == optMonitor)
            monitor = argument;
        else if (option == optFullscreen)
            fullscreen = true;
    };
    bool quit = false;

    TKCmdParameterHandler h;
    // Of the /monitor values, 256 and 99999999999 are out of range, x1 is not digits and the last
    // is empty, so none reaches the hook. /register runs at once; /vup is held because
    // AppInitialized is false.
    h.Update(u"k /register /vup /monitor 256 /monitor 99999999999 /monitor x1 /monitor");
    KHandleParameter2(h, quit);
    EXPECT_EQ(calls, (std::vector<std::string>{"register"})) << "volume waits for the end of start-up";
    EXPECT_EQ(monitor, -1) << "out of range, not digits, empty";
    EXPECT_FALSE(fullscreen) << "no /fs leaves the saved choice alone";

    AppInitialized = true;
    // With AppInitialized set, RunDeferredParameterActions hands the held /vup to the hook.
    RunDeferredParameterActions();
    EXPECT_EQ(calls.back(), "vup");

    TKCmdParameterHandler fs;
    // The leading zero in 0255 is read as 255, which is in range; the calls are now register, the
    // deferred vup and this vup.
    fs.Update(u"k /fs /monitor 0255 /vup");
    KHandleParameter2(fs, quit);
    EXPECT_EQ(monitor, 255) << "255 is automatic";
    EXPECT_TRUE(fullscreen);
    EXPECT_EQ(calls.size(), 3u) << "after start-up volume acts at once";
}

// Each word is a name as the shell gave it; only words that name no file
// are joined, as the words of a name with blanks given without quotes.
TEST(CommandLineNames, WordsAreNamesAndJoinOnlyWhereAloneTheyNameNothing)
{
    ktest::TempDir dir;
    const std::string m = dir.path().string() + "/m";
    dir.write("m/a.flac", "x");
    dir.write("m/b.mp3", "x");
    dir.write("m/Song 2.mp3", "x");
    dir.write("m/Song/inside.mp3", "x"); // a folder named like the first word
    dir.write("m/three word name.ogg", "x");
    const auto u = [](const std::string& text) { return Utf8ToUtf16(text); };
    // m/Song is a folder, not a file, so in the third case it still joins with 2.mp3 into the file
    // "Song 2.mp3"; in the fourth it stays alone before b.mp3. A missing name between two files is
    // kept as given, relative names lose their dot parts and become absolute even when missing,
    // and web addresses pass unchanged whatever the case of their scheme.
    const struct {
        const char* what;
        Words words;
        Words names;
    } cases[] = {
        {"a missing name between two files",
         {u(m + "/a.flac"), u(m + "/missing.mp3"), u(m + "/b.mp3")},
         {u(m + "/a.flac"), u(m + "/missing.mp3"), u(m + "/b.mp3")}},
        {"a quoted name whose first word is a folder",
         {u(m + "/Song 2.mp3"), u(m + "/a.flac")},
         {u(m + "/Song 2.mp3"), u(m + "/a.flac")}},
        {"the words of an unquoted name",
         {u(m + "/Song"), u"2.mp3", u(m + "/three"), u"word", u"name.ogg"},
         {u(m + "/Song 2.mp3"), u(m + "/three word name.ogg")}},
        {"a folder alone", {u(m + "/Song"), u(m + "/b.mp3")}, {u(m + "/Song"), u(m + "/b.mp3")}},
        {"relative names and dot parts",
         {u"m/a.flac", u"./m/./b.mp3", u"gone.mp3"},
         {u(m + "/a.flac"), u(m + "/b.mp3"), u(dir.path().string() + "/gone.mp3")}},
        {"web addresses as given",
         {u"https://example.com/a b", u"HTTP://x/y"},
         {u"https://example.com/a b", u"HTTP://x/y"}},
        {"empty words stay empty", {u"", u(m + "/a.flac")}, {u"", u(m + "/a.flac")}},
    };
    const std::string before = std::filesystem::current_path().string();
    // The relative cases resolve against the working folder, so the test moves into the temporary
    // folder and asserts its return afterwards.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    for (const auto& c : cases)
        EXPECT_EQ(FileNamesOfWords(c.words), c.names) << c.what;
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

// A second start hands over its names absolute and one word each, so the
// running instance finds them from its own folder; other words go as given.
TEST(CommandLineNames, AHandOverCarriesAbsoluteNames)
{
    ktest::TempDir dir;
    dir.write("Song 2.mp3", "x");
    dir.write("Song/x.mp3", "x");
    const std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    TKCmdParameterHandler handler;
    // Song and 2.mp3 join into the existing file; the Song after /play is followed by an option
    // and stays the folder's name. The 2 after /monitor is an argument, not a name, and is passed
    // as given.
    handler.UpdateFromCommandLine({u"k", u"/add", u"Song", u"2.mp3", u"/monitor", u"2", u"/play", u"Song", u"/nosave"});
    const std::u16string d = Utf8ToUtf16(dir.path().string());
    EXPECT_EQ(handler.HandOverWords(),
              (Words{u"/add", d + u"/Song 2.mp3", u"/monitor", u"2", u"/play", d + u"/Song", u"/nosave"}));
    TKCmdParameterHandler plain;
    plain.UpdateFromCommandLine({u"k", u"x.mp3", u"https://radio/x"});
    // With no option every word is a name: the relative one is made absolute and the web address
    // goes as given.
    EXPECT_EQ(plain.HandOverWords(), (Words{d + u"/x.mp3", u"https://radio/x"}));
    ASSERT_EQ(::chdir(before.c_str()), 0);
}
