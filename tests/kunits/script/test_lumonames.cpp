// The name table: one name for one text, however the name was made.
#include <gtest/gtest.h>

#include "script/lumonames.h"

namespace kolvarin::script {
namespace {

TEST(NameTable, EqualTextsHaveEqualNames)
{
    TNameTable table;
    const TName a = table.Intern("alpha");
    EXPECT_EQ(table.Intern("alpha"), a);
    EXPECT_EQ(table.InternWord("alpha"), a);
    EXPECT_NE(table.Intern("alphA"), a);
    EXPECT_EQ(table.Intern(""), kEmptyName);
    EXPECT_EQ(table.Text(a), "alpha");
    EXPECT_EQ(table.View(a), "alpha");
    // Enough names to grow the table and its text chunks several times over.
    std::vector<TName> many;
    for (int i = 0; i < 20000; ++i)
        many.push_back(table.Intern("name" + std::to_string(i)));
    for (int i = 0; i < 20000; i += 997)
        EXPECT_EQ(table.Text(many[i]), "name" + std::to_string(i));
    const std::string longText(40000, 'x');
    EXPECT_EQ(table.Text(table.Intern(longText)), longText);
    EXPECT_EQ(table.View(a), "alpha"); // views stay valid
}

TEST(NameTable, MadeUpNamesAreTheirTextsAndOnlyTheirs)
{
    TNameTable table;
    const struct {
        TNameSeries series;
        uint32_t number;
        const char* text;
    } cases[] = {{TNameSeries::Label, 0, "GL@0"},
                 {TNameSeries::Label, 12, "GL@12"},
                 {TNameSeries::Code, 7, "AV@7"},
                 {TNameSeries::Return, 4000000, "ReturnAV@4000000"}};
    for (const auto& c : cases) {
        const TName numbered = table.Numbered(c.series, c.number);
        EXPECT_EQ(table.Text(numbered), c.text);
        EXPECT_EQ(table.Intern(c.text), numbered) << c.text;
        EXPECT_EQ(table.Find(c.text), numbered) << c.text;
    }
    // Texts that only look like them are texts of their own.
    for (const char* text : {"GL@", "GL@012", "GL@1x", "GL@-1", "gl@1", "AV@99999999999", "ReturnGL@1", "RV@1"}) {
        const TName name = table.Intern(text);
        EXPECT_EQ(TNameTable::Series(name), TNameSeries::Text) << text;
        EXPECT_EQ(table.Text(name), text);
    }
    // The last number of a series is spelt out, so it never equals kNoName.
    const TName last = table.Numbered(TNameSeries::Return, (1u << 30) - 1);
    EXPECT_NE(last, kNoName);
    EXPECT_EQ(table.Text(last), "ReturnAV@1073741823");
    EXPECT_EQ(table.Intern("ReturnAV@1073741823"), last);
}

TEST(NameTable, FindAddsNothingAndCopiesKeepTheirTexts)
{
    TNameTable table;
    EXPECT_FALSE(table.Find("absent"));
    EXPECT_FALSE(table.Find("absent"));
    const TName b = table.Intern("beta");
    TNameTable copy = table;
    table = TNameTable();
    EXPECT_EQ(copy.Text(b), "beta");
    EXPECT_EQ(copy.Find("beta"), b);
    EXPECT_FALSE(table.Find("beta"));
    TNameTable moved = std::move(copy);
    EXPECT_EQ(moved.Intern("beta"), b);
}

TEST(NameMap, UnsetNamesReadAsTheGivenValue)
{
    TNameTable table;
    TNameMap<int32_t> map(-1);
    EXPECT_EQ(map.Get(5), -1);
    EXPECT_EQ(map.Get(kNoName), -1);
    map.At(table.Numbered(TNameSeries::Label, 3)) = 30;
    map.At(3) = 3;
    EXPECT_EQ(map.Get(table.Numbered(TNameSeries::Label, 3)), 30);
    EXPECT_EQ(map.Get(3), 3);
    EXPECT_EQ(map.Get(table.Numbered(TNameSeries::Code, 3)), -1);
}

} // namespace
} // namespace kolvarin::script
