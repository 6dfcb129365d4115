/*
 * Keeps the one global playlist and the window's selection state, and wraps the playlist's
 * operations so that each does nothing, or returns -1, 0 or null, while Playlist is null.
 * TKPlaylistReplacement takes the entries out when an action starts and asks its ask callback
 * about new entries one at a time. When it settles, it either drops the old entries or puts them
 * back with the focus and anchors. A file-level pointer allows at most one unsettled replacement,
 * and the settled callback runs only after Finish.
 */
#include "core/playlist/kplaylistprocs.h"

#include <algorithm>
#include <utility>

#include "core/settings/kconfig.h"
#include "core/system/kerrors.h"

namespace kolvarin {

TKPlaylist* Playlist = nullptr;
int PlaylistItemIndex = -1;
int PlaylistAnchorFirst = -1;
int PlaylistAnchorSecond = -1;
int64_t PlaylistTopLine = 0;

namespace {

// Used as ShowMediaProblem until a caller sets another; the box appears only when Config exists
// and its notification setting is on.
void defaultMediaProblem(TKErrorCode code, const std::u16string& fileName)
{
    if (Config && Config->Notifications.ShowMsgBoxOnProblems)
        ShowError(code, u"TKMedia", fileName, false);
}

template <typename Action>
void forEachEntry(Action&& action)
{
    for (int i = 0; i < PlaylistCount(); ++i)
        action(*Playlist->GetItem(i));
}

} // namespace

TKPlaylistHooks& PlaylistHooks()
{
    // Built on first call, so ShowMediaProblem has its default before anyone reads the hooks.
    static TKPlaylistHooks hooks = [] {
        TKPlaylistHooks made;
        made.ShowMediaProblem = defaultMediaProblem;
        return made;
    }();
    return hooks;
}

int PlaylistAdd(const std::u16string& caption, const std::u16string& fileName, const std::string& time, bool selected,
                const std::string& track)
{
    return Playlist ? Playlist->Add(caption, fileName, selected, track, time) : -1;
}

TKPlaylistEntry* PlaylistGetItem(int index) { return Playlist ? Playlist->GetItem(index) : nullptr; }

int PlaylistCount() { return Playlist ? Playlist->Count() : 0; }

int PlaylistLastIndex() { return PlaylistCount() - 1; }

int PlaylistIndexOfUnchanged(const TKPlaylistEntry* entry, const std::u16string& fileName)
{
    const int index = Playlist ? Playlist->IndexOf(entry) : -1;
    // IndexOf runs first, so entry is dereferenced only while it is still in the list; an entry
    // still there but naming another file counts as gone.
    return index >= 0 && entry->FileName == fileName ? index : -1;
}

void PlaylistClear()
{
    if (Playlist)
        Playlist->Clear();
    PlaylistAnchorFirst = -1;
    PlaylistAnchorSecond = -1;
    PlaylistItemIndex = -1;
}

namespace {

// The replacement whose end is not settled yet; at most one.
TKPlaylistReplacement* unsettledReplacement = nullptr;

} // namespace

std::shared_ptr<TKPlaylistReplacement> TKPlaylistReplacement::Start(TPlaysAsk ask)
{
    // Settling the earlier replacement as replaced leaves its new entries in the playlist, which
    // the constructor then takes as this one's kept entries.
    if (unsettledReplacement)
        unsettledReplacement->Settle(true);
    // Plain new because the constructor is private to make_shared.
    return std::shared_ptr<TKPlaylistReplacement>(new TKPlaylistReplacement(std::move(ask)));
}

TKPlaylistReplacement::TKPlaylistReplacement(TPlaysAsk ask)
    : ask_(std::move(ask)),
      kept_(Playlist ? Playlist->TakeAll() : decltype(kept_){}),
      itemIndex_(PlaylistItemIndex),
      anchorFirst_(PlaylistAnchorFirst),
      anchorSecond_(PlaylistAnchorSecond)
{
    PlaylistClear();
    unsettledReplacement = this;
}

TKPlaylistReplacement::~TKPlaylistReplacement()
{
    if (unsettledReplacement == this)
        unsettledReplacement = nullptr;
}

void TKPlaylistReplacement::LookForPlayable()
{
    looked_ = true;
    // An answer given at once goes on with this loop.
    if (looking_)
        return;
    looking_ = true;
    // Stops when settled, when an entry plays, while an answer is pending, or when every entry has
    // been asked about. An answer given inside ask_ re-enters LookForPlayable, which returns at
    // once; the cleared asking_ then lets this loop ask about the next entry.
    while (!settled_ && !playable_ && !asking_ && lookedAt_ < PlaylistCount()) {
        asking_ = true;
        const std::u16string fileName = PlaylistGetItem(lookedAt_)->FileName;
        // The lambda holds a shared_ptr, so the replacement outlives its caller until the answer
        // comes.
        ask_(fileName, [self = shared_from_this(), fileName](bool plays) { self->Answer(fileName, plays); });
    }
    looking_ = false;
}

void TKPlaylistReplacement::Answer(const std::u16string& fileName, bool plays)
{
    asking_ = false;
    // An answer that arrives after settling changes nothing.
    if (settled_)
        return;
    ++lookedAt_;
    playable_ = plays;
    // Only the first refusal is kept: A no, B no, C yes leaves unplayable_ as A.
    if (!plays && unplayable_.empty())
        unplayable_ = fileName;
    LookForPlayable();
    SettleWhenKnown();
}

void TKPlaylistReplacement::Finish(TSettled settled)
{
    // A second Finish is ignored, and its callback never runs.
    if (finishing_)
        return;
    finishing_ = true;
    whenSettled_ = std::move(settled);
    // Already settled by a later Start: report that outcome at once.
    if (settled_) {
        std::exchange(whenSettled_, {})(replaced_, unplayable_);
        return;
    }
    // Entries added since the last look are asked about before settling.
    if (looked_)
        LookForPlayable();
    SettleWhenKnown();
}

void TKPlaylistReplacement::SettleWhenKnown()
{
    // Waits until Finish has run, and while an answer is still needed because nothing looked at so
    // far plays.
    if (!finishing_ || settled_ || (looked_ && !playable_ && asking_))
        return;
    // Three looked-at entries, all refused: the count is 3, but looked_ && !playable_ gives false
    // and the old entries return; an empty list gives false too. A null Playlist settles as
    // replaced, so the restore branch never dereferences it.
    Settle(!Playlist || (PlaylistCount() > 0 && (!looked_ || playable_)));
}

void TKPlaylistReplacement::Settle(bool replace)
{
    settled_ = true;
    replaced_ = replace;
    if (unsettledReplacement == this)
        unsettledReplacement = nullptr;
    if (replace) {
        kept_.clear();
    } else {
        PlaylistClear();
        Playlist->PutFirst(std::move(kept_));
        PlaylistItemIndex = itemIndex_;
        PlaylistAnchorFirst = anchorFirst_;
        PlaylistAnchorSecond = anchorSecond_;
    }
    // Emptied before the call, so the callback runs once.
    if (whenSettled_)
        std::exchange(whenSettled_, {})(replace, unplayable_);
}

void PlaylistDeselectAll()
{
    if (Playlist)
        Playlist->DeselectAll();
}

void PlaylistInvertSelection()
{
    if (Playlist)
        Playlist->InvertSelection();
}

void PlaylistSelectAll()
{
    forEachEntry([](TKPlaylistEntry& e) { e.Selected = true; });
}

void PlaylistSelectRange()
{
    // Anchors -1 and -1 give 0 to -1, so nothing is selected; anchors 7 and 3 over 5 entries give
    // 3 to 4.
    const int from = std::max(std::min(PlaylistAnchorFirst, PlaylistAnchorSecond), 0);
    const int to = std::min(std::max(PlaylistAnchorFirst, PlaylistAnchorSecond), PlaylistLastIndex());
    for (int i = from; i <= to; ++i)
        Playlist->GetItem(i)->Selected = true;
}

void PlaylistClearPlayed()
{
    if (Playlist)
        Playlist->ClearPlayState();
}

void PlaylistDeleteSelected(bool deleteFiles)
{
    if (!Playlist)
        return;
    auto& hooks = PlaylistHooks();
    hooks.BeginDeleteStatus.Emit();
    const int before = Playlist->Count();
    Playlist->DeleteSelected(deleteFiles);
    // A top line of 10 with 4 removed becomes 6, never below 0.
    PlaylistTopLine = std::max<int64_t>(PlaylistTopLine - (before - Playlist->Count()), 0);
    PlaylistAnchorFirst = -1;
    PlaylistAnchorSecond = -1;
    hooks.RefreshPlaylist.Emit();
    hooks.EndDeleteStatus.Emit();
}

void PlaylistSort(int mode)
{
    if (Playlist)
        Playlist->Sort(mode);
}

bool TimeTextToMilliseconds(const std::string& time, int64_t& milliseconds)
{
    int64_t parts[3] = {};
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at >= time.size() || time[at] != ':')
                return false;
            ++at;
        }
        const size_t start = at;
        for (; at < time.size() && time[at] >= '0' && time[at] <= '9'; ++at)
            parts[i] = std::min<int64_t>(parts[i] * 10 + (time[at] - '0'), 1'000'000'000);
        if (at == start)
            return false;
    }
    // Trailing text, such as "1:2:3x", is refused.
    if (at != time.size())
        return false;
    milliseconds = parts[0] * 3'600'000 + parts[1] * 60'000 + parts[2] * 1'000;
    return true;
}

int64_t PlaylistTotalTime()
{
    int64_t total = 0;
    forEachEntry([&](TKPlaylistEntry& e) {
        int64_t ms = 0;
        if (TimeTextToMilliseconds(e.Time, ms))
            total += ms;
    });
    return total;
}

int PlaylistPlayingIndex()
{
    // The first entry with a non-zero PlayState.
    for (int i = 0; i < PlaylistCount(); ++i)
        if (Playlist->GetItem(i)->PlayState)
            return i;
    return -1;
}

int PlaylistSelectedCount()
{
    int count = 0;
    forEachEntry([&](TKPlaylistEntry& e) { count += e.Selected ? 1 : 0; });
    return count;
}

bool PlaylistIsSelected(int index)
{
    const TKPlaylistEntry* entry = PlaylistGetItem(index);
    return entry && entry->Selected;
}

int PlaylistIndexOfCaption(const std::u16string& caption)
{
    for (int i = 0; i < PlaylistCount(); ++i)
        if (Playlist->GetItem(i)->Caption == caption)
            return i;
    return -1;
}

int PlaylistLastPlayedIndex()
{
    return LastPlayedIndex >= 0 && LastPlayedIndex < PlaylistCount() ? LastPlayedIndex : -1;
}

} // namespace kolvarin
