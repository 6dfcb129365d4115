#pragma once

// TKVideoController: the video window's work that is no window. It keeps
// the medium's audio, subtitle and disc tracks as lists of choices with ids
// and how the picture shows (display mode, ratio, zooms, the disc's speed),
// runs the disc's commands, screenshots, the colour controls and the
// graph's log and events, and runs an equalizer and a spectrum on the
// side's DSP filter. It works the display component and the graph the
// display renders. The window shows the lists and the modes in its menus
// when they change (TracksChanged, ModeChanged) and does for it what only a
// window can (TKVideoView). The media framework stays behind this header.
// Main thread only, except the DSP handlers, which run where the DSP filter
// calls them.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>

#include "base/signal.h"
#include "video/videoshots.h"

namespace kolvarin::dsp {
class TQxEqualizer;
}

namespace kolvarin::video {

class TDSKitQxDSPFilter;
class TDSVideoWindowEx2;
class TFilterGraph;
struct TDvdState;

// How the video shows: none (no video, or stopped), in its window, full
// screen, or as the desktop.
enum TKVideoDisplayMode : uint8_t { vdmNone, vdmWindow, vdmFullscreen, vdmDesktop };

// The speeds of the disc's speed items, in menu order.
inline constexpr std::array<double, 10> kVideoSpeeds{0.125, 0.25, 0.5, 1.0, 2.0, 3.0, 4.0, 8.0, 16.0, 32.0};

// The track lists: the sound, the subtitles (a file's start with "off"), and
// a disc's titles and chapters.
enum class TKTrackMenu : uint8_t { Audio, Subtitles, JumpTo };
inline constexpr std::array<TKTrackMenu, 3> kTrackMenus{TKTrackMenu::Audio, TKTrackMenu::Subtitles,
                                                        TKTrackMenu::JumpTo};

// One entry of a track list: a choice, a separator, or a disc's title whose
// chapters are its items.
struct TKTrack {
    int Id = 0; // from 1, unique in its list (chapters included); 0 for a separator
    std::u16string Caption;
    bool Checked = false;
    std::vector<TKTrack> Items;
};
using TKTrackList = std::vector<TKTrack>;

// A filter of the graph, and whether it offers property pages.
struct TKGraphFilterEntry {
    std::u16string Name;
    bool PropertyPages = false;
};

// How the picture shows and plays, as the menus tick it.
struct TKVideoModes {
    uint8_t Display = vdmNone;
    int Ratio = -1; // the stored ratio mode last applied; -1 none yet
    int WindowZoom = 0; // percent; 0 none yet
    int DigitalZoom = -1; // the display's zoom last set, 0..99; -1 none yet
    bool DvdForward = true;
    int DvdSpeed = -1; // the speed item (index of kVideoSpeeds); -1 none
};

// What the controller asks of the window that shows the video.
class TKVideoView {
public:
    virtual ~TKVideoView() = default;
    // Moves the display into the mode (window, full screen or desktop);
    // the controller then takes the mode as entered.
    virtual void ShowMode(uint8_t mode) = 0;
    // Sizes the window's client area (a zoom of the video).
    virtual void SizeClient(QSize size) = 0;
    // Shows the on-screen text for ms.
    virtual void ShowText(const std::u16string& text, int ms) = 0;
};

class TKVideoController {
public:
    // The display and the view outlive the controller.
    TKVideoController(TDSVideoWindowEx2& display, TKVideoView& view);
    ~TKVideoController();
    TKVideoController(const TKVideoController&) = delete;
    TKVideoController& operator=(const TKVideoController&) = delete;

    // A track list was filled anew, or its checks changed.
    TKSignal<TKTrackMenu> TracksChanged;
    // A display mode was entered or left, or a ratio, a zoom or a disc's
    // speed applied (also when it stays the same).
    TKSignal<const TKVideoModes&> ModeChanged;

    // --- the graph the display renders (the video side's) ------------------
    // Null before one is set.
    TFilterGraph* FilterGraph() const;
    bool GraphActive() const;
    // The graph writes its log file (in the user folder) from its next
    // activation on, which every play does, while debugging is on.
    void LogGraph(bool debug);
    // The built graph's filters and connections to the trace log.
    void WriteGraphLog();

    // --- preparing a medium, in steps between the window's own --------------
    // The graph's filters found, its events followed (a disc's too), the
    // track lists emptied.
    void Prepare(bool dvd);
    // A file's or stream's audio and subtitle lists from the graph.
    void ReadTracks();
    // The medium's picture size and tracks to the trace log; the subtitles
    // hidden until a choice shows them.
    void Prepared();
    // The medium stopped for good: no filters, no display mode.
    void Reset();

    // --- tracks -------------------------------------------------------------
    const TKTrackList& Tracks(TKTrackMenu menu) const;
    // Selects the choice of that id (a click on it); an id without a choice,
    // or a choice whose filter is missing, changes nothing.
    void SelectTrack(TKTrackMenu menu, int id);
    // Selects the choice after the checked one (wrapping, at the top level);
    // nothing while none is checked.
    void NextTrack(TKTrackMenu menu);
    // The settings' default sound and subtitles of a file or stream.
    void SelectDefaultTracks();
    std::vector<TKGraphFilterEntry> GraphFilters() const;

    // --- how the picture shows -----------------------------------------------
    const TKVideoModes& Modes() const;
    // Enters the display mode (vdmWindow .. vdmDesktop); false, changing
    // nothing, while the graph is inactive.
    bool SetMode(uint8_t mode);
    // The first video stream's size; 0 x 0 without one.
    QSize VideoSize() const;
    // The shape the picture is meant to show in (x:y, its pixels need not
    // be square); 0 x 0 without a video.
    QSize PictureShape() const;
    // The zoom ticked; with a video and AutoVideoResize or force, the
    // window's client area sized to percent of the video.
    void SetWindowZoom(int percent, bool force);
    // The display's digital zoom (0..99).
    void SetDigitalZoom(int value);
    // Stores the ratio mode and applies it.
    void SetRatio(uint8_t mode);
    // Applies the Ratio setting to the display; false (nothing ticked)
    // without a video.
    bool ApplyRatio();
    // The colour controls from the settings onto the display (a playing
    // video changes now); a value out of range leaves the control's own.
    void ApplyColorControls();
    void SetBrightness(int brightness);

    // --- discs: each needs the navigator -------------------------------------
    // The disc plays at the speed of the item (index of kVideoSpeeds).
    void SetDvdSpeed(bool forward, int item);
    // A disc starts at normal speed: 1x forward.
    void ResetDvdSpeed();
    // A menu of the disc (DVD_MENU_ID: 2 title .. 7 chapter).
    void DvdShowMenu(int menu);
    void DvdPlayChapter(bool next);
    void ToggleDvdSubtitles();
    // The mouse at a point of the display: highlights the disc's menu
    // button under it, or fires it on release.
    void DvdMouse(QPoint at, bool release);
    const TDvdState& DvdState() const;

    // --- screenshots ------------------------------------------------------------
    // Pauses while it takes the picture (resumes when it paused) and shows
    // the bitmap's name.
    void Screenshot(TKScreenshotMode mode);

    // --- the sound of the video ----------------------------------------------
    // Sends the DSP filter's PCM through the equalizer and its visual data
    // to the spectrum (null detaches). The filter's own media-type handler
    // still runs after the equalizer's flush.
    void AttachDSP(TDSKitQxDSPFilter* filter);
    dsp::TQxEqualizer& Equalizer();
    // The spectrum's last 512 bands as the main window's analyser takes them.
    bool GetSpectrumData(std::span<float> values) const;

private:
    struct State;
    std::optional<QRect> VideoRect() const;
    void ListTracks(TKTrackMenu menu);
    void ListDvdTracks();
    // The disc's chapter and title events.
    void ChapterStarted(int chapter);
    void TitleChanged(int title);
    void GraphEvent(int32_t code);

    TDSVideoWindowEx2& display_;
    TKVideoView& view_;
    std::unique_ptr<State> state_;
};

} // namespace kolvarin::video
