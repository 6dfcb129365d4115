// The files users have, through the real program: lists with lines of any
// length, formats FFmpeg plays, and file names that are not UTF-8.
#include <cstring>
#include <fstream>

#include "core/stream/kreadln.h"
#include "core/text/kstrings.h"
#include "journey.h"

namespace ktest {
namespace {

class FilesJourney : public Journey {
protected:
    // Ten million characters in words of every length, as a real caption has.
    static std::string HugeCaption()
    {
        std::string words;
        for (size_t i = 0; words.size() < 10'000'000; ++i)
            words += std::string(1 + i * 7 % 11, char('a' + i % 26)) + (i % 5 ? " " : ", ");
        words.resize(10'000'000);
        return words;
    }
};

// An .m3u whose one entry has a caption and a path of ten million characters
// each: the player shows the list and ends on SIGTERM as it always does, and
// the entry after the huge one is read as well.
TEST_F(FilesJourney, AListWithTenMillionCharacterLinesLeavesThePlayerAnswering)
{
    const auto tracks = MakeTracks({"after"}, 1);
    const auto list = Home().parent_path() / "huge.m3u";
    const std::string words = HugeCaption();
    {
        std::ofstream out(list, std::ios::binary);
        out << "#EXTM3U\n#EXTINF:5," << words << "\n/" << std::string(10'000'000, 'p') << ".mp3\n"
            << tracks[0].string() << "\n";
    }
    ASSERT_TRUE(Start({list.string()}));
    const auto playlist = X().WaitForWindow(kPlaylistTitle);
    ASSERT_TRUE(playlist);
    // The list's menu opens over the rows: the window paints and answers.
    const TXRect area = X().Geometry(playlist->Id);
    ASSERT_TRUE(OpenMenu(playlist->Id, area.Width / 2, area.Height / 2));
    X().Press("Escape");
    Shot("huge-line");
    // A frozen player does not take the signal for more than a minute.
    EXPECT_EQ(Terminate(), 0);
    const auto entries = StoredPlaylist();
    ASSERT_EQ(entries.size(), 2u);
    // Each line kept its first 64 Ki characters (compared as sizes: the texts are huge).
    EXPECT_EQ(entries[0]->Caption.size(), kolvarin::kMostLineBytes - std::strlen("#EXTINF:5,"));
    EXPECT_EQ(entries[0]->Caption, kolvarin::Utf8ToUtf16(words.substr(0, entries[0]->Caption.size())));
    EXPECT_EQ(entries[0]->FileName.size(), kolvarin::kMostLineBytes);
    EXPECT_EQ(entries[1]->FileName, kolvarin::Utf8ToUtf16(tracks[0].string()));
}

// A playlist file may hold a caption of any length: the rows show it cut to
// their width, and every click on a row repaints them without delay.
TEST_F(FilesJourney, ACaptionOfTenMillionCharactersCostsARowNoMoreThanAnyOther)
{
    const auto tracks = MakeTracks({"first", "second"}, 1);
    kolvarin::TKPlaylist list;
    list.Add(kolvarin::Utf8ToUtf16(HugeCaption()), kolvarin::Utf8ToUtf16(tracks[0].string()), false, "00", "00:00:01");
    list.Add(u"second", kolvarin::Utf8ToUtf16(tracks[1].string()), false, "00", "00:00:01");
    const auto file = Home().parent_path() / "huge.kpl";
    {
        std::ofstream out(file, std::ios::binary);
        out << kolvarin::BuildKplFile(list, 0);
    }
    ASSERT_TRUE(Start({"/add", file.string()}));
    const auto playlist = X().WaitForWindow(kPlaylistTitle);
    ASSERT_TRUE(playlist);
    // Each click selects the other row (the rows start below the caption
    // strip, one line of text each), and the list paints both again.
    for (int i = 0; i < 12; ++i)
        X().Click(playlist->Id, 60, i % 2 ? 45 : 31);
    const TXRect area = X().Geometry(playlist->Id);
    ASSERT_TRUE(OpenMenu(playlist->Id, area.Width / 2, area.Height / 2));
    X().Press("Escape");
    ASSERT_TRUE(WaitUntil([&] { return !X().Popup(); }));
    Shot("huge-caption");
    // The signal waits behind the repaints the clicks asked for: each one
    // measured the whole caption some 24 times before it was bounded.
    EXPECT_EQ(Terminate(), 0);
    EXPECT_EQ(StoredPlaylist().size(), 2u);
}

} // namespace
} // namespace ktest
