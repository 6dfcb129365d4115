#pragma once

// Bringing the windows into line with the settings and the skin at three
// moments of the program's life, and the small display routines several
// windows share. They act on the process-wide settings, skin record,
// playlist and play system (skipped while missing) and on the windows they
// are handed. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include <QString>

#include "playback/ksystem.h"
#include "skin/kgui.h"

namespace kolvarin {

class TfrmMain;
class TfrmMediaControls;
class TfrmNowPlaying;
class TfrmPlaylist;
class TfrmVideo;

// The skinned windows the application states bring into line, handed over
// by whoever owns them (TKForms::Windows).
struct TKPlayerWindows {
    TfrmMain& Main;
    TfrmVideo& Video;
    TfrmPlaylist& Playlist;
    TfrmMediaControls& MediaControls;
    TfrmNowPlaying* NowPlaying; // null: none
};

// "PROGRAMMSTART" (end of start-up), "SKINCHANGE" (a new skin was applied)
// or "PROGRAMEND" (shutdown: the window positions into the settings); any
// other text does nothing.
void SetApplicationState(const TKPlayerWindows& windows, const std::string& state);
// The element start values of "PROGRAMMSTART" and the blank time alone:
// start-up shows them before the windows appear, so that the first picture
// is the one that stays.
void ShowStartStates(const TKPlayerWindows& windows);

// The scrolling label moves as the settings say (still, left or right); a
// still label starts again at its beginning.
void ApplyScrollSetting(TKSScrollLabel& label);

// Visibility, positions and element states of the main, playlist,
// media-controls and "Now playing" windows from the settings.
void ArrangeWindows(const TKPlayerWindows& windows);

// The add-files dialog's filter: every extension the player knows, then
// each kind's own, then the playlist files. In the design's "name|*.a;*.b"
// form, and as Qt's "name (*.a *.b);;..." form.
std::u16string OpenDialogFilter();
QString QtFileDialogFilter(const std::u16string& filter);

// "hh:mm:ss" of a second count (hours not wrapped).
std::u16string SecondsToTimeText(int64_t seconds);
std::u16string FormatTime(int hours, int minutes, int seconds);

// The six digits of the time elements: any -1 blanks all six; a value of
// 100 or more shows its first two digits.
std::array<int, 6> TimeDigits(int hours, int minutes, int seconds);

// The lines of the stream information ("Audio stream: ...") of the current
// medium, each ended by a line break; empty when there is none.
std::u16string BuildStreamInfoText(const std::vector<TKStreamInfo>& infos);
// After a medium started: the media-information balloon and on-screen text
// by the notification settings, and the problem balloon when no stream could
// be used or opening a stream failed (streamFailed).
void ShowMediaInfo(TfrmMain& main, const std::vector<TKStreamInfo>& infos, const TKPlaylistEntry& entry,
                   bool streamFailed);

} // namespace kolvarin
