/*
 * Maps each create call's format family to a fixed table of rules, each pairing a container name
 * and a codec ID with a BASS type constant; the spans returned point into static storage and stay
 * valid for the program's life.
 */
#include "audio/formats.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace kolvarin::audio {
namespace {

// Three rows share the mp3 container, one for each MPEG audio layer codec, and all of them give
// the same MP3 type.
constexpr FormatRule kBuiltin[] = {
    {"wav", 0, bass::kCtypeWav},
    {"aiff", 0, bass::kCtypeAiff},
    {"mp3", AV_CODEC_ID_MP3, bass::kCtypeMp3},
    {"mp3", AV_CODEC_ID_MP2, bass::kCtypeMp3},
    {"mp3", AV_CODEC_ID_MP1, bass::kCtypeMp3},
    {"ogg", AV_CODEC_ID_VORBIS, bass::kCtypeOgg},
};
constexpr FormatRule kMpc[] = {{"mpc", 0, bass::kCtypeMpc}, {"mpc8", 0, bass::kCtypeMpc}};
constexpr FormatRule kApe[] = {{"ape", 0, bass::kCtypeApe}};
constexpr FormatRule kAac[] = {{"aac", AV_CODEC_ID_AAC, bass::kCtypeAac}};
constexpr FormatRule kMp4[] = {{"mov", AV_CODEC_ID_AAC, bass::kCtypeMp4}, {"mov", AV_CODEC_ID_ALAC, bass::kCtypeMp4}};
constexpr FormatRule kWv[] = {{"wv", 0, bass::kCtypeWv}};
constexpr FormatRule kAc3[] = {{"ac3", AV_CODEC_ID_AC3, bass::kCtypeAc3}, {"eac3", AV_CODEC_ID_EAC3, bass::kCtypeAc3}};
// One codec ID under two containers gives two types: FLAC in its own container, and FLAC inside
// Ogg.
constexpr FormatRule kFlac[] = {{"flac", AV_CODEC_ID_FLAC, bass::kCtypeFlac},
                                {"ogg", AV_CODEC_ID_FLAC, bass::kCtypeFlacOgg}};
constexpr FormatRule kTta[] = {{"tta", 0, bass::kCtypeTta}};
constexpr FormatRule kAny[] = {{nullptr, 0, bass::kCtypeCodec}};

} // namespace

std::span<const FormatRule> formatRules(FormatFamily family)
{
    switch (family) {
    case FormatFamily::Builtin: return kBuiltin;
    case FormatFamily::Mpc: return kMpc;
    case FormatFamily::Ape: return kApe;
    case FormatFamily::Aac: return kAac;
    case FormatFamily::Mp4: return kMp4;
    case FormatFamily::Wv: return kWv;
    case FormatFamily::Ac3: return kAc3;
    case FormatFamily::Flac: return kFlac;
    case FormatFamily::Tta: return kTta;
    case FormatFamily::Any: return kAny;
    // Ofr breaks out to the empty span below; since the switch names every enumerator, other
    // values get there only when out of range.
    case FormatFamily::Ofr: break;
    }
    return {};
}

} // namespace kolvarin::audio
