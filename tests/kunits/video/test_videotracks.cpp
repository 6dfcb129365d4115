/*
 * Tests the stream lists and selections for a graph's splitter and subtitle filter.
 * GetAudioStreamEntries and GetSubtitleStreamEntries turn streams into captioned entries, and
 * Default*Entry picks one of them by caption. Select*Stream applies an entry through the filters
 * that FindGraphFilters found. StreamGraph builds one such graph per test, and its Flags reads
 * back which splitter streams are enabled.
 */
#include "video/videotracks.h"

#include <gtest/gtest.h>

#include "media/core/graphif.h"
#include "media/core/uuids.h"
#include "media_fixtures.h"

using namespace kolvarin;
using namespace kolvarin::media;
using kolvarin::video::TKGraphFilters;
using kolvarin::video::TKStreamEntry;
namespace fx = ktest::media;

namespace {

// The clip's splitter (two audio streams, one subtitle stream) beside a
// subtitle filter holding two subtitle files.
struct StreamGraph {
    ComPtr<IGraphBuilder> graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
    // The subtitle filter is created up front and added to the graph beside the source,
    // unconnected.
    ComPtr<IBaseFilter> source, subtitles = CreateInstance<IBaseFilter>(CLSID_SubtitleFilter);
    TKGraphFilters filters;

    StreamGraph()
    {
        EXPECT_EQ(graph->AddSourceFilter(fx::FileName(fx::MkvFixture()), u"Source", source.put()), S_OK);
        graph->AddFilter(subtitles.get(), u"DirectVobSub");
        auto vobsub = subtitles.as<IDirectVobSub>();
        vobsub->put_FileName(fx::FileName(fx::WriteFile("one.srt", "1\n00:00:00,000 --> 00:00:01,000\nOne\n\n")));
        vobsub->put_FileName(fx::FileName(fx::WriteFile("two.srt", "1\n00:00:00,000 --> 00:00:01,000\nTwo\n\n")));
        // Called last, once both filters are in the graph and both subtitle files are loaded.
        filters = video::FindGraphFilters(graph.get());
    }
    std::vector<TKStreamEntry> Audio() { return video::GetAudioStreamEntries(filters.Splitter.get()); }
    // The subtitle choices as the controller lists them: "off" first.
    std::vector<TKStreamEntry> Subtitles()
    {
        // Off carries -1 for both indices, so it names neither a splitter stream nor a subtitle
        // language.
        std::vector<TKStreamEntry> choices{{u"Off", -1, -1}};
        for (const TKStreamEntry& e : video::GetSubtitleStreamEntries(filters.Splitter.get(), filters.Subtitles.get()))
            choices.push_back(e);
        return choices;
    }
    uint32_t Flags(int stream)
    {
        uint32_t flags = 0;
        // Only the flags are wanted, so every other output is passed as null.
        filters.Splitter->Info(stream, nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr);
        return flags;
    }
};

std::vector<std::u16string> Captions(const std::vector<TKStreamEntry>& entries)
{
    std::vector<std::u16string> captions;
    for (const TKStreamEntry& e : entries)
        captions.push_back(e.Caption);
    return captions;
}

} // namespace

TEST(VideoTracks, EntriesAreTheSplittersStreamsAndTheSubtitleLanguages)
{
    StreamGraph g;
    ASSERT_TRUE(g.filters.Splitter);
    ASSERT_TRUE(g.filters.Subtitles);
    EXPECT_FALSE(g.filters.DvdControl);
    EXPECT_EQ(Captions(g.Audio()), (std::vector<std::u16string>{u"English - Main", u"German - Комментарий"}));
    const std::vector<TKStreamEntry> subtitles = g.Subtitles();
    EXPECT_EQ(Captions(subtitles), (std::vector<std::u16string>{u"Off", u"English", u"one.srt", u"two.srt"}));
    // Without a subtitle filter there are no subtitle choices at all.
    EXPECT_TRUE(video::GetSubtitleStreamEntries(g.filters.Splitter.get(), nullptr).empty());
    // A subtitle file is not a splitter stream: its entry has stream index -1 and is chosen by its
    // language index in the subtitle filter, 0 for one.srt.
    EXPECT_EQ(subtitles[2].StreamIndex, -1);
    EXPECT_EQ(subtitles[2].LanguageIndex, 0);
}

TEST(VideoTracks, DefaultsChooseByCaptionOrFallBack)
{
    StreamGraph g;
    const std::vector<TKStreamEntry> audio = g.Audio(), subtitles = g.Subtitles();
    // A caption matches regardless of case ("GERMAN" finds the German entry at 1); no match, or an
    // empty name, falls back to the first entry.
    EXPECT_EQ(video::DefaultAudioEntry(audio, u"GERMAN"), 1);
    EXPECT_EQ(video::DefaultAudioEntry(audio, u"French"), 0);
    EXPECT_EQ(video::DefaultAudioEntry(audio, u""), 0);
    // "two" finds two.srt at 3 and "-" picks Off at 0; with an empty name and the flag set, the
    // first entry after Off is taken.
    EXPECT_EQ(video::DefaultSubtitleEntry(subtitles, u"two", false), 3);
    EXPECT_EQ(video::DefaultSubtitleEntry(subtitles, u"-", false), 0) << "off";
    EXPECT_EQ(video::DefaultSubtitleEntry(subtitles, u"", true), 1) << "the first subtitle when the default failed";
    // An empty list, or Off alone, gives -1 because there is nothing to pick.
    EXPECT_EQ(video::DefaultAudioEntry({}, u"x"), -1);
    EXPECT_EQ(video::DefaultSubtitleEntry({}, u"", true), -1);
    EXPECT_EQ(video::DefaultSubtitleEntry({{u"Off", -1, -1}}, u"", true), -1) << "off alone is no choice";
}

TEST(VideoTracks, ASelectionEnablesTheEntrysStream)
{
    StreamGraph g;
    // The second audio entry is splitter stream 2; enabling it clears stream 1, the other sound.
    EXPECT_TRUE(video::SelectAudioStream(g.Audio()[1], g.filters));
    EXPECT_EQ(g.Flags(2), AMSTREAMSELECTINFO_ENABLED);
    EXPECT_EQ(g.Flags(1), 0u);

    auto vobsub = g.filters.Subtitles;
    ASSERT_TRUE(video::SelectSubtitleStream(g.Subtitles()[3], g.filters)); // two.srt
    int32_t selected = -1;
    bool hidden = true;
    vobsub->get_SelectedLanguage(&selected);
    vobsub->get_HideSubtitles(&hidden);
    // two.srt is the filter's second language, index 1, and choosing it unhides the subtitles; Off
    // hides them again.
    EXPECT_EQ(selected, 1);
    EXPECT_FALSE(hidden);
    ASSERT_TRUE(video::SelectSubtitleStream(g.Subtitles()[0], g.filters)); // off
    vobsub->get_HideSubtitles(&hidden);
    EXPECT_TRUE(hidden);

    // Empty filters refuse the selection and leave the splitter's earlier choice in place.
    EXPECT_FALSE(video::SelectAudioStream(g.Audio()[0], TKGraphFilters{})) << "no splitter: nothing";
    EXPECT_EQ(g.Flags(2), AMSTREAMSELECTINFO_ENABLED);
}
