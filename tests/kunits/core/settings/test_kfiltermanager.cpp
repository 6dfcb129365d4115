/*
 * Tests the video filter table and the accepted-extensions list held by TKConfig: their defaults,
 * the lookups over them, saving and loading, and how damaged files are handled. Before each test,
 * SetUp fills both tables with their defaults. Each test then writes XML into a temporary folder
 * and loads it back, either into the same object or into a fresh TKConfig. A load reports success
 * through its return value, and a failed load must leave the table as it was.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/settings/kconfig.h"
#include "temphome.h"

namespace kolvarin {
namespace {

class FilterTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fills VideoFilters with the 26 default rows that the finders and the damage tests count
        // on.
        config.SetDefaultFilters();
        // A static routine that fills the vector it is given; here it yields the 100 known
        // extensions.
        TKConfig::FillKnownExtensions(config.AcceptedExtensions);
    }
    std::string path(const char* name) const { return (dir.path() / name).string(); }

    ktest::TempDir dir;
    TKConfig config;
};

TEST_F(FilterTablesTest, DefaultsAndFinders)
{
    ASSERT_EQ(config.VideoFilters.size(), 26u);
    EXPECT_EQ(config.VideoFilters[19].Extension, "AVSEQ??.MPG");
    EXPECT_EQ(config.VideoFilters[25].Script, "Windows Media Video");
    EXPECT_EQ(config.FindFilterByExtension(".AVI"), 0);
    EXPECT_EQ(config.FindFilterByExtension(".flac"), -1);
    EXPECT_EQ(config.FindFilterByExtension("avseq01.mpg"), -1);
    EXPECT_EQ(config.FindFilterByExtension("avseq??.mpg"), 19);
    // Both the extension and the script must match; the same ".xm" with another script gives -1.
    EXPECT_EQ(config.FindFilterEntry(".xm", "TRACKER"), 9);
    EXPECT_EQ(config.FindFilterEntry(".xm", "RealMedia"), -1);

    // Duplicates are kept: .IMF appears once among the audio types and once among the video types.
    ASSERT_EQ(config.AcceptedExtensions.size(), 100u);
    // The five media tables in their order (.IMF in two of them); the
    // playlist types are no media.
    std::string known;
    for (const std::string& ext : config.AcceptedExtensions)
        known += ext + " ";
    EXPECT_EQ(known, ".WAV .MP1 .MP2 .MP3 .OGG .MPC .MPP .MP+ .APE .MAC .AAC .M4A .AC3 .FLAC .FLA .WV .TTA .OFR .OFS "
                     ".AIF .AIFC .AIFF .AU .SND .MID .MIDI .MPA .RMI .WAX .WMA .UMX .RA .MOD .S3M .XM .IT .IMF .MT2 "
                     ".BRT .669 .STM .MTM .OKT .WOW "
                     ".OPUS .OGA .SPX .MKA .WEBA .M4B .DSF .DFF .CAF .W64 .TAK .SHN .AMR "
                     ".ASF .AVI .DIVX .IMF .M1V .M2V .MP2V .MPE .MPEG .MPG .3GP .WM .WMF .WMV .WMP .WMX .WVX .MOV .QT "
                     ".DAT .RM .RMVB .RV .OGM .MKV .XVID .VOB .VRO .MP4 .TS .BIK .SMK .FLV "
                     ".WEBM .M4V .OGV .M2TS .MTS .F4V .3G2 "
                     ".IFO .DTS .CDA ");
}

// A list stored before the later formats were known gains them, after its
// own; one stored since then keeps a type the user removed removed, and the
// user's own entries and order stay.
TEST_F(FilterTablesTest, AStoredListGainsOnlyTheTypesKnownSinceItWasWritten)
{
    // This list has no KnownExtensions marker, so it is taken as older than the later formats. Its
    // ".mka" is already present once uppercased, so .MKA is not added a second time, and the
    // unknown ".XYZ" is kept.
    const std::string old = "<KolvarinAcceptedExtensions Version=\"1.0.0.0\"><Entries><Entry Ext=\".MP3\"/>"
                            "<Entry Ext=\".XYZ\"/><Entry Ext=\".mka\"/></Entries></KolvarinAcceptedExtensions>";
    ASSERT_TRUE(config.LoadAcceptedExtensions(dir.write("old.xml", old).string()));
    std::string gained;
    for (const std::string& ext : config.AcceptedExtensions)
        gained += ext + " ";
    EXPECT_EQ(gained, ".MP3 .XYZ .MKA .OPUS .OGA .SPX .WEBA .M4B .DSF .DFF .CAF .W64 .TAK .SHN .AMR "
                      ".WEBM .M4V .OGV .M2TS .MTS .F4V .3G2 ");

    // The user removes .OPUS; the next start finds it still removed.
    std::erase(config.AcceptedExtensions, ".OPUS");
    // The copy is taken before saving, so the reload can be checked for not adding .OPUS back; the
    // saved file records which types were already known.
    const std::vector<std::string> chosen = config.AcceptedExtensions;
    config.SaveAcceptedExtensions(path("now.xml"));
    TKConfig next;
    ASSERT_TRUE(next.LoadAcceptedExtensions(path("now.xml")));
    EXPECT_EQ(next.AcceptedExtensions, chosen);
}

TEST_F(FilterTablesTest, RoundTripsAndWrittenForm)
{
    config.VideoFilters[3].CanAsk = true;
    // The script name holds a byte that is not UTF-8, and the row must come back byte for byte.
    config.VideoFilters.push_back({".webm", "Caf\xe9 Script", false});
    // Lowercase and repeated entries check that saving uppercases them and keeps duplicates.
    config.AcceptedExtensions = {".mp3", ".OGG", ".mp3"};
    config.SaveFilterManager(path("filtermanager.xml"));
    config.SaveAcceptedExtensions(path("acceptedextensions.xml"));

    const std::string table = ktest::readFile(path("filtermanager.xml"));
    EXPECT_EQ(table.rfind("<KolvarinFilterManager Version=\"", 0), 0u) << "no declaration, no comment";
    // Row 3 is the .mp4 row, and the CanAsk set above is written as "true".
    EXPECT_NE(table.find("    <Entry Extension=\".mp4\" Scriptfile=\"Kolvarin Codec Pack\" CanAsk=\"true\" />\r\n"),
              std::string::npos);
    EXPECT_NE(ktest::readFile(path("acceptedextensions.xml")).find("<Entry Ext=\".MP3\" />"), std::string::npos);

    TKConfig loaded;
    ASSERT_TRUE(loaded.LoadFilterManager(path("filtermanager.xml")));
    ASSERT_TRUE(loaded.LoadAcceptedExtensions(path("acceptedextensions.xml")));
    // 26 default rows plus the one pushed above.
    ASSERT_EQ(loaded.VideoFilters.size(), 27u);
    for (size_t i = 0; i < 27; ++i) {
        EXPECT_EQ(loaded.VideoFilters[i].Extension, config.VideoFilters[i].Extension);
        EXPECT_EQ(loaded.VideoFilters[i].Script, config.VideoFilters[i].Script);
        EXPECT_EQ(loaded.VideoFilters[i].CanAsk, config.VideoFilters[i].CanAsk);
    }
    EXPECT_EQ(loaded.AcceptedExtensions, (std::vector<std::string>{".MP3", ".OGG", ".MP3"}));
}

TEST_F(FilterTablesTest, FileContents)
{
    // The comment node also counts as a row, so this yields three rows: the Entry, an empty row
    // from the comment, and Other.
    const auto filters = dir.write("f.xml", "<KolvarinFilterManager><Entries><Entry Extension=\".x\" CanAsk=\"1\"/>"
                                            "<!-- c --><Other Scriptfile=\"" +
                                                std::string(300, 's') +
                                                "\"/>"
                                                "</Entries></KolvarinFilterManager>");
    config.LoadFilterManager(filters.string());
    ASSERT_EQ(config.VideoFilters.size(), 3u) << "every child of Entries is a row";
    EXPECT_EQ(config.VideoFilters[0].Extension, ".x");
    EXPECT_EQ(config.VideoFilters[0].Script, "");
    // CanAsk="1" reads as true.
    EXPECT_TRUE(config.VideoFilters[0].CanAsk);
    EXPECT_EQ(config.VideoFilters[1].Extension, "");
    // The 300-character script name is cut to 255.
    EXPECT_EQ(config.VideoFilters[2].Script.size(), 255u);

    // KnownExtensions marks this list as current, so no types are appended; an Entry without Ext
    // becomes an empty string.
    config.LoadAcceptedExtensions(
        dir.write("a.xml", "<KolvarinAcceptedExtensions KnownExtensions=\"2\"><Entries><Entry Ext=\".mp3\"/><Entry/>"
                           "</Entries></KolvarinAcceptedExtensions>")
            .string());
    EXPECT_EQ(config.AcceptedExtensions, (std::vector<std::string>{".MP3", ""}));

    // An empty Entries element is accepted and clears the table.
    config.LoadFilterManager(dir.write("e.xml", "<KolvarinFilterManager><Entries/></KolvarinFilterManager>").string());
    EXPECT_TRUE(config.VideoFilters.empty()) << "an empty Entries element is an empty table";
}

// A damaged file keeps what was there (the defaults at start-up) instead of
// an empty list that would refuse every file.
TEST_F(FilterTablesTest, DamagedFilesKeepTheDefaults)
{
    // An empty file, a truncated file, a root without Entries, a root in the wrong case and the
    // other table's root all fail.
    for (const char* bytes : {"", "<KolvarinFilterManager><Entries><Entry", "<KolvarinFilterManager/>",
                              "<kolvarinfiltermanager><Entries/></kolvarinfiltermanager>",
                              "<KolvarinAcceptedExtensions><Entries/></KolvarinAcceptedExtensions>"}) {
        EXPECT_FALSE(config.LoadFilterManager(dir.write("f.xml", bytes).string())) << bytes;
        EXPECT_EQ(config.VideoFilters.size(), 26u) << bytes;
    }
    // Bytes that are not XML, an unclosed root and the filter table's root all fail to load here.
    for (const char* bytes : {"\xff\xfe<", "<KolvarinAcceptedExtensions>",
                              "<KolvarinFilterManager><Entries/>"
                              "</KolvarinFilterManager>"}) {
        EXPECT_FALSE(config.LoadAcceptedExtensions(dir.write("a.xml", bytes).string())) << bytes;
        EXPECT_EQ(config.AcceptedExtensions.size(), 100u) << bytes;
    }
}

} // namespace
} // namespace kolvarin
