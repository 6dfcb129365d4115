/*
 * Defines the fixed tables of media file types, grouped by the system type that plays them, and
 * decides from a file name or URL which system type handles it. When all files are not accepted,
 * SystemTypeOfFileName first rejects a local name whose extension is missing from the accepted
 * list. It then routes URLs by scheme and extension. A local file gets the type of the first media
 * table listing its extension, or DirectXVideo when none does. Static asserts check at compile
 * time the table order and the text lengths the lookups rely on.
 */
#include "core/settings/ksystemtypes.h"

#include <algorithm>
#include <array>

#include "core/text/kfunctions.h"
#include "core/text/kstrings.h"

namespace kolvarin {

namespace {

// The tables' data: each begins with its pseudo row; every data row names its
// icon file (below data/icons/) and its description, says whether our own
// decoders play the type and whether the file-types page lists it.
constexpr bool kBuiltIn = true, kCodec = false;
constexpr bool kShown = true;
// Rows given kLater carry kExtensionGeneration. LoadAcceptedExtensions adds such a row's extension
// to a stored list whose recorded generation is lower, unless the list already has it.
constexpr uint8_t kLater = kExtensionGeneration;

// The first table searched, so its extensions are decided here before any later table. Every data
// row here is kBuiltIn except the last two, which are kCodec.
constexpr TFormatRecord kBassAudio[] = {
    {".KOLVARIN_BASS_STREAM"},
    {".WAV", "wav.ico", "Wavestream (*.wav)", kBuiltIn, kShown},
    {".MP1", "mp1.ico", "MPEG Layer 1 (*.mp1)", kBuiltIn, kShown},
    {".MP2", "mp2.ico", "MPEG Layer 2 (*.mp2)", kBuiltIn, kShown},
    {".MP3", "mp3.ico", "MPEG Layer 3 (*.mp3)", kBuiltIn, kShown},
    {".OGG", "ogg.ico", "Ogg Vorbis (*.ogg)", kBuiltIn, kShown},
    {".MPC", "mpc.ico", "Musepack (*.mpc)", kBuiltIn, kShown},
    {".MPP", "mpp.ico", "Musepack (*.mpp)", kBuiltIn, kShown},
    {".MP+", "mp+.ico", "Musepack (*.mp+)", kBuiltIn, kShown},
    {".APE", "ape.ico", "Monkey's Audio (*.ape)", kBuiltIn, kShown},
    {".MAC", "mac.ico", "Monkey's Audio (*.mac)", kBuiltIn, kShown},
    {".AAC", "aac.ico", "Advanced Audio Coding (*.aac)", kBuiltIn, kShown},
    {".M4A", "m4a.ico", "MPEG-4 Audio (*.m4a)", kBuiltIn, kShown},
    {".AC3", "ac3.ico", "Dolby Digital AC-3 (*.ac3)", kBuiltIn, kShown},
    {".FLAC", "flac.ico", "Free Lossless Audio Codec (*.flac)", kBuiltIn, kShown},
    {".FLA", "fla.ico", "Free Lossless Audio Codec (*.fla)", kBuiltIn, kShown},
    {".WV", "wv.ico", "WavPack (*.wv)", kBuiltIn, kShown},
    {".TTA", "tta.ico", "True Audio (*.tta)", kBuiltIn, kShown},
    {".OFR", "ofr.ico", "OptimFROG (*.ofr)", kCodec, kShown},
    {".OFS", "ofs.ico", "OptimFROG DualStream (*.ofs)", kCodec, kShown},
};
// .IMF appears here and again in kDirectXVideo. Because this table comes first in kTables, a local
// .imf file gets DirectXAudio.
constexpr TFormatRecord kDirectXAudio[] = {
    {".KOLVARIN_DIRECTX_AUDIO"},
    {".AIF", "aif.ico", "Audio Interchange File Format (*.aif)", kCodec, kShown},
    {".AIFC", "aifc.ico", "Compressed Audio Interchange File Format (*.aifc)", kCodec, kShown},
    {".AIFF", "aiff.ico", "Audio Interchange File Format (*.aiff)", kCodec, kShown},
    {".AU", "au.ico", "Sun Audio (*.au)", kCodec, kShown},
    {".SND", "snd.ico", "Sun Audio (*.snd)", kCodec, kShown},
    {".MID", "mid.ico", "MIDI (*.mid)", kCodec, kShown},
    {".MIDI", "midi.ico", "MIDI (*.midi)", kCodec, kShown},
    {".MPA", "mpa.ico", "MPEG Audio (*.mpa)", kCodec, kShown},
    {".RMI", "rmi.ico", "RIFF MIDI (*.rmi)", kCodec, kShown},
    {".WAX", "wax.ico", "Windows Media Audio Redirector (*.wax)", kCodec, kShown},
    {".WMA", "wma.ico", "Windows Media Audio (*.wma)", kCodec, kShown},
    {".UMX", "umx.ico", "Unreal Music Package (*.umx)", kCodec, kShown},
    {".RA", "ra.ico", "RealAudio (*.ra)", kCodec, kShown},
    {".MOD", "mod.ico", "Module (ProTracker) (*.mod)", kCodec, kShown},
    {".S3M", "s3m.ico", "Module (Scream Tracker 3) (*.s3m)", kCodec, kShown},
    {".XM", "xm.ico", "Module (FastTracker 2) (*.xm)", kCodec, kShown},
    {".IT", "it.ico", "Module (Impulse Tracker) (*.it)", kCodec, kShown},
    {".IMF", "imf.ico", "Module (Imago Orpheus) (*.imf)", kCodec, kShown},
    {".MT2", "mt2.ico", "Module (MadTracker 2) (*.mt2)", kCodec, kShown},
    {".BRT", "brt.ico", "Module (Brett's Tracker) (*.brt)", kCodec, kShown},
    {".669", "669.ico", "Module (Composer 669) (*.669)", kCodec, kShown},
    {".STM", "stm.ico", "Module (Scream Tracker 2) (*.stm)", kCodec, kShown},
    {".MTM", "mtm.ico", "Module (MultiTracker) (*.mtm)", kCodec, kShown},
    {".OKT", "okt.ico", "Module (Oktalyzer) (*.okt)", kCodec, kShown},
    {".WOW", "wow.ico", "Module (Mod's Grave) (*.wow)", kCodec, kShown},
    // What the audio library does not play and FFmpeg does.
    {".OPUS", "opus.ico", "Opus audio (*.opus)", kCodec, kShown, kLater},
    {".OGA", "oga.ico", "Ogg audio (*.oga)", kCodec, kShown, kLater},
    {".SPX", "spx.ico", "Ogg Speex (*.spx)", kCodec, kShown, kLater},
    {".MKA", "mka.ico", "Matroska audio (*.mka)", kCodec, kShown, kLater},
    {".WEBA", "weba.ico", "WebM audio (*.weba)", kCodec, kShown, kLater},
    {".M4B", "m4b.ico", "MPEG-4 audio book (*.m4b)", kCodec, kShown, kLater},
    {".DSF", "dsf.ico", "DSD stream file (*.dsf)", kCodec, kShown, kLater},
    {".DFF", "dff.ico", "DSD interchange file (*.dff)", kCodec, kShown, kLater},
    {".CAF", "caf.ico", "Core Audio Format (*.caf)", kCodec, kShown, kLater},
    {".W64", "w64.ico", "Sony Wave64 (*.w64)", kCodec, kShown, kLater},
    {".TAK", "tak.ico", "Tom's lossless Audio Kompressor (*.tak)", kCodec, kShown, kLater},
    {".SHN", "shn.ico", "Shorten (*.shn)", kCodec, kShown, kLater},
    {".AMR", "amr.ico", "Adaptive Multi-Rate audio (*.amr)", kCodec, kShown, kLater},
};
// Every row here is kCodec. A local .wmv file is found here, while a .wmv URL is sent to
// DirectXStream before the tables are consulted.
constexpr TFormatRecord kDirectXVideo[] = {
    {".KOLVARIN_DIRECTX_VIDEO"},
    {".ASF", "asf.ico", "Advanced Systems Format (*.asf)", kCodec, kShown},
    {".AVI", "avi.ico", "Audio Video Interleave (*.avi)", kCodec, kShown},
    {".DIVX", "divx.ico", "DivX video (*.divx)", kCodec, kShown},
    {".IMF", "imf.ico", "Module (Imago Orpheus) (*.imf)", kCodec, kShown},
    {".M1V", "m1v.ico", "MPEG-1 video (*.m1v)", kCodec, kShown},
    {".M2V", "m2v.ico", "MPEG-2 video (*.m2v)", kCodec, kShown},
    {".MP2V", "mp2v.ico", "MPEG-2 video (*.mp2v)", kCodec, kShown},
    {".MPE", "mpe.ico", "MPEG video (*.mpe)", kCodec, kShown},
    {".MPEG", "mpeg.ico", "MPEG video (*.mpeg)", kCodec, kShown},
    {".MPG", "mpg.ico", "MPEG video (*.mpg)", kCodec, kShown},
    {".3GP", "3gp.ico", "3GPP multimedia (*.3gp)", kCodec, kShown},
    {".WM", "wm.ico", "Windows Media (*.wm)", kCodec, kShown},
    {".WMF", "wmf.ico", "Windows Media (*.wmf)", kCodec, kShown},
    {".WMV", "wmv.ico", "Windows Media Video (*.wmv)", kCodec, kShown},
    {".WMP", "wmp.ico", "Windows Media Player file (*.wmp)", kCodec, kShown},
    {".WMX", "wmx.ico", "Windows Media Redirector (*.wmx)", kCodec, kShown},
    {".WVX", "wvx.ico", "Windows Media Video Redirector (*.wvx)", kCodec, kShown},
    {".MOV", "mov.ico", "QuickTime movie (*.mov)", kCodec, kShown},
    {".QT", "qt.ico", "QuickTime movie (*.qt)", kCodec, kShown},
    {".DAT", "dat.ico", "Video CD track (*.dat)", kCodec, kShown},
    {".RM", "rm.ico", "RealMedia (*.rm)", kCodec, kShown},
    {".RMVB", "rmvb.ico", "RealMedia (variable bitrate) (*.rmvb)", kCodec, kShown},
    {".RV", "rv.ico", "RealVideo (*.rv)", kCodec, kShown},
    {".OGM", "ogm.ico", "Ogg Media (*.ogm)", kCodec, kShown},
    {".MKV", "mkv.ico", "Matroska video (*.mkv)", kCodec, kShown},
    {".XVID", "xvid.ico", "XviD video (*.xvid)", kCodec, kShown},
    {".VOB", "vob.ico", "DVD video object (*.vob)", kCodec, kShown},
    {".VRO", "vro.ico", "DVD video recording (*.vro)", kCodec, kShown},
    {".MP4", "mp4.ico", "MPEG-4 video (*.mp4)", kCodec, kShown},
    {".TS", "ts.ico", "MPEG transport stream (*.ts)", kCodec, kShown},
    {".BIK", "bik.ico", "Bink video (*.bik)", kCodec, kShown},
    {".SMK", "smk.ico", "Smacker video (*.smk)", kCodec, kShown},
    {".FLV", "flv.ico", "Flash video (*.flv)", kCodec, kShown},
    // What FFmpeg plays that users have.
    {".WEBM", "webm.ico", "WebM video (*.webm)", kCodec, kShown, kLater},
    {".M4V", "m4v.ico", "MPEG-4 video (*.m4v)", kCodec, kShown, kLater},
    {".OGV", "ogv.ico", "Ogg video (*.ogv)", kCodec, kShown, kLater},
    {".M2TS", "m2ts.ico", "Blu-ray transport stream (*.m2ts)", kCodec, kShown, kLater},
    {".MTS", "mts.ico", "AVCHD video (*.mts)", kCodec, kShown, kLater},
    {".F4V", "f4v.ico", "Flash MP4 video (*.f4v)", kCodec, kShown, kLater},
    {".3G2", "3g2.ico", "3GPP2 multimedia (*.3g2)", kCodec, kShown, kLater},
};
// Although its description says audio, a local .dts file gets TSystemType::DVD, since no earlier
// table lists it.
constexpr TFormatRecord kDVD[] = {
    {".KOLVARIN_DVD"},
    {".IFO", "ifo.ico", "DVD information (*.ifo)", kCodec, kShown},
    {".DTS", "dts.ico", "DTS audio (*.dts)", kCodec, kShown},
};
constexpr TFormatRecord kCDA[] = {
    {".KOLVARIN_CDA"},
    {".CDA", "cda.ico", "Audio CD track (*.cda)", kBuiltIn, kShown},
};
// The last table, with type None and left out of MediaFormatTables. The table search therefore
// never finds a playlist extension, and an accepted local .m3u falls through to DirectXVideo.
constexpr TFormatRecord kOther[] = {
    {".KOLVARIN_OTHER"},
    {".KPL", "kpl.ico", "Kolvarin playlist (*.kpl)", kBuiltIn, kShown},
    {".PLS", "pls.ico", "Shoutcast playlist (*.pls)", kBuiltIn, kShown},
    {".M3U", "m3u.ico", "Winamp playlist (*.m3u)", kBuiltIn, kShown},
};

// Order matters: the search stops at the first table holding an extension, and MediaFormatTables
// takes the first five.
constexpr std::array<TFormatTable, 6> kTables = {{
    {kBassAudio, TSystemType::BassFile},
    {kDirectXAudio, TSystemType::DirectXAudio},
    {kDirectXVideo, TSystemType::DirectXVideo},
    {kDVD, TSystemType::DVD},
    {kCDA, TSystemType::CDTrack},
    {kOther, TSystemType::None},
}};
// The media tables come first, the other table last.
constexpr size_t kMediaTables = 5;
// Compilation fails if a table is appended after the other table, or if that table loses type
// None, which first(kMediaTables) depends on.
static_assert(kTables.size() == kMediaTables + 1 && kTables.back().Type == TSystemType::None);

// Each text of a record is a short string of at most kFormatTextMax characters.
constexpr bool FitsShortStrings(const TFormatTable& table)
{
    // constexpr, so the static_assert below checks every record, pseudo rows included, at compile
    // time.
    return std::ranges::all_of(table.Records, [](const TFormatRecord& row) {
        return row.Extension.size() <= kFormatTextMax && row.IconFile.size() <= kFormatTextMax &&
               row.Description.size() <= kFormatTextMax;
    });
}
static_assert(std::ranges::all_of(kTables, FitsShortStrings), "a format record's text is longer than it may be");

// Only A .. Z are folded; every other character, non-ASCII letters included, compares as it is.
char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool startsWithNoCase(std::u16string_view text, std::u16string_view lowerPrefix)
{
    if (text.size() < lowerPrefix.size())
        return false;
    for (size_t i = 0; i < lowerPrefix.size(); ++i)
        if (lowerAscii(text[i]) != lowerPrefix[i])
            return false;
    return true;
}

// Case-insensitive (ASCII) equality of a UTF-16 extension with a table text.
bool sameExtension(std::u16string_view ext, std::string_view tableExt)
{
    // Lengths are compared first, so ".MP" never matches ".MP3".
    if (ext.size() != tableExt.size())
        return false;
    // The table byte goes through unsigned char before widening, so a byte above 0x7F becomes 0x80
    // .. 0xFF and not a negative value.
    for (size_t i = 0; i < ext.size(); ++i)
        if (lowerAscii(ext[i]) != lowerAscii(static_cast<unsigned char>(tableExt[i])))
            return false;
    return true;
}

} // namespace

std::span<const TFormatTable> FormatTables() { return kTables; }

// The first five tables, leaving out the last one, of type None.
std::span<const TFormatTable> MediaFormatTables() { return std::span(kTables).first(kMediaTables); }

// Concatenates the rows of every table with the matching group, in table order, without removing
// repeated extensions.
std::vector<TFormatRecord> FormatRows(TFormatGroup group)
{
    std::vector<TFormatRecord> rows;
    for (const TFormatTable& table : kTables)
        if (table.Group() == group)
            rows.insert(rows.end(), table.Rows().begin(), table.Rows().end());
    return rows;
}

std::u16string ExtractFileExtW(std::u16string_view fileName)
{
    // The last dot, slash, backslash or colon decides, and only a dot there starts an extension:
    // "a.tar.gz" gives ".gz" with the dot, "dir.d/file" and "c:file" give empty, and "name." gives
    // ".".
    const size_t dot = fileName.find_last_of(u"./\\:");
    if (dot == std::u16string_view::npos || fileName[dot] != u'.')
        return {};
    return std::u16string(fileName.substr(dot));
}

TSystemType SystemTypeOfFileName(std::u16string_view fileName, bool acceptAllFiles,
                                 const std::vector<std::string>& acceptedExtensions)
{
    const std::u16string ext = ExtractFileExtW(fileName);
    const bool isURL = IsURL(fileName);
    // URLs skip the accepted-extension filter, and so does every name when acceptAllFiles is set.
    if (!acceptAllFiles && !isURL) {
        // The extension is upper-cased with ASCII rules to match the list, which
        // LoadAcceptedExtensions fills with upper-case texts.
        std::string upper = Utf16ToAnsi(ext);
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
        const bool listed =
            std::find(acceptedExtensions.begin(), acceptedExtensions.end(), upper) != acceptedExtensions.end();
        if (!listed)
            return TSystemType::None;
    }
    // Checked for every URL whatever its scheme; only .asx and .wmv count.
    const bool videoStreamExt = sameExtension(ext, ".asx") || sameExtension(ext, ".wmv");
    if (isURL) {
        const bool http = startsWithNoCase(fileName, u"http://") || startsWithNoCase(fileName, u"https://");
        if (http && !videoStreamExt)
            return TSystemType::BassStream;
        if (videoStreamExt)
            return TSystemType::DirectXStream;
        return TSystemType::None;
    }
    // The first media table holding the extension wins: a local .OGG gives BassFile, and .MKV
    // gives DirectXVideo.
    for (const TFormatTable& table : MediaFormatTables())
        for (const TFormatRecord& row : table.Rows())
            if (sameExtension(ext, row.Extension))
                return table.Type;
    // An extension found in no media table, or no extension at all, still gets DirectXVideo. With
    // acceptAllFiles off, that happens only when the accepted list holds the text, so a listed
    // extension absent from every table is tried as video.
    return TSystemType::DirectXVideo;
}

} // namespace kolvarin
