#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/settings/kconfig.h"
#include "core/system/kfilesave.h"
#include "temphome.h"

namespace kolvarin {
namespace {

size_t filesIn(const std::filesystem::path& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

TEST(FileSave, ReplacesWholeAndKeepsTheMode)
{
    ktest::TempDir dir;
    const auto file = dir.write("a.xml", "old contents that are longer");
    std::filesystem::permissions(file, std::filesystem::perms(0640));
    SaveFileAtomically(file.string(), "new");
    EXPECT_EQ(ktest::readFile(file), "new");
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(filesIn(dir.path()), 1u) << "no temporary file left";

    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(file.string(), bytes));
    EXPECT_EQ(bytes, "new");
    EXPECT_FALSE(ReadWholeFile((dir.path() / "missing").string(), bytes));
    EXPECT_FALSE(ReadWholeFile(dir.path().string(), bytes)) << "a folder is no file";
    EXPECT_FALSE(ReadWholeFile(file.string(), bytes, 2)) << "over the limit";
}

// A save that cannot finish leaves the old file as it was.
TEST(FileSave, FailureKeepsTheOldFile)
{
    ktest::TempDir dir;
    EXPECT_THROW(SaveFileAtomically((dir.path() / "no-folder" / "x.kpl").string(), "x"), std::runtime_error);

    // A folder standing where the file should go: the rename fails.
    std::filesystem::create_directory(dir.path() / "config.xml");
    TKConfig config;
    config.SetDefaults();
    EXPECT_THROW(config.SaveToFile((dir.path() / "config.xml").string()), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "config.xml"));
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

// A save of the bytes the file holds leaves it alone: no new file is
// written, flushed and renamed over it (an exit would wait for the disk).
// Under a deferral a later save still wins over an earlier one under way.
TEST(FileSave, TheBytesTheFileHoldsLeaveItAsItIs)
{
    ktest::TempDir dir;
    const auto file = dir.write("config.xml", "settings");
    const auto inode = [&] {
        struct stat st {};
        ::stat(file.c_str(), &st);
        return st.st_ino;
    };
    const auto before = inode();
    SaveFileAtomically(file.string(), "settings");
    EXPECT_EQ(inode(), before) << "the file was replaced";
    {
        TKDeferredSaves saves(nullptr);
        SaveFileAtomically(file.string(), "settings");
        EXPECT_EQ(inode(), before) << "the deferred save replaces the file";
        SaveFileAtomically(file.string(), "changed");
        SaveFileAtomically(file.string(), "settings");
    }
    EXPECT_EQ(ktest::readFile(file), "settings") << "the later save wins";
    EXPECT_EQ(filesIn(dir.path()), 1u) << "no temporary file left";
}

// Saves under a deferral are flushed and renamed later, in their order; the
// caller only waits for the writing, and Finish for the rest.
TEST(FileSave, DeferredSavesArriveInOrderAndReportTheirFailures)
{
    ktest::TempDir dir;
    const auto first = dir.write("config.xml", "old settings");
    const auto second = dir.path() / "hotkeys.kkeys";
    std::filesystem::create_directory(dir.path() / "default.kpl"); // its rename fails
    std::vector<std::string> failures;
    {
        TKDeferredSaves saves([&](const std::string& fileName, const std::string& message) {
            failures.push_back(fileName + ": " + message);
        });
        SaveFileAtomically(first.string(), "settings 1");
        SaveFileAtomically((dir.path() / "default.kpl").string(), "playlist");
        SaveFileAtomically(second.string(), "keys");
        SaveFileAtomically(first.string(), "settings 2");
        EXPECT_THROW(SaveFileAtomically((dir.path() / "no-folder" / "x").string(), "x"), std::runtime_error)
            << "a file that cannot be written still fails at once";
        saves.Finish();
        EXPECT_EQ(ktest::readFile(first), "settings 2") << "the later save of a file wins";
        EXPECT_EQ(ktest::readFile(second), "keys");
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find((dir.path() / "default.kpl").string() + ": Cannot replace"), std::string::npos)
            << failures[0];
        EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "default.kpl"));
        EXPECT_EQ(filesIn(dir.path()), 3u) << "no temporary file left";

        SaveFileAtomically(second.string(), "keys 2");
        EXPECT_EQ(ktest::readFile(second), "keys 2") << "after Finish a save is whole when it returns";
    }
}

// Saves 64 KiB over File in a child process whose files may grow to 1 KiB:
// a disk that fills up during the write, or, when the signal of the limit is
// not ignored, a save killed midway. The child's wait status: exit code 3
// when the save reported its failure.
int SaveInALimitedChild(const std::filesystem::path& file, bool ignoreTheLimitSignal)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (ignoreTheLimitSignal)
            ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            SaveFileAtomically(file.string(), std::string(64 * 1024, 'x'));
        } catch (const std::runtime_error&) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = -1;
    if (child > 0)
        ::waitpid(child, &status, 0);
    return status;
}

TEST(FileSave, FullDiskKeepsTheOldFile)
{
    ktest::TempDir dir;
    const auto file = dir.write("default.kpl", "the old playlist");
    const int status = SaveInALimitedChild(file, true);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the save reports the failure";
    EXPECT_EQ(ktest::readFile(file), "the old playlist");
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

// A save killed in the middle leaves its temporary behind, under the name the
// start-up looks for.
TEST(FileSave, AKilledSaveLeavesATemporaryOfTheNameTheStartUpRemoves)
{
    ktest::TempDir dir;
    const auto file = dir.write("default.kpl", "the old playlist");
    const int status = SaveInALimitedChild(file, false);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename() != "default.kpl")
            left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(IsSaveTemporaryName(left[0], "default.kpl")) << left[0];
    EXPECT_FALSE(IsSaveTemporaryName(left[0], "default.kp"));
    EXPECT_EQ(ktest::readFile(file), "the old playlist");

    const struct {
        const char* name;
        bool temporary;
    } names[] = {{"config.xml.a1B2c3", true},   {"config.xml.a1B2c", false}, {"config.xml.a1B2c34", false},
                 {"config.xml.a1-2c3", false},  {"config.xml", false},       {"config.xmlXa1B2c3", false},
                 {"xconfig.xml.a1B2c3", false}, {"config.xml.tmp", false}};
    for (const auto& n : names)
        EXPECT_EQ(IsSaveTemporaryName(n.name, "config.xml"), n.temporary) << n.name;
}

// The saves of one deferral are one unit: none replaces its file before
// Finish, then all do, and the journal that recorded them is gone.
TEST(FileSave, DeferredSavesWithAJournalReplaceTheirFilesTogether)
{
    ktest::TempDir dir;
    const auto config = dir.write("config.xml", "old settings");
    const auto playlist = dir.write("default.kpl", "old playlist");
    const auto journal = dir.path() / "saves.journal";
    {
        TKDeferredSaves saves(nullptr, journal.string());
        SaveFileAtomically(config.string(), "new settings");
        SaveFileAtomically(playlist.string(), "new playlist");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(ktest::readFile(config), "old settings") << "replaced before the unit was whole";
        saves.Finish();
    }
    EXPECT_EQ(ktest::readFile(config), "new settings");
    EXPECT_EQ(ktest::readFile(playlist), "new playlist");
    EXPECT_EQ(filesIn(dir.path()), 2u) << "no journal or temporary left";
}

// Three files saved as a unit by a child killed at every moment of it, and
// the start-up's completion after each kill: the files are always all of
// one save, never some old and some new.
TEST(FileSave, AKilledUnitIsAllOldOrAllNewAfterTheCompletion)
{
    ktest::TempDir dir;
    const std::string names[] = {"config.xml", "default.kpl", "hotkeys.kkeys"};
    for (const auto& name : names)
        dir.write(name, "0");
    const std::string journal = (dir.path() / "saves.journal").string();
    // The playlist is large: saving it takes a while after the settings are written.
    const std::string padding(4 << 20, 'x');
    const auto startUnit = [&](int run) {
        const pid_t child = ::fork();
        if (child == 0) {
            TKDeferredSaves saves(nullptr, journal);
            for (const auto& name : names)
                SaveFileAtomically((dir.path() / name).string(),
                                   std::to_string(run) + (name == "default.kpl" ? padding : ""));
            saves.Finish();
            ::_exit(0);
        }
        return child;
    };
    // The kills are spread over twice the time a whole unit takes here (a busy
    // or instrumented build takes far longer), denser at its start.
    const auto begun = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(startUnit(1), &status, 0);
    const auto whole = std::chrono::steady_clock::now() - begun;
    int generation = 1, killedMidway = 0;
    const auto killAfter = [&](int run, std::chrono::steady_clock::duration wait) {
        const pid_t child = startUnit(run);
        std::this_thread::sleep_for(wait);
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        killedMidway += WIFSIGNALED(status);
        CompleteDeferredSaves(journal);
        std::vector<int> seen;
        for (const auto& name : names)
            seen.push_back(std::stoi(ktest::readFile(dir.path() / name).substr(0, 2)));
        ASSERT_EQ(seen, std::vector<int>(3, seen[0])) << "run " << run;
        ASSERT_TRUE(seen[0] == generation || seen[0] == run) << "run " << run;
        generation = seen[0];
    };
    constexpr int kRuns = 40;
    for (int run = 2; run <= kRuns + 1; ++run)
        ASSERT_NO_FATAL_FAILURE(killAfter(run, whole * 2 * (run - 1) * (run - 1) / (kRuns * kRuns)));
    // A machine that got busier or quieter since the first unit may have
    // killed every run before its end, or none: later kills wait longer or
    // shorter until both were seen.
    for (int extra = 1; (generation == 1 || killedMidway == 0) && extra <= 10; ++extra)
        ASSERT_NO_FATAL_FAILURE(
            killAfter(kRuns + 1 + extra, generation == 1 ? whole * 2 * (extra + 1) : whole / (4 << extra)));
    EXPECT_GT(killedMidway, 0);
    EXPECT_GT(generation, 1) << "no killed run got its saves in place";
}

// A journal is outside bytes: one that does not read whole, or names a file
// outside its own folder or a temporary not of the save's form, moves
// nothing and is removed.
TEST(FileSave, AJournalThatDoesNotReadWholeMovesNothing)
{
    ktest::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    const auto entry = [](const std::string& target, const std::string& suffix) {
        std::string bytes;
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>(target.size() >> shift & 0xFF);
        return bytes + target + suffix;
    };
    const auto journal = [](uint32_t count, const std::string& entries) {
        std::string bytes = "KSJ1";
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>(count >> shift & 0xFF);
        return bytes + entries;
    };
    const struct {
        const char* what;
        std::string bytes;
        bool moves;
    } cases[] = {
        {"whole", journal(1, entry(folder + "a.xml", "Ab12Cd")), true},
        {"cut short", journal(1, entry(folder + "a.xml", "Ab12C")), false},
        {"a count beyond its entries", journal(2, entry(folder + "a.xml", "Ab12Cd")), false},
        {"a count of four thousand million", journal(0xFFFFFFFF, entry(folder + "a.xml", "Ab12Cd")), false},
        {"bytes after the entries", journal(1, entry(folder + "a.xml", "Ab12Cd") + "x"), false},
        {"another folder", journal(1, entry("/etc/a.xml", "Ab12Cd")), false},
        {"a way up", journal(1, entry(folder + "../a.xml", "Ab12Cd")), false},
        {"a temporary of another form", journal(1, entry(folder + "a.xml", "Ab/2Cd")), false},
        {"another magic", "KSJ2" + journal(1, entry(folder + "a.xml", "Ab12Cd")).substr(4), false},
    };
    for (const auto& c : cases) {
        dir.write("a.xml", "old");
        dir.write("a.xml.Ab12Cd", "new");
        dir.write("saves.journal", c.bytes);
        const std::vector<std::string> lines = CompleteDeferredSaves(folder + "saves.journal");
        EXPECT_EQ(ktest::readFile(dir.path() / "a.xml"), c.moves ? "new" : "old") << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "saves.journal")) << c.what;
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0], c.moves ? "Completed the save of \"" + folder + "a.xml\""
                                    : "Removed the unreadable save journal \"" + folder + "saves.journal\"")
            << c.what;
        std::filesystem::remove(dir.path() / "a.xml.Ab12Cd");
    }
    EXPECT_TRUE(CompleteDeferredSaves(folder + "saves.journal").empty()) << "no journal, nothing to do";
}

} // namespace
} // namespace kolvarin
