/*
 * Tests the line readers. ReadLnSkipComments returns the next line that is neither empty nor
 * begins with a slash, strips CR and LF, and cuts an overlong line at kMostLineBytes. SplitLines
 * cuts UTF-16 text at CR LF, LF or CR.
 */
#include <gtest/gtest.h>

#include "core/stream/kreadln.h"

#include <sstream>

using namespace kolvarin;

TEST(ReadLnSkipCommentsTest, SkipsEmptyAndSlashLinesAndStripsLineEnds)
{
    std::istringstream file("// head\r\n\r\n/x\nfirst\r\n\n/// mid\r\nsecond\nthird");
    std::string line = "stale";
    // Once the stream is spent, each further call overwrites line with an empty text.
    const char* expected[] = {"first", "second", "third", "", ""};
    for (const char* want : expected) {
        ReadLnSkipComments(file, line);
        EXPECT_EQ(line, want);
    }
}

TEST(ReadLnSkipCommentsTest, OnlyCommentsGiveAnEmptyLine)
{
    std::istringstream file("//\r\n/\r\n\r\n");
    std::string line = "stale";
    ReadLnSkipComments(file, line);
    EXPECT_EQ(line, "");
}

TEST(ReadLnSkipCommentsTest, AnOverlongLineKeepsItsFirstBytesAndTheNextLineFollows)
{
    // Bytes past kMostLineBytes, the y among them, are thrown away up to the line end, so the next
    // call starts at "next".
    std::istringstream file(std::string(kMostLineBytes + 100, 'x') + "y\r\nnext\n");
    std::string line;
    ReadLnSkipComments(file, line);
    EXPECT_EQ(line, std::string(kMostLineBytes, 'x'));
    ReadLnSkipComments(file, line);
    EXPECT_EQ(line, "next");
}

TEST(SplitLinesTest, EveryLineEndAndAnOverlongLineCutWithoutSplittingAPair)
{
    EXPECT_EQ(SplitLines(u"a\r\nb\nc\rd"), (std::vector<std::u16string_view>{u"a", u"b", u"c", u"d"}));
    // A final line end adds no empty last line, but a blank line between two ends does.
    EXPECT_EQ(SplitLines(u"a\n\n"), (std::vector<std::u16string_view>{u"a", u""}));
    EXPECT_TRUE(SplitLines(u"").empty());
    // A pair that would straddle the bound goes whole with the rest.
    const std::u16string text = std::u16string(kMostLineBytes - 1, u'x') + u"\U0001F600" + u"tail\nnext";
    const auto lines = SplitLines(text);
    ASSERT_EQ(lines.size(), 2u);
    // The line keeps kMostLineBytes - 1 units, not half a pair; the pair and "tail" are dropped
    // with the rest of that line.
    EXPECT_EQ(lines[0], std::u16string(kMostLineBytes - 1, u'x'));
    EXPECT_EQ(lines[1], u"next");
}
