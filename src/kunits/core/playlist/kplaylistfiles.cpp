#include "core/playlist/kplaylistfiles.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <unordered_map>

#include "base/bytereader.h"
#include "core/playlist/kcuesheet.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/stream/kreadln.h"
#include "core/system/kblockreader.h"
#include "core/system/kdebug.h"
#include "core/system/kerrors.h"
#include "core/system/kfiles.h"
#include "core/system/kfilesave.h"
#include "core/system/kglobals.h"
#include "core/text/kfunctions.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"

namespace kolvarin {

const char* const KplHeaderTokens[10] = {"4A7C2E91", "D03B6F58", "71E9A4C2", "2F85D0B7", "C6193E4A",
                                         "8B4F7D25", "5E02C9A3", "A93D6B18", "36F1E8C4", "E7A05D2B"};

namespace {

constexpr uint32_t kHeaderSize = 24;
constexpr int64_t kMaxEntries = 100'000'000;
// Two string counts, the time's 9 bytes and the track's 3.
constexpr int64_t kMinRecordSize = 4 + 4 + 9 + 3;
// The time text holds 8 characters: "99:59:59" is the longest duration it shows.
constexpr uint64_t kMaxDurationSeconds = 99 * 3600 + 59 * 60 + 59;

template <class Input>
TKplResult fault(TKplStatus status, const Input& reader)
{
    return {status, static_cast<int64_t>(reader.Position())};
}

// A count of UTF-16 code units, then the text. The string is made at its
// size (a resize would round the allocation up and go through the general
// replace).
template <class Input>
TKplStatus readWide(Input& reader, std::u16string& text)
{
    uint32_t count = 0;
    std::string_view raw;
    if (!reader.U32(count) || !reader.View(size_t{count} * 2, raw))
        return TKplStatus::Truncated;
    std::u16string read(count, u'\0');
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(read.data(), raw.data(), raw.size());
    } else {
        for (uint32_t i = 0; i < count; ++i)
            read[i] = Le16(reinterpret_cast<const uint8_t*>(raw.data()) + 2 * i);
    }
    // While a list loads, the heap hands its texts out in address order
    // (fresh memory, or freed memory merged into runs): ask for the lines a
    // few entries on now, so that writing them does not wait on memory. A
    // wrong guess costs a prefetch.
    const auto at = reinterpret_cast<uintptr_t>(read.data());
    __builtin_prefetch(reinterpret_cast<const void*>(at + 1024), 1);
    __builtin_prefetch(reinterpret_cast<const void*>(at + 1088), 1);
    text = std::move(read);
    return TKplStatus::Ok;
}

// A length byte and Capacity character bytes, of which the first Length
// count. The whole field is copied and then cut: a copy of a fixed size is a
// move or two, one of a varying size a call.
template <size_t Capacity, class Input>
TKplStatus readShort(Input& reader, std::string& text)
{
    std::string_view raw;
    if (!reader.View(Capacity + 1, raw))
        return TKplStatus::Truncated;
    const auto length = static_cast<unsigned char>(raw[0]);
    if (length > Capacity)
        return TKplStatus::BadLength;
    std::string read(raw.data() + 1, Capacity);
    read.resize(length);
    text = std::move(read);
    return TKplStatus::Ok;
}

void writeWide(ByteWriter<std::string>& writer, const std::u16string& text)
{
    writer.U32(static_cast<uint32_t>(text.size()));
    if constexpr (std::endian::native == std::endian::little) {
        writer.Bytes(text.data(), text.size() * 2);
    } else {
        for (char16_t c : text)
            writer.U16(c);
    }
}

// A length byte, then the text padded with zeros to Capacity bytes.
void writeShort(ByteWriter<std::string>& writer, const std::string& text, size_t capacity)
{
    const size_t length = std::min(text.size(), capacity);
    writer.U8(static_cast<uint8_t>(length));
    writer.Bytes(text.data(), length);
    for (size_t i = length; i < capacity; ++i)
        writer.U8(0);
}

void afterLoad(bool play)
{
    auto& hooks = PlaylistHooks();
    hooks.RefreshPlaylist.Emit();
    if (play && !SysPlayed && !SysPaused && hooks.StartPlay)
        hooks.StartPlay();
}

void takeEntries(TKPlaylistEntries& entries, bool clear)
{
    if (clear)
        PlaylistClear();
    if (Playlist)
        Playlist->Append(std::move(entries));
}

std::u16string wideName(const std::string& fileName) { return FileNameToUtf16(fileName); }

char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Position of a lower-case ASCII word in the text, any letter case; npos when absent.
size_t findNoCase(std::u16string_view text, std::u16string_view lowerWord, size_t from = 0)
{
    if (lowerWord.size() > text.size())
        return std::u16string_view::npos;
    for (size_t i = from; i + lowerWord.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < lowerWord.size() && lowerAscii(text[i + k]) == lowerWord[k])
            ++k;
        if (k == lowerWord.size())
            return i;
    }
    return std::u16string_view::npos;
}

// The text after the first '='; the whole line when there is none.
std::u16string_view lineValue(std::u16string_view line)
{
    const size_t eq = line.find(u'=');
    return eq == std::u16string_view::npos ? line : line.substr(eq + 1);
}

bool allDigits(std::u16string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

uint64_t saturatedNumber(std::u16string_view digits, uint64_t limit)
{
    uint64_t value = 0;
    for (char16_t c : digits)
        value = value > limit / 10 ? limit : std::min<uint64_t>(limit, value * 10 + (c - u'0'));
    return value;
}

// For "file" + i and "title" + i: the first line holding the word followed by
// the decimal digits of i, found in one pass. A line "File12=" holds "File1"
// as well as "File12", so every digit prefix counts.
class NumberedLines {
public:
    NumberedLines(const std::vector<std::u16string_view>& lines, std::u16string_view lowerWord)
    {
        for (size_t n = 0; n < lines.size(); ++n) {
            // Only the key counts: a value (a file name with "file2" in it)
            // must not claim another entry's number.
            const auto line = lines[n].substr(0, lines[n].find(u'='));
            for (size_t at = findNoCase(line, lowerWord); at != std::u16string_view::npos;
                 at = findNoCase(line, lowerWord, at + 1)) {
                size_t d = at + lowerWord.size();
                if (d >= line.size() || line[d] == u'0')
                    continue;
                uint64_t number = 0;
                for (int digits = 0; d < line.size() && line[d] >= u'0' && line[d] <= u'9' && digits < 10;
                     ++d, ++digits) {
                    number = number * 10 + (line[d] - u'0');
                    first_.try_emplace(number, n);
                }
            }
        }
    }
    // The line's index; -1 when no line holds the word with that number.
    int64_t Find(uint64_t number) const
    {
        auto it = first_.find(number);
        return it == first_.end() ? -1 : static_cast<int64_t>(it->second);
    }
    // The numbers that some line holds, from 1 to upTo, ascending.
    std::vector<uint64_t> Numbers(uint64_t upTo) const
    {
        std::vector<uint64_t> numbers;
        for (const auto& [number, line] : first_)
            if (number <= upTo)
                numbers.push_back(number);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

private:
    std::unordered_map<uint64_t, size_t> first_;
};

// The part after the last '/', '\' or ':'.
std::u16string_view lastPart(std::u16string_view path)
{
    const size_t cut = path.find_last_of(u"/\\:");
    return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

bool isAbsoluteM3uEntry(std::u16string_view line)
{
    auto isLetter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (line.size() >= 3 && isLetter(line[0]) && line[1] == u':' && (line[2] == u'\\' || line[2] == u'/'))
        return true;
    if (line.starts_with(u"\\\\") || line.starts_with(u"/"))
        return true;
    return findNoCase(line.substr(0, 4), u"http") == 0 || findNoCase(line.substr(0, 3), u"mms") == 0;
}

std::unique_ptr<TKPlaylistEntry> makeEntry(std::u16string caption, std::u16string fileName, std::string time)
{
    auto entry = std::make_unique<TKPlaylistEntry>();
    entry->Caption = std::move(caption);
    entry->FileName = std::move(fileName);
    entry->Time = std::move(time);
    entry->Track = "00";
    return entry;
}

// The text of a list file; `ansi` tells that it was not UTF-8 and was read
// as Windows-1252.
bool readListText(const std::string& fileName, std::u16string& text, bool& ansi, size_t maxBytes = size_t(1) << 31)
{
    std::string bytes;
    if (!ReadWholeFile(fileName, bytes, maxBytes))
        return false;
    ansi = !IsValidUtf8(bytes);
    text = DecodeEightBitText(bytes);
    return true;
}

bool exists(const std::u16string& name)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(Utf16ToFileName(name)), error);
}

// A list in Windows-1252 names its files in that code page, but an old
// archive's files lie on the disk by those very bytes (Latin-1 names), not
// as UTF-8. Where an entry's name does not exist, the bytes the list holds
// for it are tried: one stat more per entry with other than ASCII. The
// folder a relative entry was resolved against keeps its own name.
void findListedBytes(TKPlaylistEntries& entries, const std::u16string& folder)
{
    const std::u16string prefix = folder.empty() || folder.back() == u'/' ? folder : folder + u'/';
    for (auto& entry : entries) {
        std::u16string& name = entry->FileName;
        const bool ascii = std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; });
        if (ascii || IsURL(name) || exists(name))
            continue;
        const size_t kept = !prefix.empty() && name.starts_with(prefix) ? prefix.size() : 0;
        std::u16string listed = name.substr(0, kept) + FileNameToUtf16(Utf16ToAnsi(name.substr(kept)));
        if (exists(listed))
            name = std::move(listed);
    }
}

// Input: a ByteReader over the bytes, or a TKBlockReader over the file.
template <class Input>
TKplResult parseKpl(Input& reader, TKPlaylistEntries& entries)
{
    entries.clear();
    std::string_view magic;
    if (!reader.View(4, magic) || (magic != "KPL2" && magic != "KPLW"))
        return fault(TKplStatus::BadMagic, reader);
    uint32_t count = 0;
    if (magic == "KPLW") {
        if (!reader.U32(count))
            return fault(TKplStatus::Truncated, reader);
    } else {
        uint32_t headerSize = 0, reserved = 0;
        std::string_view token;
        if (!reader.U32(headerSize) || !reader.U32(reserved) || !reader.U32(count) || !reader.View(8, token))
            return fault(TKplStatus::Truncated, reader);
        if (headerSize != kHeaderSize || std::none_of(std::begin(KplHeaderTokens), std::end(KplHeaderTokens),
                                                      [&](const char* t) { return token == t; }))
            return fault(TKplStatus::BadHeader, reader);
    }
    // Read as a signed number; each record takes at least kMinRecordSize bytes.
    const int64_t signedCount = static_cast<int32_t>(count);
    if (signedCount < 0 || signedCount >= kMaxEntries ||
        signedCount * kMinRecordSize > static_cast<int64_t>(reader.Remaining()))
        return fault(TKplStatus::BadCount, reader);

    TKPlaylistEntries read;
    read.reserve(static_cast<size_t>(signedCount));
    for (int64_t i = 0; i < signedCount; ++i) {
        // Not value-initialised: that would zero the entry before its
        // initialisers run, a tenth of the load.
        std::unique_ptr<TKPlaylistEntry> entry(new TKPlaylistEntry);
        const auto at = static_cast<int64_t>(reader.Position());
        TKplStatus status = readWide(reader, entry->Caption);
        if (status == TKplStatus::Ok)
            status = readWide(reader, entry->FileName);
        if (status == TKplStatus::Ok)
            status = readShort<8>(reader, entry->Time);
        if (status == TKplStatus::Ok)
            status = readShort<2>(reader, entry->Track);
        if (status != TKplStatus::Ok)
            return {status, at};
        read.push_back(std::move(entry));
    }
    entries = std::move(read);
    return {};
}

} // namespace

TKplResult ParseKplFile(std::string_view bytes, TKPlaylistEntries& entries)
{
    ByteReader reader(bytes);
    return parseKpl(reader, entries);
}

std::string BuildKplFile(const TKPlaylist& playlist, int tokenIndex)
{
    size_t size = kHeaderSize;
    for (int i = 0; i < playlist.Count(); ++i) {
        const TKPlaylistEntry& e = *playlist.GetItem(i);
        size += kMinRecordSize + 2 * (e.Caption.size() + e.FileName.size());
    }
    std::string out;
    out.reserve(size);
    ByteWriter writer(out);
    writer.Bytes("KPL2");
    writer.U32(kHeaderSize);
    writer.U32(0);
    writer.U32(static_cast<uint32_t>(playlist.Count()));
    writer.Bytes(KplHeaderTokens[std::clamp(tokenIndex, 0, 9)]);
    for (int i = 0; i < playlist.Count(); ++i) {
        const TKPlaylistEntry& e = *playlist.GetItem(i);
        writeWide(writer, e.Caption);
        writeWide(writer, e.FileName);
        writeShort(writer, e.Time, 8);
        writeShort(writer, e.Track, 2);
    }
    return out;
}

std::string KplFaultText(const TKplResult& result)
{
    const char* fault = "none";
    switch (result.Status) {
    case TKplStatus::Ok: break;
    case TKplStatus::Unreadable: return "the file cannot be read";
    case TKplStatus::BadMagic: fault = "it starts neither with \"KPL2\" nor with \"KPLW\""; break;
    case TKplStatus::BadHeader: fault = "its header has a wrong size or token"; break;
    case TKplStatus::BadCount: fault = "its entry count is more than the file holds"; break;
    case TKplStatus::Truncated: fault = "an entry runs past the end of the file"; break;
    case TKplStatus::BadLength: fault = "an entry's time or track is longer than its field"; break;
    }
    return std::string(fault) + " (byte " + std::to_string(result.Offset) + ")";
}

int ChooseKplToken()
{
    const int rounds = std::rand() % 99 + 1;
    int token = 0;
    for (int i = 0; i < rounds; ++i)
        token = std::rand() % 9;
    return token;
}

int64_t ParsePlsText(std::u16string_view text, TKPlaylistEntries& entries)
{
    entries.clear();
    const auto lines = SplitLines(text);
    const auto holds = [&](std::u16string_view word, bool anyCase) {
        return std::find_if(lines.begin(), lines.end(), [&](std::u16string_view line) {
            return anyCase ? findNoCase(line, word) != std::u16string_view::npos
                           : line.find(word) != std::u16string_view::npos;
        });
    };
    if (holds(u"[playlist]", true) == lines.end())
        return -1;
    const auto countLine = holds(u"NumberOfEntries", false);
    if (countLine == lines.end() || !allDigits(lineValue(*countLine)))
        return -1;
    // Lists often state a wrong count: the entries 1 to the count that have a
    // "File" line are read, walking only the numbers some line holds.
    const uint64_t count = saturatedNumber(lineValue(*countLine), INT64_MAX);
    const NumberedLines files(lines, u"file");
    const NumberedLines titles(lines, u"title");
    for (const uint64_t i : files.Numbers(count)) {
        const std::u16string_view fileName = lineValue(lines[static_cast<size_t>(files.Find(i))]);
        std::u16string_view caption = lastPart(fileName);
        if (const int64_t titleLine = titles.Find(i); titleLine >= 0) {
            const std::u16string_view title = lineValue(lines[static_cast<size_t>(titleLine)]);
            if (!title.empty())
                caption = title;
        }
        entries.push_back(makeEntry(std::u16string(caption), std::u16string(fileName), "00:00:00"));
    }
    return static_cast<int64_t>(count);
}

void ParseM3uText(std::u16string_view text, const std::u16string& folder, TKPlaylistEntries& entries)
{
    entries.clear();
    std::u16string caption;
    std::string time = "00:00:00";
    for (const std::u16string_view line : SplitLines(text)) {
        if (line.empty())
            continue;
        if (line[0] == u'#') {
            if (findNoCase(line.substr(0, 7), u"#extinf") != 0)
                continue;
            const size_t comma = line.find(u',');
            if (comma == std::u16string_view::npos)
                continue;
            caption = line.substr(comma + 1);
            const size_t colon = line.find(u':');
            if (colon == std::u16string_view::npos)
                continue;
            const auto duration = colon < comma ? line.substr(colon + 1, comma - colon - 1) : std::u16string_view();
            const uint64_t seconds = allDigits(duration) ? saturatedNumber(duration, kMaxDurationSeconds) : 0;
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%.2u:%.2u:%.2u", unsigned(seconds / 3600),
                          unsigned(seconds / 60 % 60), unsigned(seconds % 60));
            time = buffer;
            continue;
        }
        std::u16string fileName;
        if (isAbsoluteM3uEntry(line)) {
            fileName = line;
        } else {
            fileName = folder;
            if (!fileName.empty() && fileName.back() != u'/')
                fileName += u'/';
            for (char16_t c : line)
                fileName += c == u'\\' ? u'/' : c;
        }
        if (caption.empty()) {
            const std::u16string_view name = lastPart(line);
            caption = name.substr(0, std::min(name.size(), name.rfind(u'.')));
        }
        entries.push_back(makeEntry(std::move(caption), std::move(fileName), time));
        caption.clear();
        time = "00:00:00";
    }
}

namespace {

std::u16string folderOf(const std::u16string& name)
{
    const size_t cut = name.find_last_of(u'/');
    return cut == std::u16string::npos ? std::u16string() : name.substr(0, cut);
}

std::string timeTextOfFrames(int64_t frames)
{
    const int64_t seconds = std::min<int64_t>(frames / kCueFramesPerSecond, kMaxDurationSeconds);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.2u:%.2u:%.2u", unsigned(seconds / 3600), unsigned(seconds / 60 % 60),
                  unsigned(seconds % 60));
    return buffer;
}

// The entries of a sheet's tracks whose files are there to play; what is
// passed over goes to Problems.
void cueSheetEntries(const TKCueSheet& sheet, const std::u16string& sheetName, TKPlaylistEntries& entries,
                     std::vector<std::u16string>& problems)
{
    std::u16string lastFile, refused;
    int64_t lengthFrames = -1;
    for (const TKCueTrack& track : sheet.Tracks) {
        const std::u16string file = CueAudioFile(sheetName, track.File);
        if (file != lastFile) {
            lastFile = file;
            refused.clear();
            const TFileKind kind = FileKindOf(file);
            if (WideLowerCase(ExtractFileExtW(file)) == u".cue")
                refused = u"names a cue sheet as its audio file";
            else if (kind == TFileKind::Folder)
                refused = u"names a folder as its audio file";
            else if (kind != TFileKind::Regular)
                refused = u"names a file that is not there";
            if (!refused.empty())
                problems.push_back(u"FILE \"" + track.File + u"\" " + refused);
            const int64_t ms =
                refused.empty() && PlaylistHooks().MediaLengthMs ? PlaylistHooks().MediaLengthMs(file) : -1;
            lengthFrames = ms < 0 ? -1 : ms * kCueFramesPerSecond / 1000;
        }
        if (!refused.empty())
            continue;
        if (lengthFrames >= 0 && track.Start >= lengthFrames) {
            problems.push_back(u"track " + Utf8ToUtf16(std::to_string(track.Number)) +
                               u" starts beyond the end of its file");
            continue;
        }
        TKCueRange range{file, track.Number, track.Start, track.End};
        if (lengthFrames >= 0 && range.End >= lengthFrames)
            range.End = -1;
        const int64_t end = range.End >= 0 ? range.End : lengthFrames;
        std::u16string caption =
            track.Title.empty() ? u"Track " + Utf8ToUtf16(std::to_string(track.Number)) : track.Title;
        if (!track.Performer.empty())
            caption = track.Performer + u" - " + caption;
        auto entry = makeEntry(std::move(caption), CueTrackFileName(range),
                               end >= 0 ? timeTextOfFrames(end - range.Start) : "00:00:00");
        entry->Track = (track.Number < 10 ? "0" : "") + std::to_string(track.Number);
        entries.push_back(std::move(entry));
    }
}

// The entries of a sheet, for the sheet's file; reported as it is read.
TKPlaylistEntries readCueSheet(const std::u16string& sheetName)
{
    TKCueTracks tracks = CueSheetFileTracks(sheetName);
    ReportCueProblems(sheetName, tracks.Problems);
    return std::move(tracks.Entries);
}

// A list's entries with each cue sheet it names replaced by the sheet's tracks.
void expandCueSheets(TKPlaylistEntries& entries)
{
    if (std::none_of(entries.begin(), entries.end(), [](const auto& e) { return IsCueSheetName(e->FileName); }))
        return;
    TKPlaylistEntries expanded;
    for (auto& entry : entries) {
        if (!IsCueSheetName(entry->FileName)) {
            expanded.push_back(std::move(entry));
            continue;
        }
        for (auto& track : readCueSheet(entry->FileName))
            expanded.push_back(std::move(track));
    }
    entries = std::move(expanded);
}

} // namespace

TKCueTracks CueSheetTracks(const TKCueSheet& sheet, const std::u16string& sheetName)
{
    TKCueTracks tracks{{}, sheet.Problems};
    cueSheetEntries(sheet, sheetName, tracks.Entries, tracks.Problems);
    return tracks;
}

TKCueTracks CueSheetFileTracks(const std::u16string& sheetName)
{
    if (const std::optional<TKCueSheet> sheet = ReadCueSheetFile(sheetName))
        return CueSheetTracks(*sheet, sheetName);
    return {{}, {u"it cannot be read, or is larger than 16 MB"}};
}

bool IsCueSheetName(const std::u16string& name) { return WideLowerCase(ExtractFileExtW(name)) == u".cue"; }

// The log gets every problem, the status the first.
void ReportCueProblems(const std::u16string& sheetName, const std::vector<std::u16string>& problems)
{
    for (const auto& problem : problems)
        Log("TKGlobal", u"Cue sheet \"" + sheetName + u"\": " + problem);
    if (problems.empty())
        return;
    PlaylistHooks().ShowStatus.Emit(
        Language.Format(TOwnText::CueSheetProblem, std::u16string(lastPart(sheetName)), problems.front()));
}

std::optional<TKCueSheet> ReadCueSheetFile(const std::u16string& sheetName)
{
    std::u16string text;
    bool ansi = false;
    if (FileKindOf(sheetName) != TFileKind::Regular ||
        !readListText(Utf16ToFileName(sheetName), text, ansi, kMostCueSheetBytes))
        return std::nullopt;
    return ParseCueSheet(text);
}

std::u16string CueAudioFile(const std::u16string& sheetName, std::u16string file)
{
    std::replace(file.begin(), file.end(), u'\\', u'/');
    const std::u16string folder = folderOf(sheetName);
    if (!file.starts_with(u'/') && !folder.empty())
        file = folder + u'/' + file;
    return file;
}

void LeaveOutFilesOfCueSheets(std::vector<std::u16string>& files)
{
    std::set<std::u16string> named;
    for (const std::u16string& name : files)
        if (IsCueSheetName(name))
            if (const std::optional<TKCueSheet> sheet = ReadCueSheetFile(name))
                for (const TKCueTrack& track : sheet->Tracks)
                    named.insert(CueAudioFile(name, track.File));
    std::erase_if(files, [&named](const std::u16string& name) { return named.contains(name); });
}

bool LoadCueFile(const std::string& fileName, bool play, bool clear)
{
    TKPlaylistEntries entries = readCueSheet(wideName(fileName));
    // A sheet with nothing to play leaves the playlist as it was.
    if (entries.empty()) {
        afterLoad(false);
        return false;
    }
    takeEntries(entries, clear);
    afterLoad(play);
    return true;
}

void SavePlaylistFile(const std::string& fileName)
{
    static const TKPlaylist empty;
    SaveFileAtomically(fileName, BuildKplFile(Playlist ? *Playlist : empty, ChooseKplToken()));
}

bool LoadPlaylistFile(const std::string& fileName, bool play, bool clear)
{
    TKBlockReader reader;
    TKPlaylistEntries entries;
    const TKplResult read = reader.Open(fileName) ? parseKpl(reader, entries) : TKplResult{TKplStatus::Unreadable, 0};
    if (!read) {
        Log("TKGlobal", "Playlist file " + Quoted(fileName) + " refused: " + KplFaultText(read));
        if (PlaylistHooks().ShowMediaProblem)
            PlaylistHooks().ShowMediaProblem(TKErrorCode::PlaylistNotSupported, wideName(fileName));
        afterLoad(false);
        return false;
    }
    takeEntries(entries, clear);
    afterLoad(play);
    return true;
}

bool LoadPlsFile(const std::string& fileName, bool play, bool clear, TListedCueSheets cueSheets)
{
    std::u16string text;
    bool ansi = false;
    TKPlaylistEntries entries;
    const int64_t count = readListText(fileName, text, ansi) ? ParsePlsText(text, entries) : -1;
    if (count < 0) {
        ShowError(TKErrorCode::InvalidShoutcastPlaylist, u"TKGlobal", wideName(fileName), false);
        return false;
    }
    if (count == 0)
        return true;
    if (ansi)
        findListedBytes(entries, {});
    if (cueSheets == TListedCueSheets::Tracks)
        expandCueSheets(entries);
    takeEntries(entries, clear);
    afterLoad(play);
    return true;
}

bool LoadM3uFile(const std::string& fileName, bool play, bool clear, TListedCueSheets cueSheets)
{
    std::u16string text;
    bool ansi = false;
    TKPlaylistEntries entries;
    if (!readListText(fileName, text, ansi))
        return false;
    const std::u16string name = wideName(fileName);
    const size_t cut = name.find_last_of(u'/');
    const std::u16string folder = cut == std::u16string::npos ? std::u16string() : name.substr(0, cut);
    ParseM3uText(text, folder, entries);
    if (ansi)
        findListedBytes(entries, folder);
    if (cueSheets == TListedCueSheets::Tracks)
        expandCueSheets(entries);
    takeEntries(entries, clear);
    afterLoad(play);
    return true;
}

} // namespace kolvarin
