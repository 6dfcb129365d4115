#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/signal.h"
#include "core/playlist/kplaylist.h"
#include "core/system/kerrors.h"

namespace kolvarin {

// The one playlist; created and freed by the start-up and shutdown sequence.
// Null before and after: the procedures below then act on nothing.
extern TKPlaylist* Playlist;

// Selection state of the playlist window; -1 when unset. Main thread only.
extern int PlaylistItemIndex; // the focused entry that start-play uses
extern int PlaylistAnchorFirst; // the two ends of a range selection
extern int PlaylistAnchorSecond;
extern int64_t PlaylistTopLine; // the playlist window's first visible line

// What the procedures and the playlist files need of the windows and the play
// system. What they tell (the signals) every listener that connected hears;
// what they ask (the functions) one answers. An empty function does
// nothing, except ShowMediaProblem, which shows the error box when the
// settings ask for it.
struct TKPlaylistHooks {
    TKSignal<> RefreshPlaylist; // repaint and re-place the scroll bar
    TKSignal<> BeginDeleteStatus; // keep the status text, show "Deleting items..."
    TKSignal<> EndDeleteStatus; // show the kept status text again
    TKSignal<const std::u16string&> ShowStatus; // for the main window's status line
    std::function<void()> StartPlay; // the play system's start, with nothing playing
    std::function<void(TKErrorCode code, const std::u16string& fileName)> ShowMediaProblem;
    // A medium's length in milliseconds, -1 unknown (cue sheets' last tracks).
    std::function<int64_t(const std::u16string& fileName)> MediaLengthMs;
};
TKPlaylistHooks& PlaylistHooks();

int PlaylistAdd(const std::u16string& caption, const std::u16string& fileName, const std::string& time, bool selected,
                const std::string& track);
TKPlaylistEntry* PlaylistGetItem(int index);
int PlaylistCount();
int PlaylistLastIndex();
// Where an entry is whose file was read off the window thread meanwhile; -1
// when it has gone from the list or names another file by now.
int PlaylistIndexOfUnchanged(const TKPlaylistEntry* entry, const std::u16string& fileName);
// Empties the list; both anchors and PlaylistItemIndex := -1.
void PlaylistClear();

// An action that replaces the list by what it adds (a "/play", a drop, the
// open button's files): it takes the entries out, as PlaylistClear would,
// and when it ends having added nothing playable they come back as they
// were, with the selection's anchors and the focused entry. Whether an
// entry plays is asked of the action's ask, whose answer may come later
// (opening a file is no work for the window's thread). Main thread only.
class TKPlaylistReplacement : public std::enable_shared_from_this<TKPlaylistReplacement> {
public:
    // Answers whether the medium of an entry plays: answered runs once, at
    // once or later, on the main thread.
    using TPlaysAsk = std::function<void(const std::u16string& fileName, std::function<void(bool plays)> answered)>;
    // How the action ended: the list replaced, or else the first new entry
    // found not to play (empty when none was).
    using TSettled = std::function<void(bool replaced, const std::u16string& unplayable)>;

    // Takes the entries out. A replacement still waiting for an answer is
    // settled first with its new entries, which this one keeps.
    static std::shared_ptr<TKPlaylistReplacement> Start(TPlaysAsk ask);
    ~TKPlaylistReplacement();
    TKPlaylistReplacement(const TKPlaylistReplacement&) = delete;
    TKPlaylistReplacement& operator=(const TKPlaylistReplacement&) = delete;

    // Asks about the entries added since the last look, one after another,
    // until one plays; called as entries come in, a long run of adding
    // spreads the asking. Once the action has looked, only an entry that
    // plays replaces the list.
    void LookForPlayable();
    // The action's end, once: when the answers it needs are in, an empty
    // list, or new entries none of which plays (when looked for), gives the
    // entries back; else the list keeps only the new ones. Then settled runs.
    void Finish(TSettled settled);
    bool Settled() const { return settled_; }

private:
    explicit TKPlaylistReplacement(TPlaysAsk ask);
    void Answer(const std::u16string& fileName, bool plays);
    void SettleWhenKnown();
    void Settle(bool replace);

    TPlaysAsk ask_;
    TSettled whenSettled_;
    std::vector<std::unique_ptr<TKPlaylistEntry>> kept_;
    int itemIndex_, anchorFirst_, anchorSecond_;
    bool finishing_ = false;
    bool settled_ = false;
    bool replaced_ = false;
    bool looked_ = false;
    bool looking_ = false; // in LookForPlayable's loop
    bool asking_ = false; // an answer is awaited
    bool playable_ = false;
    int lookedAt_ = 0; // the entries before it were asked about
    std::u16string unplayable_;
};

void PlaylistDeselectAll();
void PlaylistInvertSelection();
void PlaylistSelectAll();
// Selects every entry between the two anchors (both included, either order);
// only indexes inside the list are touched.
void PlaylistSelectRange();
void PlaylistClearPlayed();
// Removes the selected entries (their files go to the trash with deleteFiles),
// moves the top line up by the number removed, resets the anchors.
void PlaylistDeleteSelected(bool deleteFiles);
void PlaylistSort(int mode);
// Sum of every entry's "h:m:s" time in milliseconds; other texts add nothing.
int64_t PlaylistTotalTime();
int PlaylistPlayingIndex();
int PlaylistSelectedCount();
bool PlaylistIsSelected(int index);
// The first entry whose caption equals the text exactly; -1 when none.
int PlaylistIndexOfCaption(const std::u16string& caption);
// LastPlayedIndex when it names an entry of the list, else -1: the stored
// value comes from a file and may not fit the playlist that was loaded.
int PlaylistLastPlayedIndex();

// Hours, minutes and seconds of a time text "h:m:s" in milliseconds; false
// when the text is not three decimal numbers separated by ':'.
bool TimeTextToMilliseconds(const std::string& time, int64_t& milliseconds);

} // namespace kolvarin
