/*
 * Runs one unzip command: it opens the archive, reads the central directory located by the end
 * record, chooses members by name and file specs, and then tests or extracts each in directory
 * order, reporting through the command's callback. Every member's data is bounded by the next
 * local header or the directory start, so the sizes a header claims cannot reach past them. When
 * enough members qualify, a Prefetcher decodes them ahead on other threads; Decode takes those
 * bytes by index and falls back to its own decoder otherwise. Any non-zero callback result sets
 * stop_, which ends the run after the current member. Extracted files are written to a temporary
 * name and renamed into place.
 */
#include "ziplib/dzunzip.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <zlib.h>

#include "base/bytereader.h"
#include "codepage/codepage.h"
#include "ziplib/dzdecode.h"
#include "ziplib/dzformat.h"
#include "ziplib/dzprefetch.h"

namespace kolvarin::ziplib {

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

char16_t FoldCase(char16_t c)
{
    // Folds ASCII only, and maps a backslash to a slash, so the spec "a\\b" matches the name
    // "a/b".
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : (c == u'\\' ? u'/' : c);
}

// Replaces the first "%s" of a library text with an argument.
std::u16string Format(const char16_t* text, const std::u16string& argument)
{
    std::u16string out = text;
    // Text without "%s" is returned unchanged.
    const std::size_t at = out.find(u"%s");
    if (at != std::u16string::npos) {
        out.replace(at, 2, argument);
    }
    return out;
}

// MS-DOS date and time (local time) as a file-system time.
fs::file_time_type DosTimeToFileTime(std::uint32_t dosTime)
{
    std::tm tm{};
    // tm_year counts from 1900 and DOS years from 1980, hence +80; DOS months start at 1 and
    // seconds are stored halved.
    tm.tm_year = static_cast<int>((dosTime >> 25) & 0x7F) + 80;
    tm.tm_mon = static_cast<int>((dosTime >> 21) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>((dosTime >> 16) & 0x1F);
    tm.tm_hour = static_cast<int>((dosTime >> 11) & 0x1F);
    tm.tm_min = static_cast<int>((dosTime >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>(dosTime & 0x1F) * 2;
    // Lets mktime decide whether daylight saving applies.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // A time mktime cannot represent becomes the epoch.
    return std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(t == -1 ? 0 : t));
}

// One member of the directory with the bytes its data may occupy.
struct Member {
    CentralHeader Header;
    std::u16string Name;
    std::int64_t LocalOffset = 0; // shifted by any prefix before the archive
    std::int64_t Limit = 0; // where the next member or the directory begins
};

class Unzipper {
public:
    Unzipper(const UnzCommand& command, const std::atomic<bool>& abort) : cmd_(command), abort_(abort) {}

    int Run()
    {
        if (!archive_.Open(codepage::Utf16ToFileName(cmd_.ZipFileName))) {
            Report(CallbackKind::Error, DZ_ERR_OPEN, Format(u"Cannot open archive %s", cmd_.ZipFileName), {});
            return -DZ_ERR_OPEN;
        }
        // ReadDirectory returns positive codes, and Run returns them negated.
        if (const int code = ReadDirectory(); code != DZ_OK) {
            return -code;
        }
        std::vector<const Member*> chosen;
        for (const Member& m : members_) {
            // Entries ending in a separator are folders and are never extracted.
            if (HasFilePart(m.Name) && Selected(m.Name)) {
                chosen.push_back(&m);
            }
        }
        // A non-zero answer to TotalStart ends the run with 0 members done.
        if (Report(CallbackKind::TotalStart, 0, {}, {}, chosen.size()) != 0) {
            return 0;
        }
        StartPrefetch(chosen);
        int count = 0;
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            if (stop_ || abort_.load()) {
                break;
            }
            if (Process(i, *chosen[i])) {
                ++count;
            }
        }
        // Joins the threads before TotalEnd, dropping whatever they decoded ahead.
        prefetcher_.reset();
        Report(CallbackKind::TotalEnd, 0, {}, {});
        // Counts members written or tested without error.
        return count;
    }

private:
    int Report(CallbackKind kind, int code, const std::u16string& text, const std::u16string& fileName,
               std::uint64_t size = 0)
    {
        // With no callback every step goes on.
        if (cmd_.CallbackProc == nullptr) {
            return 0;
        }
        CallbackRecord record{kind, code, text, fileName, size};
        const int result = cmd_.CallbackProc(cmd_.Caller, record);
        if (result != 0) {
            stop_ = true;
        }
        return result;
    }

    void Fail(int code, const char16_t* text, const std::u16string& name)
    {
        // Only these two codes are warnings; every other code is reported as an error.
        Report(code == DZ_WARN_ENCRYPTED || code == DZ_WARN_NAME ? CallbackKind::Warning : CallbackKind::Error, code,
               Format(text, name), name);
    }

    int ReadDirectory()
    {
        const std::int64_t size = archive_.Size();
        // The end record plus the longest comment it can carry; a shorter file is read whole.
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(size, kEndSearchSize));
        std::vector<std::uint8_t> tail(n);
        const std::int64_t tailStart = size - static_cast<std::int64_t>(n);
        std::optional<std::size_t> at;
        // A file under 22 bytes cannot hold an end record.
        if (n >= kEndRecordSize && archive_.ReadExactAt(tailStart, tail.data(), n)) {
            // Searches from the last place a record can start, so the record nearest the end wins.
            at = FindEndRecord(tail.data(), n, n - kEndRecordSize);
        }
        if (!at) {
            Report(CallbackKind::Error, DZ_ERR_INVALID, Format(u"Not a valid zip archive: %s", cmd_.ZipFileName), {});
            return DZ_ERR_INVALID;
        }
        const EndRecord end = ParseEndRecord(tail.data() + *at);
        const std::int64_t endPosition = tailStart + static_cast<std::int64_t>(*at);
        // The directory ends where the end record starts; its start comes from CentralSize, not
        // CentralOffset.
        const std::int64_t centralStart = endPosition - end.CentralSize;
        if (centralStart < 0 || end.CentralDisk != end.ThisDisk || !archive_.Seek(centralStart)) {
            return DirectoryDamaged();
        }
        // A prefix before the archive (or a cut-off start) shifts every offset.
        const std::int64_t shift = centralStart - static_cast<std::int64_t>(end.CentralOffset);
        // Caps the reservation by what CentralSize can hold: 460 bytes allows at most 11 headers,
        // however large TotalEntries claims to be.
        members_.reserve(std::min<std::size_t>(end.TotalEntries, end.CentralSize / kCentralHeaderSize + 1));
        for (unsigned i = 0; i < end.TotalEntries; ++i) {
            Member m;
            if (ReadCentralHeader(archive_, m.Header) != CentralRead::Ok) {
                return DirectoryDamaged();
            }
            m.Name = DecodeText(m.Header.Name, m.Header);
            m.LocalOffset = static_cast<std::int64_t>(m.Header.LocalHeaderOffset) + shift;
            if (m.Header.StartDisk != end.ThisDisk) {
                // -1 marks a member on another disk; DataStart rejects it, so it is reported as
                // damaged data.
                m.LocalOffset = -1;
            }
            members_.push_back(std::move(m));
        }
        // Member data may reach only up to the next member or the directory:
        // what a header claims beyond that is not in the archive.
        std::vector<std::int64_t> starts;
        starts.reserve(members_.size() + 1);
        for (const Member& m : members_) {
            starts.push_back(m.LocalOffset);
        }
        // The directory start closes the last member's range.
        starts.push_back(centralStart);
        std::sort(starts.begin(), starts.end());
        for (Member& m : members_) {
            // upper_bound finds the first start strictly greater, and centralStart is always one,
            // so the dereference stays in range. A member at or past the directory gets a limit
            // equal to its own offset, so any data at all fails the bound check.
            m.Limit = m.LocalOffset < centralStart ? *std::upper_bound(starts.begin(), starts.end(), m.LocalOffset)
                                                   : m.LocalOffset;
        }
        return DZ_OK;
    }

    int DirectoryDamaged()
    {
        Report(CallbackKind::Error, DZ_ERR_DIRECTORY, Format(u"Damaged central directory in %s", cmd_.ZipFileName), {});
        return DZ_ERR_DIRECTORY;
    }

    bool Selected(const std::u16string& name) const
    {
        if (cmd_.FSpecArgs.empty()) {
            return true;
        }
        // Cuts the name back to what follows its last separator.
        std::size_t slash = name.size();
        while (slash > 0 && !IsSeparator(name[slash - 1])) {
            --slash;
        }
        const std::u16string fileName = name.substr(slash);
        return std::any_of(cmd_.FSpecArgs.begin(), cmd_.FSpecArgs.end(), [&](const std::u16string& spec) {
            // A spec with a separator is matched against the whole name only; a plain one is
            // matched against the file name too, so "a?.txt" matches "docs/ab.txt".
            const bool hasFolder = std::any_of(spec.begin(), spec.end(), IsSeparator);
            return MatchesSpec(spec, name) || (!hasFolder && MatchesSpec(spec, fileName));
        });
    }

    // Whether an existing target is to be replaced, by the command's options.
    bool Replaces(const fs::path& target, const Member& m)
    {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(target, ec);
        // symlink_status counts a link as existing without following it.
        const bool exists = !ec && fs::exists(status);
        if (!exists) {
            // A missing target is written unless only freshening was asked for.
            return !cmd_.Freshen || cmd_.Update;
        }
        if (cmd_.Freshen || cmd_.Update) {
            const fs::file_time_type current = fs::last_write_time(target, ec);
            // Freshen and update replace only with a newer archive time; an unreadable time keeps
            // the file.
            return !ec && current < DosTimeToFileTime(m.Header.DateTime);
        }
        if (!cmd_.OverWrite) {
            if (cmd_.Verbose) {
                Report(CallbackKind::Message, DZ_MSG_EXISTS, Format(u"%s exists, not overwritten", m.Name), m.Name);
            }
            return false;
        }
        return true;
    }

    // Members whose data can be decoded ahead: those Process will decode
    // unless the target's state or a callback decides otherwise.
    void StartPrefetch(const std::vector<const Member*>& chosen)
    {
        // Indexed like chosen, so Process's index finds the same member in the prefetcher.
        std::vector<std::optional<Prefetcher::Job>> jobs(chosen.size());
        std::size_t count = 0;
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            const Member& m = *chosen[i];
            const CentralHeader& h = m.Header;
            // The same rejections Process makes, plus the size cap, so threads decode only members
            // Process would decode and each result fits in kMaxBytes.
            if (h.Encrypted() || (h.Method != 0 && h.Method != Z_DEFLATED) ||
                h.UncompressedSize > Prefetcher::kMaxBytes || SafeMemberName(m.Name, cmd_.DirNames).empty()) {
                continue;
            }
            const std::int64_t dataStart = DataStart(m);
            if (dataStart >= 0 && dataStart + static_cast<std::int64_t>(h.CompressedSize) <= m.Limit) {
                jobs[i] = Prefetcher::Job{dataStart, &h};
                ++count;
            }
        }
        // Threads follow the number of usable jobs; with none, Decode always uses its own decoder.
        if (const unsigned threads = Prefetcher::Threads(count); threads > 0) {
            prefetcher_ = std::make_unique<Prefetcher>(archive_, std::move(jobs), abort_, threads);
        }
    }

    bool Process(std::size_t index, const Member& m)
    {
        const CentralHeader& h = m.Header;
        if (h.Encrypted()) {
            Fail(DZ_WARN_ENCRYPTED, u"Encrypted member %s skipped", m.Name);
            return false;
        }
        if (h.Method != 0 && h.Method != Z_DEFLATED) {
            Fail(DZ_ERR_METHOD, u"Unsupported compression method in %s", m.Name);
            return false;
        }
        const std::u16string safeName = SafeMemberName(m.Name, cmd_.DirNames);
        if (safeName.empty()) {
            Fail(DZ_WARN_NAME, u"Member name %s names no file; skipped", m.Name);
            return false;
        }
        const std::int64_t dataStart = DataStart(m);
        // With LocalOffset 0 and a 10-byte name, the data starts at 40; if the next member starts
        // at 1000, CompressedSize may be at most 960.
        if (dataStart < 0 || dataStart + static_cast<std::int64_t>(h.CompressedSize) > m.Limit) {
            Fail(DZ_ERR_DATA, u"Damaged data in %s", m.Name);
            return false;
        }
        fs::path target;
        // Testing has no target, so no replacement check and no file.
        if (!cmd_.Test) {
            target = fs::path(codepage::Utf16ToFileName(cmd_.BaseDir.empty() ? u"." : cmd_.BaseDir)) /
                     codepage::Utf16ToFileName(safeName);
            // A kept target gets no ItemStart and does not count; its prefetched bytes are dropped
            // at the next Take.
            if (!Replaces(target, m)) {
                return false;
            }
        }
        // A non-zero answer skips the member and, through stop_, ends the run.
        if (Report(CallbackKind::ItemStart, 0, {}, m.Name, h.UncompressedSize) != 0) {
            return false;
        }
        const bool ok = cmd_.Test ? Decode(index, m, dataStart, nullptr) : Write(index, m, dataStart, target);
        // Reported whether or not the member succeeded.
        Report(CallbackKind::ItemEnd, 0, {}, m.Name);
        return ok;
    }

    // The member's data position from its local header, or -1.
    std::int64_t DataStart(const Member& m)
    {
        std::uint8_t b[kLocalHeaderSize];
        if (m.LocalOffset < 0 || !archive_.ReadExactAt(m.LocalOffset, b, sizeof b) || Le32(b) != kLocalSignature) {
            return -1;
        }
        // Uses the local header's name and extra lengths, at offsets 26 and 28, which may differ
        // from the central header's.
        return m.LocalOffset + static_cast<std::int64_t>(kLocalHeaderSize) + Le16(b + 26) + Le16(b + 28);
    }

    // Writes to a fresh file beside the target and renames it over the
    // target once the data checks out, so a failure leaves nothing partial.
    bool Write(std::size_t index, const Member& m, std::int64_t dataStart, const fs::path& target)
    {
        std::error_code ec;
        if (cmd_.DirNames) {
            fs::create_directories(target.parent_path(), ec);
        }
        // The process id and a serial shared by every run in the process make the name unique; "x"
        // makes fopen fail rather than open a file that already exists.
        static std::atomic<unsigned> serial{0};
        const fs::path temporary = target.parent_path() / (".dz" + std::to_string(::getpid()) + "_" +
                                                           std::to_string(serial.fetch_add(1)) + ".tmp");
        std::FILE* out = std::fopen(temporary.c_str(), "wbx");
        if (out == nullptr) {
            Fail(DZ_ERR_WRITE, u"Cannot write %s", m.Name);
            return false;
        }
        bool ok = Decode(index, m, dataStart, out);
        // Buffered write errors can first show at fclose, so its result counts.
        ok = (std::fclose(out) == 0) && ok;
        if (ok) {
            // The time is set before the rename; a failure to set it is ignored.
            fs::last_write_time(temporary, DosTimeToFileTime(m.Header.DateTime), ec);
            // Renaming over an existing file makes ext4 start writing the new
            // one back at once (a several-fold slowdown for many members);
            // removing the old one first does not.
            if (!fs::is_directory(fs::symlink_status(target, ec))) {
                fs::remove(target, ec);
            }
            fs::rename(temporary, target, ec);
            if (ec) {
                Fail(DZ_ERR_WRITE, u"Cannot write %s", m.Name);
                ok = false;
            }
        }
        // Any failure, whether in decoding, closing or renaming, removes the temporary.
        if (!ok) {
            fs::remove(temporary, ec);
        }
        return ok;
    }

    // Decodes the member's data, checking size and CRC; writes to out unless
    // it is null. Reports its own failure. Bytes decoded ahead are written as
    // the decoding would have written them, up to where it failed.
    bool Decode(std::size_t index, const Member& m, std::int64_t dataStart, std::FILE* out)
    {
        // With no file, as in a test, every write succeeds.
        const auto write = [out](const std::uint8_t* data, std::size_t size) {
            return out == nullptr || std::fwrite(data, 1, size, out) == size;
        };
        std::optional<Prefetcher::Result> ahead;
        // After an abort Take is skipped, and the own decoder returns Aborted at once.
        if (prefetcher_ && !abort_.load()) {
            ahead = prefetcher_->Take(index);
        }
        DecodeStatus status = DecodeStatus::Ok;
        // No prefetched bytes: there was no job, Take claimed the index itself, or the thread ran
        // out of memory.
        if (!ahead) {
            status = decoder_.Decode(archive_, dataStart, m.Header, abort_, write);
        } else if (ahead->Status == DecodeStatus::Aborted) {
            status = DecodeStatus::Aborted;
        } else {
            status = ahead->Bytes.empty() || write(ahead->Bytes.data(), ahead->Bytes.size())
                         ? ahead->Status
                         : DecodeStatus::WriteFailed;
        }
        switch (status) {
        case DecodeStatus::Ok: return true;
        case DecodeStatus::Damaged: Fail(DZ_ERR_DATA, u"Damaged data in %s", m.Name); break;
        case DecodeStatus::BadCrc: Fail(DZ_ERR_CRC, u"CRC error in %s", m.Name); break;
        case DecodeStatus::WriteFailed: Fail(DZ_ERR_WRITE, u"Cannot write %s", m.Name); break;
        // An abort is not reported as a failure of the member.
        case DecodeStatus::Aborted: break;
        }
        return false;
    }

    const UnzCommand& cmd_;
    const std::atomic<bool>& abort_;
    ArchiveFile archive_;
    std::vector<Member> members_;
    MemberDecoder decoder_;
    bool stop_ = false;
    // Last, so it stops before what its threads read goes.
    std::unique_ptr<Prefetcher> prefetcher_;
};

} // namespace

// Each call builds its own Unzipper, so no state carries from one command to the next.
int RunUnzip(const UnzCommand& command, const std::atomic<bool>& abort) { return Unzipper(command, abort).Run(); }

// Strips a drive letter, rejects names with NUL, splits on both separators and requires a real
// last part. With dirNames, empty, "." and ".." parts are dropped rather than resolved and the
// rest are joined with '/': "C:\\x\\..\\y/z.txt" gives "x/y/z.txt".
std::u16string SafeMemberName(const std::u16string& name, bool dirNames)
{
    std::u16string rest = name;
    if (rest.size() >= 2 && rest[1] == u':' &&
        ((rest[0] >= u'A' && rest[0] <= u'Z') || (rest[0] >= u'a' && rest[0] <= u'z'))) {
        rest.erase(0, 2);
    }
    if (rest.find(u'\0') != std::u16string::npos) {
        return {};
    }
    std::vector<std::u16string> parts;
    std::size_t begin = 0;
    // Going up to size adds the last part, so parts is never empty and back() is valid.
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || IsSeparator(rest[i])) {
            parts.push_back(rest.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    const std::u16string& file = parts.back();
    // A name ending in a separator has an empty last part and is rejected.
    if (file.empty() || file == u"." || file == u"..") {
        return {};
    }
    if (!dirNames) {
        return file;
    }
    std::u16string out;
    for (const std::u16string& part : parts) {
        if (!part.empty() && part != u"." && part != u"..") {
            out += (out.empty() ? u"" : u"/") + part;
        }
    }
    return out;
}

// Matches with backtracking: '*' takes any run, separators included, '?' takes one character, and
// other characters compare after FoldCase. On a mismatch the last star takes one more character
// and matching resumes after it. "*b" against "abab" fails at 'a', matches "b", runs out of spec
// at index 2, backs up to resume at 2, then matches the final "b".
bool MatchesSpec(const std::u16string& spec, const std::u16string& name)
{
    std::size_t s = 0, n = 0;
    std::size_t starAt = std::u16string::npos, resumeAt = 0;
    while (n < name.size()) {
        if (s < spec.size() && spec[s] == u'*') {
            starAt = s++;
            resumeAt = n;
        } else if (s < spec.size() && (spec[s] == u'?' || FoldCase(spec[s]) == FoldCase(name[n]))) {
            ++s, ++n;
        } else if (starAt != std::u16string::npos) {
            s = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // Trailing stars match nothing, so "abc*" matches "abc".
    while (s < spec.size() && spec[s] == u'*') {
        ++s;
    }
    return s == spec.size();
}

} // namespace kolvarin::ziplib
