#include <cstdlib>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kglobals.h"
#include "playback/kplayers_p.h"

namespace kolvarin {

namespace {

constexpr int kStop = -1;
constexpr int kNothing = -2;

} // namespace

int ChooseNextIndex(bool back, bool forward, int index, bool force, int mode, int count, int lastItemIndex,
                    const std::function<int(int)>& random)
{
    if (force && mode != 2)
        mode = 4;
    if (mode == 1)
        return index;
    if (forward) {
        switch (mode) {
        case 2: return count > 0 ? random(count) : kNothing;
        case 3: return index >= count - 1 ? kStop : index + 1;
        case 4: return index + 1 > count - 1 ? 0 : index + 1;
        default: return kNothing;
        }
    }
    if (back) {
        switch (mode) {
        case 2:
            if (lastItemIndex >= 0)
                return lastItemIndex;
            return count > 0 ? random(count) : kNothing;
        case 3: return index - 1 < 0 ? kStop : index - 1;
        case 4: return index - 1 < 0 ? count - 1 : index - 1;
        default: return kNothing;
        }
    }
    return kNothing;
}

void TKSystem::PlayNextOrPrevious(bool back, bool forward, int index, bool force)
{
    const char* proc = "PlayNextOrPrevious";
    Log(proc, "Enter with Index=" + Quoted(std::to_string(index)));
    TKStatusBatch batch(*this);
    const int count = PlaylistCount();
    if (index == -1) {
        if (SysActive)
            Stop(true);
        if (count > 0) {
            Play(0);
            PlaylistHooks().RefreshPlaylist.Emit();
            Log(proc, "Leave");
            return;
        }
    }
    const int lastItemIndex = Playlist && state_->LastItem ? Playlist->IndexOf(state_->LastItem) : -1;
    const int mode = Config ? Config->PlayMode.Mode : 0;
    // A random pick made when the next track was opened ahead stands.
    const int picked = players_->File.NextIndex();
    const int next = ChooseNextIndex(back, forward, index, force, mode, count, lastItemIndex,
                                     [picked](int n) { return picked >= 0 && picked < n ? picked : std::rand() % n; });
    if (next == kStop) {
        Stop(true);
    } else if (next >= 0 && next < count) {
        Play(next);
        PlaylistHooks().RefreshPlaylist.Emit();
    }
    Log(proc, "Leave");
}

void TKSystem::SetStopAfterCurrent(bool on)
{
    if (state_->StopAfterCurrent == on)
        return;
    state_->StopAfterCurrent = on;
    // A next track opened ahead is given up, and a fade's sync gives way to
    // the end's; unchecked, both come back.
    SetEndSyncs();
    players_->File.PrepareNext();
    properties_.StopAfterCurrent.Set(on);
}

bool TKSystem::StopAfterCurrent() const { return state_->StopAfterCurrent; }

void TKSystem::SetPlayMode(bool enabled, int mode)
{
    if (Config) {
        Config->PlayMode.Enabled = enabled;
        Config->PlayMode.Mode = mode;
    }
    if (properties_.PlayMode.Value() == TKPlayModeValue{enabled, mode})
        return;
    // A next track opened ahead for a join without a gap may no longer be
    // the one the mode picks.
    players_->File.CheckNext();
    // Automatic ReplayGain takes the album's or the track's by the mode.
    players_->File.ApplyGain();
    properties_.PlayMode.Set({enabled, mode});
}

// The entry that plays, or the one whose file a start is opening: a Next
// while it loads goes on from it.
int TKSystem::PlayingOrOpeningIndex() const
{
    if (Opening() && Playlist && state_->CurrentItem)
        return Playlist->IndexOf(state_->CurrentItem);
    return PlaylistPlayingIndex();
}

void TKSystem::PlayNext(bool force)
{
    LastPlayedIndex = PlayingOrOpeningIndex();
    PlayNextOrPrevious(false, true, LastPlayedIndex, force);
}

void TKSystem::PlayPrevious(bool force) { PlayNextOrPrevious(true, false, PlayingOrOpeningIndex(), force); }

} // namespace kolvarin
