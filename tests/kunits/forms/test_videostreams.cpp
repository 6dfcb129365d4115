/*
 * Tests the menus that list a video's audio and subtitle streams. StreamGraph builds a filter
 * graph from the MKV fixture and adds a subtitle filter loaded with two .srt files, and
 * FindGraphFilters picks out the splitter and the subtitle filter. The Get*StreamEntries helpers
 * turn those filters into entries, and the Fill*StreamMenu helpers make QMenus from the entries.
 * Default*Item picks the starting item, Select*Stream applies a clicked item to the graph and
 * moves the tick, and NextChecked steps the tick through the menu. The checks read captions,
 * splitter flags and the subtitle filter's state.
 */
#include "forms/videostreams.h"

#include <gtest/gtest.h>

#include "forms/videomenus.h"
#include "media/core/graphif.h"
#include "media/core/uuids.h"
#include "media_fixtures.h"

using namespace kolvarin;
using namespace kolvarin::media;
namespace fx = ktest::media;

namespace {

// The clip's splitter (two audio streams, one subtitle stream) beside a
// subtitle filter holding two subtitle files.
struct StreamGraph {
    // Members are initialised before the constructor body runs, so both the graph and the subtitle
    // filter exist when the body adds them.
    ComPtr<IGraphBuilder> graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
    ComPtr<IBaseFilter> source, subtitles = CreateInstance<IBaseFilter>(CLSID_SubtitleFilter);
    TKGraphFilters filters;

    StreamGraph()
    {
        // The fixture is opened as the graph's source and its filter is returned in source; a
        // failure is recorded, but construction goes on.
        EXPECT_EQ(graph->AddSourceFilter(fx::FileName(fx::MkvFixture()), u"Source", source.put()), S_OK);
        graph->AddFilter(subtitles.get(), u"DirectVobSub");
        auto vobsub = subtitles.as<IDirectVobSub>();
        // Each put_FileName adds a subtitle file rather than replacing the last one: the menu
        // later lists one.srt and two.srt, in that order.
        vobsub->put_FileName(fx::FileName(fx::WriteFile("one.srt", "1\n00:00:00,000 --> 00:00:01,000\nOne\n\n")));
        vobsub->put_FileName(fx::FileName(fx::WriteFile("two.srt", "1\n00:00:00,000 --> 00:00:01,000\nTwo\n\n")));
        // The search runs after every filter has been added, so it finds both the splitter and the
        // subtitle filter.
        filters = FindGraphFilters(graph.get());
    }
    // Returns the selection flags of splitter stream `stream` through Info, passing null for every
    // other output; the test below shows that the audio menu's second item controls stream 2.
    uint32_t Flags(int stream)
    {
        uint32_t flags = 0;
        filters.Splitter->Info(stream, nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr);
        return flags;
    }
};

// Separators are written as "-", so the expected lists show where each one falls.
std::vector<std::u16string> Captions(const QMenu& menu)
{
    std::vector<std::u16string> captions;
    for (QAction* a : menu.actions())
        captions.push_back(a->isSeparator() ? u"-" : a->text().toStdU16String());
    return captions;
}

} // namespace

TEST(VideoStreams, MenusHoldTheSplittersStreamsAndTheSubtitleLanguages)
{
    StreamGraph g;
    ASSERT_TRUE(g.filters.Splitter);
    ASSERT_TRUE(g.filters.Subtitles);
    EXPECT_FALSE(g.filters.DvdControl);
    QMenu audio, subtitles;
    FillAudioStreamMenu(audio, GetAudioStreamEntries(g.filters.Splitter.get()));
    FillSubtitleStreamMenu(subtitles, GetSubtitleStreamEntries(g.filters.Splitter.get(), g.filters.Subtitles.get()),
                           u"Off");
    // Each audio caption is the stream's language and name joined by " - ".
    EXPECT_EQ(Captions(audio), (std::vector<std::u16string>{u"English - Main", u"German - Комментарий"}));
    // Off comes first, then a separator, the splitter's English subtitle stream, and then the
    // subtitle filter's two files.
    EXPECT_EQ(Captions(subtitles), (std::vector<std::u16string>{u"Off", u"-", u"English", u"one.srt", u"two.srt"}));
    // Without a subtitle filter there is no subtitle menu at all.
    EXPECT_TRUE(GetSubtitleStreamEntries(g.filters.Splitter.get(), nullptr).empty());
    // MenuItems skips separators, so index 2 is one.srt: its entry has no splitter stream (-1) and
    // names the subtitle filter's first language (0).
    const TKStreamEntry second = EntryOf(MenuItems(subtitles)[2]); // one.srt
    EXPECT_EQ(second.StreamIndex, -1);
    EXPECT_EQ(second.LanguageIndex, 0);
}

TEST(VideoStreams, DefaultsChooseByCaptionOrFallBack)
{
    StreamGraph g;
    QMenu audio, subtitles;
    FillAudioStreamMenu(audio, GetAudioStreamEntries(g.filters.Splitter.get()));
    FillSubtitleStreamMenu(subtitles, GetSubtitleStreamEntries(g.filters.Splitter.get(), g.filters.Subtitles.get()),
                           u"Off");
    const auto a = MenuItems(audio);
    const auto s = MenuItems(subtitles);
    // "GERMAN" matches the German item regardless of case; an unmatched name or an empty one falls
    // back to the first item.
    EXPECT_EQ(DefaultAudioItem(audio, u"GERMAN"), a[1]);
    EXPECT_EQ(DefaultAudioItem(audio, u"French"), a[0]);
    EXPECT_EQ(DefaultAudioItem(audio, u""), a[0]);
    // "two" selects two.srt, so the match need not be the whole caption.
    EXPECT_EQ(DefaultSubtitleItem(subtitles, u"two", false), s[3]);
    EXPECT_EQ(DefaultSubtitleItem(subtitles, u"-", false), s[0]) << "off";
    // With the default marked as failed and no name given, the first real subtitle (English, after
    // Off) is chosen.
    EXPECT_EQ(DefaultSubtitleItem(subtitles, u"", true), s[1]) << "the first subtitle when the default failed";
    QMenu empty;
    EXPECT_EQ(DefaultAudioItem(empty, u"x"), nullptr);
    EXPECT_EQ(DefaultSubtitleItem(empty, u"", true), nullptr);
}

TEST(VideoStreams, ClicksSelectTheStreamAndTickIt)
{
    StreamGraph g;
    QMenu audio, subtitles;
    FillAudioStreamMenu(audio, GetAudioStreamEntries(g.filters.Splitter.get()));
    FillSubtitleStreamMenu(subtitles, GetSubtitleStreamEntries(g.filters.Splitter.get(), g.filters.Subtitles.get()),
                           u"Off");
    // Choosing the second audio item enables splitter stream 2, clears stream 1's flags and moves
    // the tick to that item.
    EXPECT_TRUE(SelectAudioStream(audio, MenuItems(audio)[1], g.filters));
    EXPECT_EQ(g.Flags(2), AMSTREAMSELECTINFO_ENABLED);
    EXPECT_EQ(g.Flags(1), 0u);
    EXPECT_TRUE(MenuItems(audio)[1]->isChecked());
    EXPECT_FALSE(MenuItems(audio)[0]->isChecked());

    auto vobsub = g.filters.Subtitles;
    // two.srt is the subtitle filter's language 1; selecting it also makes the subtitles visible.
    ASSERT_TRUE(SelectSubtitleStream(subtitles, MenuItems(subtitles)[3], g.filters)); // two.srt
    int32_t selected = -1;
    bool hidden = true;
    vobsub->get_SelectedLanguage(&selected);
    vobsub->get_HideSubtitles(&hidden);
    EXPECT_EQ(selected, 1);
    EXPECT_FALSE(hidden);
    // Off hides the subtitles through the filter instead of changing the selected language, and
    // moves the tick to Off.
    ASSERT_TRUE(SelectSubtitleStream(subtitles, MenuItems(subtitles)[0], g.filters)); // off
    vobsub->get_HideSubtitles(&hidden);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(MenuItems(subtitles)[0]->isChecked());
    EXPECT_FALSE(MenuItems(subtitles)[3]->isChecked());

    // Without a splitter the call returns false, and the tick stays on the previously chosen item.
    EXPECT_FALSE(SelectAudioStream(audio, MenuItems(audio)[0], TKGraphFilters{})) << "no splitter: nothing";
    EXPECT_TRUE(MenuItems(audio)[1]->isChecked());
}

TEST(VideoStreams, NextItemWrapsAndStepsOverSeparators)
{
    QMenu menu;
    // "-" becomes a separator and every other caption a checkable action, so MenuItems returns
    // Off, A and B.
    for (const char* caption : {"Off", "-", "A", "B"}) {
        if (caption[0] == '-')
            menu.addSeparator();
        else
            menu.addAction(caption)->setCheckable(true);
    }
    const auto items = MenuItems(menu);
    EXPECT_EQ(NextChecked(menu), nullptr) << "nothing ticked: nothing happens";
    items[0]->setChecked(true);
    // From Off the next item is A; the separator is skipped.
    EXPECT_EQ(NextChecked(menu), items[1]);
    // With only B ticked, the next item wraps around to Off.
    CheckOnly(items, items[2]);
    EXPECT_EQ(NextChecked(menu), items[0]);
}
