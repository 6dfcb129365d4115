#pragma once

// What the video controller keeps behind its header: the graph's filters,
// the modes, the track lists and what they are made of (a file's stream
// entries or a disc's menus), and the equalizer and spectrum on the DSP
// filter. Shared by the controller's sources only.

#include <array>
#include <functional>

#include <QPointer>

#include "video/dskitdspfilter.h"
#include "video/dspequalizer.h"
#include "video/dvdevents.h"
#include "video/videocontroller.h"
#include "video/videotracks.h"
#include "video/visspectrum.h"

namespace kolvarin::video {

struct TKVideoController::State {
    TKGraphFilters Filters;
    TKVideoModes Modes;
    std::array<TKTrackList, kTrackMenus.size()> Lists;
    // The lists come from the disc's menus, not from a file's streams.
    bool Disc = false;
    // A file's choices (the subtitles' "off" first) and the checked ones (-1 none).
    std::vector<TKStreamEntry> Audio, Subtitles;
    int AudioChecked = -1, SubtitleChecked = -1;
    TDvdState Dvd;
    TDvdMenus DvdMenus;
    dsp::TQxEqualizer Equalizer;
    dsp::TQxSpectrum Spectrum;
    std::array<int, 512> SpectrumData{};
    QPointer<TDSKitQxDSPFilter> Dsp;
    std::function<void(PDSStream)> SideMediaTypeChanged;

    // The disc's navigator and the choices kept for it.
    TDvdPlaySystem Navigator() { return {Filters.DvdControl.get(), Filters.DvdInfo.get(), &Dvd}; }
};

} // namespace kolvarin::video
