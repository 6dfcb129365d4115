#pragma once

// The audio and subtitle choices of a playing file: the splitter's streams
// (by stream selection) and the subtitle filter's languages as entries, the
// entry the defaults choose, and the selection of an entry's stream. Main
// thread.

#include <string>
#include <vector>

#include "media/core/controlif.h"
#include "media/core/graphif.h"
#include "media/dvd/dvdif.h"
#include "media/filters/subtitlefilter.h"

namespace kolvarin::video {

// One audio or subtitle choice.
struct TKStreamEntry {
    std::u16string Caption;
    int StreamIndex = -1; // in the splitter's stream selection; -1 none
    int LanguageIndex = -1; // in the subtitle filter's languages; -1 none
};

// The filters of a graph that the choices use: the first that offers stream
// selection, the first subtitle filter, the DVD navigator's control and
// information (any may be null).
struct TKGraphFilters {
    media::ComPtr<media::IAMStreamSelect> Splitter;
    media::ComPtr<media::IDirectVobSub> Subtitles;
    media::ComPtr<media::IDvdControl2> DvdControl;
    media::ComPtr<media::IDvdInfo2> DvdInfo;
};
TKGraphFilters FindGraphFilters(media::IFilterGraph* graph);

// Audio entries: the splitter's audio streams, captioned by language (and
// name), else "Audio Track %d".
std::vector<TKStreamEntry> GetAudioStreamEntries(media::IAMStreamSelect* splitter);
// Subtitle entries, only with a subtitle filter: the splitter's subtitle and
// text streams ("Subtitle Track %d" without a language), each choosing the
// filter's embedded language they feed, then the filter's other languages.
std::vector<TKStreamEntry> GetSubtitleStreamEntries(media::IAMStreamSelect* splitter, media::IDirectVobSub* subtitles);

// The entry the defaults choose; -1: none. Audio: the first whose caption
// contains language (any case), else the first. Subtitles, among choices
// that start with the "off" entry: the first containing subtitle (unless
// empty or "-"), else with at least one subtitle the first subtitle when
// subtitleFailed, else "off".
int DefaultAudioEntry(const std::vector<TKStreamEntry>& entries, const std::u16string& language);
int DefaultSubtitleEntry(const std::vector<TKStreamEntry>& choices, const std::u16string& subtitle,
                         bool subtitleFailed);

// Selects the entry's stream: audio by the splitter; subtitles by the
// subtitle filter's language (shown) and the splitter's stream, or hidden
// for an entry of neither (the "off" entry). False when the filter it needs
// is missing.
bool SelectAudioStream(const TKStreamEntry& entry, const TKGraphFilters& filters);
bool SelectSubtitleStream(const TKStreamEntry& entry, const TKGraphFilters& filters);

} // namespace kolvarin::video
