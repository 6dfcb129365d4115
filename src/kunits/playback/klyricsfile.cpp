/*
 * Looks for a medium's lyrics in a fixed order: an .lrc file beside it, an ID3v2 SYLT frame, then
 * the first LYRICS value of TagLib's property map. ReadLyrics returns the beside file at once only
 * when it is synced; else it opens the file with TagLib, prefers SYLT, then the tag text run
 * through LyricsFromText, and ends with the beside file's plain lines. Text copies TagLib strings
 * into UTF-16 under a unit cap, keeping tag text within the lyrics bounds.
 */
#include "playback/klyricsfile.h"

#include <algorithm>
#include <filesystem>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/tpropertymap.h>

#include "core/system/kfilesave.h"
#include "core/text/kstrings.h"
#include "playback/ktagfile_p.h"
#include "playback/ktaglibfile_p.h"

namespace kolvarin {

namespace {

// TagLib's text, at most `max` UTF-16 units of it.
std::u16string Text(const TagLib::String& text, size_t max)
{
    std::u16string out;
    for (auto c : text) {
        // Stops while two units are still free, as one character may need a surrogate pair; the
        // result never exceeds max.
        if (out.size() + 2 > max)
            break;
        AppendUtf16(out, static_cast<char32_t>(c));
    }
    return out;
}

TKLyrics LrcBeside(const std::string& path)
{
    // The first extension that names a readable regular file decides, even when its text holds no
    // lyrics.
    for (const char* extension : {".lrc", ".LRC"}) {
        const std::string name = std::filesystem::path(path).replace_extension(extension).string();
        // name != path skips a medium whose own extension is already .lrc or .LRC.
        std::string bytes;
        // A regular file only: a pipe of that name would never end.
        if (name != path && tagfile::IsRegularFile(name) && ReadWholeFile(name, bytes, kMaxLyricsBytes))
            return LyricsFromBytes(bytes);
    }
    return {};
}

TKLyrics SyltLyrics(TagLib::File* file)
{
    // Only MPEG files are searched for SYLT; other formats give nothing here.
    auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file);
    if (!mpeg || !mpeg->ID3v2Tag())
        return {};
    for (const TagLib::ID3v2::Frame* frame : mpeg->ID3v2Tag()->frameList("SYLT")) {
        const auto* sylt = dynamic_cast<const TagLib::ID3v2::SynchronizedLyricsFrame*>(frame);
        // Stamps in frames of the audio would need the stream's frame rate.
        if (!sylt || sylt->timestampFormat() != TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds)
            continue;
        // Each frame is read on its own; the first non-empty one wins.
        TKLyrics lyrics;
        lyrics.Synced = true;
        for (const auto& line : sylt->synchedText()) {
            if (lyrics.Lines.size() == kMaxLyricLines)
                break;
            // A line may begin with the break that ends the one before.
            std::u16string text = Text(line.text, kMaxLyricLineChars);
            while (!text.empty() && (text.front() == u'\n' || text.front() == u'\r'))
                text.erase(0, 1);
            lyrics.Lines.push_back({static_cast<int64_t>(line.time), std::move(text)});
        }
        // SYLT lines need not come in time order, while Synced promises it.
        std::stable_sort(lyrics.Lines.begin(), lyrics.Lines.end(),
                         [](const TKLyricLine& a, const TKLyricLine& b) { return a.TimeMs < b.TimeMs; });
        if (!lyrics.Empty())
            return lyrics;
    }
    return {};
}

} // namespace

TKLyrics ReadLyrics(const std::u16string& fileName)
{
    const std::string path = Utf16ToFileName(fileName);
    TKLyrics beside = LrcBeside(path);
    // Plain beside lyrics wait until the tags were searched for synced ones.
    if (beside.Synced)
        return beside;
    taglibfile::TKTagLibFile opened(path, path, false);
    if (TagLib::File* file = opened.File()) {
        if (TKLyrics sylt = SyltLyrics(file); !sylt.Empty())
            return sylt;
        const TagLib::StringList texts = file->properties()["LYRICS"];
        if (!texts.isEmpty())
            if (TKLyrics tag = LyricsFromText(Text(texts.front(), kMaxLyricsBytes)); !tag.Empty())
                return tag;
    }
    // Empty when the beside file was missing too.
    return beside;
}

} // namespace kolvarin
