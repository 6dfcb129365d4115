// The six format tables: their shape and the fields of their records.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/settings/ksystemtypes.h"

namespace kolvarin {
namespace {

// Applies a <cctype> function byte by byte, passing each char through unsigned char, because
// handing a negative char to tolower or toupper is undefined.
std::string Cased(std::string_view text, int (*change)(int))
{
    std::string cased(text);
    std::transform(cased.begin(), cased.end(), cased.begin(), [change](unsigned char c) { return change(c); });
    return cased;
}
std::string Lower(std::string_view text) { return Cased(text, std::tolower); }
std::string Upper(std::string_view text) { return Cased(text, std::toupper); }

TEST(FormatTables, SixTablesOfRecordsEachAfterItsPseudoRow)
{
    struct Shape {
        size_t records;
        TSystemType type;
        TFormatGroup group;
    };
    // Expected shape of each table, in the order FormatTables returns them; each record count
    // includes the pseudo row.
    const Shape shapes[] = {
        {20, TSystemType::BassFile, TFormatGroup::Audio},     {39, TSystemType::DirectXAudio, TFormatGroup::Audio},
        {41, TSystemType::DirectXVideo, TFormatGroup::Video}, {3, TSystemType::DVD, TFormatGroup::Video},
        {2, TSystemType::CDTrack, TFormatGroup::Audio},       {4, TSystemType::None, TFormatGroup::Other},
    };
    const std::span<const TFormatTable> tables = FormatTables();
    ASSERT_EQ(tables.size(), 6u);
    for (size_t t = 0; t < tables.size(); ++t) {
        SCOPED_TRACE(t);
        const TFormatTable& table = tables[t];
        EXPECT_EQ(table.Records.size(), shapes[t].records);
        EXPECT_EQ(table.Type, shapes[t].type);
        EXPECT_EQ(table.Group(), shapes[t].group);
        // Record 0 of each table is a pseudo row with a .KOLVARIN_ marker extension and no icon,
        // description or file-types entry.
        const TFormatRecord& pseudo = table.Records[0];
        EXPECT_TRUE(pseudo.Extension.starts_with(".KOLVARIN_")) << pseudo.Extension;
        EXPECT_TRUE(pseudo.IconFile.empty() && pseudo.Description.empty() && !pseudo.ShowInFileTypes);
        // Rows() is every record after the pseudo row, so it is always one shorter.
        ASSERT_EQ(table.Rows().size(), table.Records.size() - 1);
        for (const TFormatRecord& row : table.Rows()) {
            SCOPED_TRACE(row.Extension);
            EXPECT_EQ(row.Extension[0], '.');
            EXPECT_EQ(row.Extension, Upper(row.Extension));
            // The icon is the extension without its dot, lower case, plus .ico: ".KPL" gives
            // "kpl.ico", and its description ends in " (*.kpl)".
            EXPECT_EQ(row.IconFile, Lower(row.Extension.substr(1)) + ".ico") << "each type's own icon, named after it";
            EXPECT_TRUE(row.Description.ends_with(" (*" + Lower(row.Extension) + ")")) << row.Description;
            EXPECT_GT(row.Description.size(), row.Extension.size() + 4) << "a name before the mask";
            EXPECT_TRUE(row.ShowInFileTypes) << "the page lists every type";
        }
    }
    std::vector<std::string_view> other;
    // The rows of the Other group, pseudo row left out, in table order.
    for (const TFormatRecord& row : FormatRows(TFormatGroup::Other))
        other.push_back(row.Extension);
    EXPECT_EQ(other, (std::vector<std::string_view>{".KPL", ".PLS", ".M3U"}));

    // The lookup's tables are the five media tables, without the other one.
    EXPECT_EQ(MediaFormatTables().data(), tables.data());
    // MediaFormatTables shares FormatTables' storage from its start and stops after five, leaving
    // out the None table at the end.
    EXPECT_EQ(MediaFormatTables().size(), 5u);
}

} // namespace
} // namespace kolvarin
