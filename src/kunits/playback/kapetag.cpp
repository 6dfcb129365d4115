/*
 * Reads an APE tag from a file's end: past any ID3v1 record it checks the 32-byte footer, then
 * walks the items between the tag's start and the footer, reading each only as far as its key and
 * a bounded piece of its value. Gain items go to the gain, named texts to their fields, and the
 * Track text becomes a number last.
 */
#include "playback/kapetag.h"

#include <algorithm>
#include <array>
#include <strings.h>

#include "base/bytereader.h"
#include "core/text/kstrings.h"
#include "playback/ktagfile_p.h"
#include "playback/ktagtext_p.h"

namespace kolvarin {

namespace {

constexpr int64_t kFooterSize = 32;
constexpr int64_t kID3v1Size = 128;
constexpr size_t kValueLimit = 250;
constexpr uint64_t kItemHeaderSize = 8; // value size and flags
// The format's longest key.
constexpr uint64_t kKeyLimit = 255;

} // namespace

void TAPEtag::ResetData() { *this = TAPEtag(); }

bool TAPEtag::ReadFromFile(const std::u16string& fileName)
{
    ResetData();
    tagfile::TagFile file(fileName, false);
    if (!file.IsOpen())
        return false;
    int64_t tagEnd = file.Size();
    // With an ID3v1 record, a 10000-byte file gives tagEnd 9872 and a footer read at 9840.
    if (tagEnd >= kID3v1Size && file.ReadAt(tagEnd - kID3v1Size, 3) == "TAG")
        tagEnd -= kID3v1Size;
    if (tagEnd < kFooterSize)
        return false;
    std::string footer = file.ReadAt(tagEnd - kFooterSize, kFooterSize);
    if (footer.size() != kFooterSize)
        return false;
    ByteReader foot(footer);
    std::string_view magic;
    uint32_t version, size, count;
    // Returns true with Exists still false: the footer bytes were read but are not a tag.
    if (!(foot.View(8, magic) && foot.U32(version) && foot.U32(size) && foot.U32(count)) || magic != "APETAGEX")
        return true;
    // The size counts items and footer, so it must lie between 32 and tagEnd.
    if (size < kFooterSize || size > tagEnd)
        return true;
    exists_ = true;
    version_ = static_cast<int32_t>(version);
    size_ = size;

    const std::array<std::pair<const char*, std::u16string*>, 8> fields = {{
        {"Title", &title_},
        {"Artist", &artist_},
        {"Album", &album_},
        {"Track", nullptr},
        {"Year", &year_},
        {"Genre", &genre_},
        {"Comment", &comment_},
        {"Copyright", &copyright_},
    }};
    std::u16string trackText;
    // Item by item, each only as far as it is used: the area's size is the
    // file's word, and a cover of megabytes is passed by its size.
    tagfile::ReadWindow window(file);
    // Items run from tagEnd - size up to the footer; with size 200 and tagEnd 9872 that is 9672 to
    // 9840.
    uint64_t at = static_cast<uint64_t>(tagEnd - size);
    const uint64_t end = static_cast<uint64_t>(tagEnd - kFooterSize);
    for (uint32_t i = 0; i < count && end - at >= kItemHeaderSize; ++i) {
        uint32_t valueSize;
        // Only the first four of the eight header bytes are read, as the value size; the flags are
        // skipped.
        ByteReader head(window.At(at, kItemHeaderSize));
        if (!head.U32(valueSize))
            break;
        at += kItemHeaderSize;
        const std::string_view keyArea = window.At(at, static_cast<size_t>(std::min(end - at, kKeyLimit + 1)));
        // A key without its NUL within 256 bytes, or before the footer, ends the walk.
        const size_t keySize = keyArea.find('\0');
        if (keySize == std::string_view::npos)
            break;
        std::string key = tagtext::TrimAnsi(keyArea.substr(0, keySize));
        at += keySize + 1;
        if (valueSize > end - at)
            break;
        std::string raw = tagtext::TrimAnsi(tagtext::UpToNul(window.At(at, std::min<size_t>(valueSize, kValueLimit))));
        at += valueSize;
        if (TakeGainItem(gain_, key, raw, TGainKeys::ReplayGain, fileName))
            continue;
        for (const auto& [name, field] : fields) {
            if (::strcasecmp(key.c_str(), name) != 0)
                continue;
            // Versions above 1000 hold UTF-8, lower ones ANSI; a key that repeats keeps its last
            // value.
            std::u16string value = version_ > 1000 ? Utf8ToUtf16(raw) : AnsiToUtf16(raw);
            *(field ? field : &trackText) = std::move(value);
        }
    }
    long long track = 0;
    // Only the part before the first "/" counts: "3/12" gives 3, and a text that is not a number
    // leaves Track 0.
    std::string trackNumber = Utf16ToAnsi(trackText.substr(0, trackText.find(u'/')));
    if (tagtext::ParseInteger(trackNumber, INT32_MIN, INT32_MAX, track))
        track_ = static_cast<int32_t>(track);
    return true;
}

} // namespace kolvarin
