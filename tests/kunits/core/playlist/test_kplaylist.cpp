/*
 * Tests for the playlist container TKPlaylist, the Playlist* procedures that act on the global
 * Playlist pointer, and TKPlaylistReplacement. The fixture points that global at its own list, so
 * methods called on the list and procedures called by name see the same entries. Global positions
 * such as PlaylistTopLine, the anchors and LastPlayedIndex carry over between tests, so each test
 * sets or resets the ones it reads. The replacement tests control when playability answers arrive:
 * a replacement clears the list at Start and, once settled, either keeps the new entries or puts
 * the earlier list back.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/playlist/kplaylist.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"

namespace kolvarin {
namespace {

// Reads captions by index in list order, so one assertion can check a whole ordering.
std::vector<std::u16string> captions(const TKPlaylist& list)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.GetItem(i)->Caption);
    return out;
}

class PlaylistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before PlaylistClear, which acts on whatever list the global points at.
        Playlist = &list;
        PlaylistClear();
        // PlaylistTopLine is global and would otherwise keep the value the previous test left in
        // it.
        PlaylistTopLine = 0;
    }
    // Nulls the global so no procedure can reach the list member after it is destroyed.
    void TearDown() override { Playlist = nullptr; }

    // The helper takes time before track, while TKPlaylist::Add takes track before time, so
    // callers of add and of list.Add order these arguments differently.
    void add(const char16_t* caption, const char16_t* file = u"/m/a.mp3", const char* time = "00:00:00",
             const char* track = "00")
    {
        list.Add(caption, file, false, track, time);
    }

    TKPlaylist list;
};

TEST_F(PlaylistTest, AddGetAndMove)
{
    // Add returns the new entry's index; the time "001:02:03.5" and track "123" are longer than
    // their fields.
    EXPECT_EQ(list.Add(u"a", u"/a.mp3", true, "123", "001:02:03.5"), 0);
    const TKPlaylistEntry* entry = list.GetItem(0);
    ASSERT_NE(entry, nullptr);
    // Fields are cut, not checked: the time keeps its first eight characters and the track its
    // first two.
    EXPECT_EQ(entry->Time, "001:02:0");
    EXPECT_EQ(entry->Track, "12");
    EXPECT_TRUE(entry->Selected);
    EXPECT_FALSE(entry->PlayState);
    // Indexes on either side of the range give null rather than failing.
    EXPECT_EQ(list.GetItem(-1), nullptr);
    EXPECT_EQ(list.GetItem(1), nullptr);

    add(u"b");
    add(u"c");
    // Delete hands back ownership of the removed entry; once removed, IndexOf no longer finds it,
    // and the same object can be inserted again.
    auto moved = list.Delete(0);
    EXPECT_EQ(list.IndexOf(moved.get()), -1);
    list.Insert(2, std::move(moved));
    EXPECT_EQ(captions(list), (std::vector<std::u16string>{u"b", u"c", u"a"}));
    // Index 3 equals the count, so nothing is removed and null comes back.
    EXPECT_EQ(list.Delete(3), nullptr);
}

TEST_F(PlaylistTest, SortModes)
{
    // Expected orders, traced: by caption upper case sorts first (B, C, b, ba, d); by file name
    // the four "/a/" paths come before "http"; by time 1, 2, 3, 4 and 9 minutes; reverse turns the
    // insertion order b, B, d, ba, C around.
    struct Case {
        int mode;
        std::vector<std::u16string> expected;
    } cases[] = {
        {psmCaption, {u"B", u"C", u"b", u"ba", u"d"}},    {psmFileName, {u"b", u"B", u"C", u"d", u"ba"}},
        {psmTime, {u"d", u"C", u"b", u"ba", u"B"}},       {psmTrack, {u"C", u"ba", u"d", u"B", u"b"}},
        {psmVideoFirst, {u"b", u"B", u"d", u"ba", u"C"}}, {psmAudioFirst, {u"ba", u"C", u"b", u"B", u"d"}},
        {psmReverse, {u"C", u"ba", u"d", u"B", u"b"}},
    };
    for (const auto& c : cases) {
        // Each mode starts again from the same insertion order, not from the previous mode's
        // result.
        list.Clear();
        add(u"b", u"/a/1.avi", "00:03:00", "7");
        add(u"B", u"/a/2.vob", "00:09:00", "5");
        add(u"d", u"/a/5.mkv", "00:01:00", "x");
        add(u"ba", u"http://radio/live", "00:04:00", "");
        add(u"C", u"/a/3.mp3", "00:02:00", "-1");
        list.Sort(c.mode);
        // Sort also records its mode in the global PlaylistSortMode.
        EXPECT_EQ(PlaylistSortMode, c.mode);
        // Only the ends are fixed: "-1" sorts first and "5", "7" last.
        if (c.mode == psmTrack) {
            // Entries that compare equal ("x", "" and "0") may come in any order.
            auto got = captions(list);
            EXPECT_EQ(got.front(), u"C");
            EXPECT_EQ(std::vector<std::u16string>(got.end() - 2, got.end()), (std::vector<std::u16string>{u"B", u"b"}));
        } else {
            EXPECT_EQ(captions(list), c.expected) << "mode " << c.mode;
        }
    }
}

TEST_F(PlaylistTest, ShuffleAndReverseKeepEveryEntry)
{
    // Captions are 200 distinct characters rising from 'A', so the insertion order is already
    // sorted.
    for (int i = 0; i < 200; ++i)
        add(std::u16string(1, static_cast<char16_t>(u'A' + i)).c_str());
    const auto before = captions(list);
    list.Sort(psmShuffle);
    auto shuffled = captions(list);
    // A shuffle of 200 entries that left every entry in place is practically impossible, so
    // equality would mean no shuffle happened.
    EXPECT_NE(shuffled, before);
    // Once sorted, the shuffled captions match the originals: entries were only reordered, none
    // lost or duplicated.
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, before);
    list.Sort(psmReverse);
    list.Sort(psmReverse);
    list.Sort(psmCaption);
    EXPECT_EQ(captions(list), before);

    TKPlaylist empty;
    // Every mode from 0 to 7 on an empty list must return without touching anything.
    for (int mode = 0; mode < 8; ++mode)
        empty.Sort(mode);
    EXPECT_EQ(empty.Count(), 0);
}

TEST_F(PlaylistTest, VideoFirstFollowsTheAcceptedExtensions)
{
    TKConfig config;
    config.SetDefaults();
    TKConfig::FillKnownExtensions(config.AcceptedExtensions);
    // Video-first sorting reads the global Config, so a local one with the known extensions is
    // installed.
    Config = &config;
    add(u"song", u"/a/x.mp3");
    add(u"odd", u"/a/x.xyz");
    list.Sort(psmVideoFirst);
    // With the known list, ".xyz" has no type and sorts after the audio file.
    EXPECT_EQ(captions(list), (std::vector<std::u16string>{u"song", u"odd"})) << "an unlisted extension has no type";
    config.AcceptAllFiles = true;
    list.Sort(psmVideoFirst);
    EXPECT_EQ(captions(list), (std::vector<std::u16string>{u"odd", u"song"}))
        << "unknown extensions fall back to video";
    // Clears the global before the local config is destroyed.
    Config = nullptr;
}

TEST_F(PlaylistTest, DeleteSelectedSendsFilesToTheTrashLastFirst)
{
    std::vector<std::u16string> trashed;
    auto saved = TKPlaylist::Hooks().RecycleFile;
    // The hook records each file it is given and returns false, as if the file stayed where it
    // was.
    TKPlaylist::Hooks().RecycleFile = [&](const std::u16string& f) {
        trashed.push_back(f);
        return false;
    };
    for (const char16_t* c : {u"a", u"b", u"c", u"d", u"e"})
        list.Add(c, std::u16string(u"/m/") + c, false, "00", "00:00:00");
    list.DeleteSelected(true);
    EXPECT_EQ(list.Count(), 5) << "nothing selected, nothing removed";
    list.GetItem(1)->Selected = true;
    list.GetItem(3)->Selected = true;
    // With false, selected entries go without the hook being called.
    list.DeleteSelected(false);
    EXPECT_TRUE(trashed.empty());
    EXPECT_EQ(captions(list), (std::vector<std::u16string>{u"a", u"c", u"e"}));
    list.GetItem(0)->Selected = true;
    list.GetItem(2)->Selected = true;
    list.DeleteSelected(true);
    // Files are handed to the hook from the last selected entry to the first: e, then a.
    EXPECT_EQ(trashed, (std::vector<std::u16string>{u"/m/e", u"/m/a"}));
    EXPECT_EQ(captions(list), (std::vector<std::u16string>{u"c"})) << "removed even when the file stayed";
    // Restores the shared hook so later tests do not record into this test's dead vector.
    TKPlaylist::Hooks().RecycleFile = saved;
}

TEST_F(PlaylistTest, Procedures)
{
    for (int i = 0; i < 8; ++i)
        PlaylistAdd(std::u16string(1, static_cast<char16_t>(u'a' + i)), u"/f", "01:02:03", false, "00");
    PlaylistGetItem(7)->Time = "garbage";
    PlaylistGetItem(6)->Time = "1:2";
    // Entries 6 and 7 have times that do not parse and count as zero, so the sum is six times
    // 1:02:03, that is 6 × 3,723,000 ms.
    EXPECT_EQ(PlaylistTotalTime(), 6 * (3600'000 + 2 * 60'000 + 3'000));

    // Anchors may be given high first; SelectRange covers 2 to 5 inclusive, which is four entries.
    PlaylistAnchorFirst = 5;
    PlaylistAnchorSecond = 2;
    PlaylistSelectRange();
    EXPECT_EQ(PlaylistSelectedCount(), 4);
    EXPECT_TRUE(PlaylistIsSelected(2) && PlaylistIsSelected(5) && !PlaylistIsSelected(6));
    PlaylistDeselectAll();
    PlaylistAnchorFirst = -1;
    // Anchors outside the list are clamped, so all eight entries are selected.
    PlaylistAnchorSecond = 100;
    PlaylistSelectRange();
    EXPECT_EQ(PlaylistSelectedCount(), 8) << "only indexes inside the list are touched";
    PlaylistInvertSelection();
    EXPECT_EQ(PlaylistSelectedCount(), 0);
    EXPECT_FALSE(PlaylistIsSelected(-1));

    // PlayingIndex finds the entry whose PlayState is set and gives -1 when there is none.
    EXPECT_EQ(PlaylistPlayingIndex(), -1);
    PlaylistGetItem(4)->PlayState = true;
    EXPECT_EQ(PlaylistPlayingIndex(), 4);
    PlaylistClearPlayed();
    EXPECT_EQ(PlaylistPlayingIndex(), -1);

    EXPECT_EQ(PlaylistIndexOfCaption(u"c"), 2);
    // Caption lookup is case-sensitive.
    EXPECT_EQ(PlaylistIndexOfCaption(u"C"), -1);

    // With eight entries, every stored value outside 0 to 7 is reported as -1.
    for (int index : {-5, -1, 8, 1000}) {
        LastPlayedIndex = index;
        EXPECT_EQ(PlaylistLastPlayedIndex(), -1) << index;
    }
    LastPlayedIndex = 7;
    EXPECT_EQ(PlaylistLastPlayedIndex(), 7);
    // LastPlayedIndex is global; -1 leaves it as no entry.
    LastPlayedIndex = -1;
}

TEST_F(PlaylistTest, DeleteSelectedKeepsTheWindowConsistent)
{
    std::vector<std::string> calls;
    auto& hooks = PlaylistHooks();
    // Copies every hook so the listeners connected here are dropped at the end.
    const auto saved = hooks;
    // Each listener stays connected only while its TKConnection lives, so all three are kept until
    // the test ends.
    const TKConnection begin = hooks.BeginDeleteStatus.Connect([&] { calls.push_back("begin"); });
    const TKConnection refresh = hooks.RefreshPlaylist.Connect([&] { calls.push_back("refresh"); });
    const TKConnection end = hooks.EndDeleteStatus.Connect([&] { calls.push_back("end"); });
    // Entries 4 to 9 are selected, six of the ten.
    for (int i = 0; i < 10; ++i)
        PlaylistAdd(u"x", u"/f", "", i >= 4, "");
    // TopLine 8 would point past the four entries left after the delete; the check below expects
    // it moved back to 2.
    PlaylistTopLine = 8;
    PlaylistAnchorFirst = 2;
    PlaylistAnchorSecond = 9;
    PlaylistDeleteSelected(false);
    EXPECT_EQ(PlaylistCount(), 4);
    EXPECT_EQ(PlaylistTopLine, 2);
    // A delete clears both anchors, since the indexes they held may no longer exist.
    EXPECT_EQ(PlaylistAnchorFirst, -1);
    EXPECT_EQ(PlaylistAnchorSecond, -1);
    PlaylistSelectAll();
    PlaylistDeleteSelected(false);
    EXPECT_EQ(PlaylistTopLine, 0) << "never below the start";
    // Each delete sends begin, refresh and end exactly once, in that order.
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "refresh", "end", "begin", "refresh", "end"}));
    hooks = saved;
}

// How a replacement ended, once it has.
struct TSettledAs {
    int Times = 0;
    bool Replaced = false;
    std::u16string Unplayable;
    // The callback keeps a pointer to this object, so the object must outlive the replacement that
    // calls it; Times shows how often it was called.
    TKPlaylistReplacement::TSettled Record()
    {
        return [this](bool replaced, const std::u16string& unplayable) {
            ++Times;
            Replaced = replaced;
            Unplayable = unplayable;
        };
    }
};

// Answers whether a name plays when told to, in the order asked; names
// starting with "/good" play.
struct TLaterAnswers {
    std::vector<std::u16string> Asked;
    std::vector<std::function<void(bool)>> Waiting;
    // Stores the name and its callback without answering, so the test decides when each answer
    // arrives.
    TKPlaylistReplacement::TPlaysAsk Ask()
    {
        return [this](const std::u16string& name, std::function<void(bool)> answered) {
            Asked.push_back(name);
            Waiting.push_back(std::move(answered));
        };
    }
    void AnswerAll()
    {
        while (!Waiting.empty()) {
            std::function<void(bool)> answered = std::move(Waiting.front());
            Waiting.erase(Waiting.begin());
            // Answers in asking order; after the erase, Asked.size() - Waiting.size() - 1 is the
            // name of the callback just taken, e.g. 2 asked and 1 still waiting gives index 0. A
            // name asked during an answer is appended, so the loop answers it as well.
            answered(Asked[Asked.size() - Waiting.size() - 1].starts_with(u"/good"));
        }
    }
};

// A replacement that added nothing gives the list back as it was, with its
// anchors and focused entry; one that added something keeps only the new.
TEST_F(PlaylistTest, AReplacementThatAddsNothingGivesTheListBack)
{
    PlaylistAdd(u"a", u"/a.mp3", "00:00:01", false, "00");
    PlaylistAdd(u"b", u"/b.mp3", "00:00:01", true, "00");
    PlaylistItemIndex = 1;
    PlaylistAnchorFirst = 0;
    PlaylistAnchorSecond = 1;
    TLaterAnswers answers;
    TSettledAs nothingEnd;
    {
        // Start clears the list and the focus at once; the earlier list is held for a possible
        // return.
        const auto nothing = TKPlaylistReplacement::Start(answers.Ask());
        EXPECT_EQ(PlaylistCount(), 0) << "the list is cleared while the action runs";
        EXPECT_EQ(PlaylistItemIndex, -1);
        // Nothing was added, so Finish gives back the old entries, their selection, the focus and
        // the anchors.
        nothing->Finish(nothingEnd.Record());
        EXPECT_TRUE(nothing->Settled());
    }
    EXPECT_EQ(nothingEnd.Times, 1);
    EXPECT_FALSE(nothingEnd.Replaced);
    ASSERT_EQ(PlaylistCount(), 2);
    EXPECT_EQ(PlaylistGetItem(0)->Caption, u"a");
    EXPECT_TRUE(PlaylistGetItem(1)->Selected);
    EXPECT_EQ(PlaylistItemIndex, 1);
    EXPECT_EQ(PlaylistAnchorSecond, 1);

    TSettledAs somethingEnd;
    // This time an entry is added after Start, so Finish keeps the new list.
    const auto something = TKPlaylistReplacement::Start(answers.Ask());
    PlaylistAdd(u"new", u"/new.opus", "00:00:01", false, "00");
    something->Finish(somethingEnd.Record());
    // A second Finish on a settled replacement does not call its callback again.
    something->Finish(somethingEnd.Record());
    EXPECT_EQ(somethingEnd.Times, 1) << "once";
    EXPECT_TRUE(somethingEnd.Replaced);
    ASSERT_EQ(PlaylistCount(), 1);
    EXPECT_EQ(PlaylistGetItem(0)->Caption, u"new");
    // LookForPlayable was never called, so no name was asked about.
    EXPECT_TRUE(answers.Asked.empty()) << "nothing looked for, nothing asked";
}

// Once it has looked, a replacement whose new entries all fail to play gives
// the list back; the first one that plays ends the asking. The end waits for
// the answers, asked one at a time in the order of the entries.
TEST_F(PlaylistTest, AReplacementOfNothingThatPlaysGivesTheListBack)
{
    PlaylistAdd(u"kept", u"/kept.mp3", "00:00:01", false, "00");
    TLaterAnswers answers;
    TSettledAs deadEnd;
    {
        const auto dead = TKPlaylistReplacement::Start(answers.Ask());
        PlaylistAdd(u"garbage", u"/garbage.mp3", "00:00:00", false, "00");
        // Asks about the first new entry; the next call at 621 asks nothing while that answer is
        // awaited.
        dead->LookForPlayable();
        PlaylistAdd(u"pipe", u"/pipe.mp3", "00:00:00", false, "00");
        dead->LookForPlayable();
        EXPECT_EQ(answers.Asked, std::vector<std::u16string>{u"/garbage.mp3"}) << "one answer awaited at a time";
        // Finish cannot settle while an answer is awaited, so the new entries stay for now.
        dead->Finish(deadEnd.Record());
        EXPECT_EQ(deadEnd.Times, 0) << "the end waits for the answers";
        EXPECT_EQ(PlaylistCount(), 2);
        // "/garbage.mp3" fails, which asks about "/pipe.mp3"; that fails too, and with no playable
        // entry the old list returns, naming the first failure.
        answers.AnswerAll();
        EXPECT_TRUE(dead->Settled());
    }
    EXPECT_EQ(deadEnd.Times, 1);
    EXPECT_FALSE(deadEnd.Replaced);
    EXPECT_EQ(deadEnd.Unplayable, u"/garbage.mp3");
    ASSERT_EQ(PlaylistCount(), 1);
    EXPECT_EQ(PlaylistGetItem(0)->Caption, u"kept");
    EXPECT_EQ(answers.Asked, (std::vector<std::u16string>{u"/garbage.mp3", u"/pipe.mp3"})) << "each asked once";

    answers.Asked.clear();
    TSettledAs aliveEnd;
    const auto alive = TKPlaylistReplacement::Start(answers.Ask());
    PlaylistAdd(u"garbage", u"/garbage.mp3", "00:00:00", false, "00");
    PlaylistAdd(u"good", u"/good.mp3", "00:00:00", false, "00");
    alive->LookForPlayable();
    // "/garbage.mp3" fails and "/good.mp3" plays, which ends the asking; "/later.mp3" is never
    // asked about.
    answers.AnswerAll();
    PlaylistAdd(u"later", u"/later.mp3", "00:00:00", false, "00");
    alive->LookForPlayable();
    alive->Finish(aliveEnd.Record());
    // A playable entry already found lets Finish settle without waiting.
    EXPECT_EQ(aliveEnd.Times, 1) << "a known player ends it at once";
    EXPECT_TRUE(aliveEnd.Replaced);
    EXPECT_EQ(PlaylistCount(), 3) << "the dead entry goes with the one that plays";
    EXPECT_EQ(answers.Asked, (std::vector<std::u16string>{u"/garbage.mp3", u"/good.mp3"}));
}

// A replacement that starts while another still waits for its answer ends
// that one with its new entries, which it keeps in turn: the list the user
// had before both is not put back over the later one's.
TEST_F(PlaylistTest, AReplacementStartedBeforeTheLastWasAnsweredSettlesIt)
{
    PlaylistAdd(u"kept", u"/kept.mp3", "00:00:01", false, "00");
    TLaterAnswers answers;
    TSettledAs firstEnd;
    const auto first = TKPlaylistReplacement::Start(answers.Ask());
    PlaylistAdd(u"first", u"/first.mp3", "00:00:00", false, "00");
    first->LookForPlayable();
    // The first replacement is still waiting for its answer when the second starts.
    first->Finish(firstEnd.Record());
    const auto second = TKPlaylistReplacement::Start(answers.Ask());
    // Starting the second settles the first as replaced, so its entries become the list the second
    // would give back.
    EXPECT_EQ(firstEnd.Times, 1);
    EXPECT_TRUE(firstEnd.Replaced);
    PlaylistAdd(u"second", u"/second.mp3", "00:00:00", false, "00");
    second->LookForPlayable();
    TSettledAs secondEnd;
    second->Finish(secondEnd.Record());
    // The late answer for "/first.mp3" is ignored; "/second.mp3" fails, so the second replacement
    // gives back the list it started from, holding only "first".
    answers.AnswerAll();
    EXPECT_EQ(firstEnd.Times, 1) << "the late answer is ignored";
    EXPECT_EQ(secondEnd.Times, 1);
    EXPECT_FALSE(secondEnd.Replaced);
    ASSERT_EQ(PlaylistCount(), 1);
    EXPECT_EQ(PlaylistGetItem(0)->Caption, u"first");
}

} // namespace
} // namespace kolvarin
