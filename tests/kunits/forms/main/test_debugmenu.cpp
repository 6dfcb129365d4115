/*
 * Exercises the debug menu's file writers: the filetype list and its CSV exports, the list of
 * missing icons, the video and audio format databases, the generated default code and the menu's
 * own actions. SetUp points the globals UserPath and ApplicationPath into the temporary home, so
 * each test calls a writer and reads its file back. LinesOf splits that file and checks that every
 * line ends in CR LF. The last test collects the menu's messages through scripted dialogs instead
 * of showing them.
 */
#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include <QMenu>

#include <gtest/gtest.h>

#include "core/settings/kcodecnames.h"
#include "core/settings/kformatdb.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "core/text/klanguage.h"
#include "forms/main/debugmenu.h"
#include "scripteddialogs.h"
#include "temphome.h"

using namespace kolvarin;

namespace {

std::vector<std::string> LinesOf(const std::filesystem::path& file)
{
    // getline consumes each LF, and the CR before it is then popped, so the returned lines compare
    // as plain text.
    std::vector<std::string> lines;
    std::istringstream in(ktest::readFile(file));
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "CR LF ends every line";
        line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

class DebugMenuTest : public ktest::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Both paths end in a slash because the writers and user() join file names to them by
        // plain concatenation.
        UserPath = dir().path().string() + "/user/";
        ApplicationPath = dir().path().string() + "/app/";
        std::filesystem::create_directories(UserPath);
        VersionText = "1.2.3.4";
    }
    std::filesystem::path user(const std::string& name) const { return UserPath + name; }
};

TEST_F(DebugMenuTest, FiletypeListsSeparateBuiltInTypesFromCodecTypes)
{
    CreateFiletypeFile(UserPath);
    const std::vector<std::string> lines = LinesOf(user("filetypes.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Out-Of-The-Box:");
    const auto codecs = std::find(lines.begin(), lines.end(), "Codec based:");
    ASSERT_NE(codecs, lines.end());
    const auto at = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text); };
    // Built-in types must sit above the "Codec based:" header and codec types below it, compared
    // by iterator position.
    EXPECT_LT(at("Wavestream (*.wav)"), codecs);
    EXPECT_GT(at("OptimFROG (*.ofr)"), codecs);
    EXPECT_GT(at("Matroska video (*.mkv)"), codecs);
    EXPECT_TRUE(std::is_sorted(lines.begin() + 1, codecs));
    EXPECT_TRUE(std::is_sorted(codecs + 1, lines.end()));
    // Two header lines plus each table's rows: 2 + 19 + 38 + 40 + 2 + 1 + 3 = 105 lines.
    EXPECT_EQ(lines.size(), 2u + 19 + 38 + 40 + 2 + 1 + 3) << "every row of the six tables once";

    CreateFiletypeFeatureFiles(UserPath);
    struct Export {
        const char* name;
        size_t rows;
        std::string sample;
    };
    // The same six tables split across the exports: 19 + 38 + 1 = 58 audio rows, 40 + 2 = 42 video
    // rows and 3 playlist rows.
    const Export exports[] = {
        {"Audio", 19 + 38 + 1, ".WAV\tWavestream (*.wav)\tYes"},
        {"Video", 40 + 2, ".MKV\tMatroska video (*.mkv)\tNo"},
        {"Playlists", 3, ".KPL\tKolvarin playlist (*.kpl)\tYes"},
    };
    for (const Export& e : exports) {
        SCOPED_TRACE(e.name);
        const std::vector<std::string> csv = LinesOf(user(std::string("format_") + e.name + "_export.csv"));
        // One header line above the rows, so the audio export holds 59 lines.
        ASSERT_EQ(csv.size(), e.rows + 1);
        EXPECT_EQ(csv[0], "Fileype\tDescription\tBuilt-in");
        EXPECT_TRUE(std::is_sorted(csv.begin() + 1, csv.end()));
        EXPECT_NE(std::find(csv.begin(), csv.end(), e.sample), csv.end());
    }
    // A codec-based type still lands in its kind's export, marked No in the Built-in column.
    EXPECT_NE(ktest::readFile(user("format_Audio_export.csv")).find(".OFR\tOptimFROG (*.ofr)\tNo"), std::string::npos);
}

TEST_F(DebugMenuTest, CheckIconsListsOnlyTheMissingOnes)
{
    std::filesystem::create_directories(ApplicationPath + "data/icons");
    for (const char* icon : {"wav.ico", "mp3.ico"})
        std::ofstream(ApplicationPath + "data/icons/" + icon) << "icon";
    CheckIcons(ApplicationPath, UserPath);
    const std::vector<std::string> missing = LinesOf(user("iconswofehlen.txt"));
    // The list must be sorted and free of duplicates; only wav.ico and mp3.ico were created, so
    // ogg.ico has to be listed.
    EXPECT_TRUE(std::is_sorted(missing.begin(), missing.end()));
    EXPECT_EQ(std::set<std::string>(missing.begin(), missing.end()).size(), missing.size());
    EXPECT_EQ(std::count(missing.begin(), missing.end(), "wav.ico"), 0);
    EXPECT_EQ(std::count(missing.begin(), missing.end(), "ogg.ico"), 1);
    EXPECT_EQ(std::count(missing.begin(), missing.end(), "imf.ico"), 1) << ".IMF is in two tables, listed once";
}

// The design looked up every code below 2^31; the table walk must give the
// same entries, so every named code is in the file with its name, and codes
// the file lacks have none.
TEST_F(DebugMenuTest, VideoDatabaseHoldsEveryNamedCodeSortedByCharacters)
{
    GenVideoFormatsDB(ApplicationPath);
    TKFormatDatabase loaded;
    ASSERT_TRUE(loaded.LoadFromFile(ApplicationPath + "data/db/videoformats.xml"));
    EXPECT_NE(ktest::readFile(ApplicationPath + "data/db/videoformats.xml").find("Version=\"1.2.3.4\""),
              std::string::npos);

    TKFormatDatabase table;
    SetDefaultVideoFormats(table);
    std::set<uint32_t> codes;
    for (int i = 0; i < table.GetCount(); ++i)
        codes.insert(table.GetItem(i).Code);
    // The table may repeat a code, so the expected count is the number of distinct codes in the
    // set.
    ASSERT_EQ(loaded.GetCount(), static_cast<int>(codes.size())) << "each code once";
    for (uint32_t code : codes) {
        const TKFormatDBEntry* entry = loaded.Find(code);
        ASSERT_NE(entry, nullptr) << FourCCToString(code);
        EXPECT_EQ(entry->Description, BuiltinVideoCodecName(code)) << FourCCToString(code);
    }
    // Entries may share a CharCode, so the order is only checked as non-decreasing.
    for (int i = 1; i < loaded.GetCount(); ++i)
        EXPECT_LE(loaded.GetItem(i - 1).CharCode, loaded.GetItem(i).CharCode) << i;

    // A fixed seed keeps the 20000 sampled codes the same on every run; the mask keeps each one
    // below 2^31.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t code = random() & 0x7FFFFFFFu;
        if (!codes.count(code)) {
            // rfind with position 0 is a prefix test: any sampled code outside the table must be
            // named "Unknown (...".
            EXPECT_EQ(BuiltinVideoCodecName(code).rfind("Unknown (", 0), 0u) << code;
        }
    }
}

TEST_F(DebugMenuTest, AudioDatabaseSkipsTheUnknownCodesAndLoadsBack)
{
    GenAudioFormatsDB(ApplicationPath);
    const std::string text = ktest::readFile(ApplicationPath + "data/db/audioformats.xml");
    // Audio codes are written in hex with a dollar sign, so code 0x55 appears as "$0055".
    EXPECT_NE(text.find("HexCode=\"$0055\""), std::string::npos);
    EXPECT_EQ(text.find("Unknown"), std::string::npos);
    TKFormatDatabase loaded;
    ASSERT_TRUE(loaded.LoadFromFile(ApplicationPath + "data/db/audioformats.xml"));
    TKFormatDatabase defaults;
    SetDefaultAudioFormats(defaults);
    int named = 0;
    for (int i = 0; i < defaults.GetCount(); ++i)
        named += defaults.GetItem(i).Description.rfind("Unknown", 0) != 0;
    ASSERT_EQ(loaded.GetCount(), named);
    for (int i = 1; i < loaded.GetCount(); ++i)
        EXPECT_LT(loaded.GetItem(i - 1).Code, loaded.GetItem(i).Code);
    EXPECT_EQ(loaded.Find(0x55)->Description, BuiltinAudioCodecName(0x55));
}

TEST_F(DebugMenuTest, DefaultCodeHasOneLinePerEntry)
{
    TKFormatDatabase db;
    db.Add({85, {}, "MPEG Layer 3"});
    db.Add({0x31637661, "AVC1", "H.264"});
    GenDefaultFormatsCode(db, UserPath + "code.txt");
    // Codes are written in decimal: 0x31637661 becomes 828601953, and the entry with an empty
    // character code still gets its line.
    EXPECT_EQ(LinesOf(user("code.txt")),
              (std::vector<std::string>{"  AddEntry(85, 'MPEG Layer 3');", "  AddEntry(828601953, 'H.264');"}));
}

TEST_F(DebugMenuTest, MenuItemsReportSuccessAndFailure)
{
    QMenu debug1;
    auto* items = new TKDebugMenu(debug1);
    TKDebugMenu& menu = *items;
    ktest::ScriptedDialogs dialogs;
    // The menu fills the QMenu it is given with eight actions, the filetype file first.
    ASSERT_EQ(debug1.actions().size(), 8);
    EXPECT_EQ(debug1.actions()[0], menu.CreateFiletypefile1);
    menu.Genaudioformatsdb1->trigger();
    // A language is set before saving so the menu has one to write.
    SetDefaultLanguage(Language);
    menu.Savecurrentlanguagetoxml1->trigger();
    const QStringList messages = dialogs.Messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "Audio format db is generated successfully.");
    EXPECT_EQ(messages[1], QString::fromStdString("Language saved in \"" + UserPath + "\""));
    EXPECT_TRUE(std::filesystem::exists(user("current language.xml")));

    // This folder was never created, so the filetype writer fails and the menu's third message
    // reports that failure.
    UserPath = dir().path().string() + "/missing/folder/";
    menu.CreateFiletypefile1->trigger();
    ASSERT_EQ(dialogs.Messages().size(), 3);
    EXPECT_TRUE(dialogs.Messages()[2].startsWith("Create filetype file for readme (debug) failed: "))
        << dialogs.Messages()[2].toStdString();
}

} // namespace
