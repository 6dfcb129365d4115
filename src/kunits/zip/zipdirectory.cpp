// The directory side of the zip component: end record search and
// central-directory walk.

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/bytereader.h"
#include "codepage/codepage.h"
#include "zip/ziphandler.h"
#include "zip/zmmessages.h"

namespace kolvarin {

namespace {

// Files of this size or larger are refused in OpenEOC with their own message rather than being
// searched for an end record.
constexpr std::int64_t k4GB = std::int64_t{1} << 32;

// std::to_string yields only digits and a minus sign, so widening each char to char16_t keeps the
// text exact.
std::u16string Decimal(long long value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// The part number of a split set from a name like "skin.z03"; 0 for any
// other name. Digits elsewhere in a name say nothing about a set.
int DiskNumber(const std::u16string& name)
{
    const std::size_t dot = name.find_last_of(u'.');
    const std::size_t slash = name.find_last_of(u'/');
    // Gives 0 for a name with no dot, a dot inside a folder name (before the last slash), nothing
    // after the dot but one character, a letter other than z or Z there, or more than four
    // characters after it; "skin.z03" passes with dot 4 and two characters left.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash) || dot + 2 >= name.size() ||
        (name[dot + 1] != u'z' && name[dot + 1] != u'Z') || name.size() - dot - 2 > 4) {
        return 0;
    }
    int number = 0;
    // Any non-digit after the z makes the whole name count as 0; "skin.z03" builds 0, then 0*10+3
    // = 3.
    for (std::size_t i = dot + 2; i < name.size(); ++i) {
        if (name[i] < u'0' || name[i] > u'9') {
            return 0;
        }
        number = number * 10 + (name[i] - u'0');
    }
    return number;
}

} // namespace

void TZipHandler::OpenEOC(ziplib::ArchiveFile& file)
{
    // Cleared before anything can throw, so a failed open leaves no comment or span flag from an
    // earlier archive.
    comment_.clear();
    spanned_ = false;
    if (!file.Open(codepage::Utf16ToFileName(zipFileName_))) {
        ShowZipMessage(TZMMessage::CannotOpen);
        throw EZipHandler(TZMMessage::InputMissing);
    }
    std::uint8_t head[8];
    // A file shorter than 8 bytes fails ReadExact and counts as not spanned.
    spanned_ = file.ReadExact(head, sizeof head) && Le32(head) == ziplib::kSpanSignature &&
               Le32(head + 4) == ziplib::kLocalSignature;

    const std::int64_t size = file.Size();
    if (size < static_cast<std::int64_t>(ziplib::kEndRecordSize) || size >= k4GB) {
        file.Close();
        if (Trace) {
            // size >> 20 reports whole megabytes, e.g. a 5 GiB file shows 5120.
            ReportText(u"Opening EOC seek/size error " + Decimal(size >> 20) + u"Mb");
        }
        throw EZipHandler(size >= k4GB ? TZMMessage::LargerThan4GB : TZMMessage::NotZipArchive);
    }
    // Reduced below by any bytes after the comment, so List measures back from the comment's end.
    fileSize_ = size;

    // The usual case: an end record without comment closes the file. One
    // whose comment would run past the file is no end record.
    std::uint8_t record[ziplib::kEndRecordSize];
    if (file.ReadExactAt(size - ziplib::kEndRecordSize, record, sizeof record) &&
        ziplib::FindEndRecord(record, sizeof record, 0)) {
        end_ = ziplib::ParseEndRecord(record);
        return;
    }

    // The search window is the last kEndSearchSize bytes, or the whole file when it is smaller.
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(size, ziplib::kEndSearchSize));
    std::vector<std::uint8_t> buffer(n);
    if (!file.Seek(size - static_cast<std::int64_t>(n))) {
        throw EZipHandler(TZMMessage::InputSeekError);
    }
    if (!file.ReadExact(buffer.data(), n)) {
        throw EZipHandler(TZMMessage::EndRecordRead);
    }
    // The start handed over is one byte before the position the fast path already tried; a window
    // no longer than one record has no other position and counts as no record.
    const auto at = n > ziplib::kEndRecordSize ? ziplib::FindEndRecord(buffer.data(), n, n - ziplib::kEndRecordSize - 1)
                                               : std::nullopt;
    if (!at) {
        file.Close();
        // RaiseNoEndRecord always throws, so the lines below run only with a found record.
        RaiseNoEndRecord();
    }
    end_ = ziplib::ParseEndRecord(buffer.data() + *at);
    const std::size_t commentStart = *at + ziplib::kEndRecordSize;
    // The comment is the CommentLength bytes directly after the record in the buffer.
    const std::string comment(buffer.begin() + commentStart, buffer.begin() + commentStart + end_.CommentLength);
    comment_ = ziplib::DecodeText(comment, ziplib::CentralHeader{});
    // With n 1000, the record at 900, a 22-byte record and a 10-byte comment, commentStart is 922
    // and trailing is 1000 - 922 - 10 = 68.
    const std::size_t trailing = n - commentStart - end_.CommentLength;
    if (trailing > 0) {
        fileSize_ -= static_cast<std::int64_t>(trailing);
        // Fewer than 512 trailing bytes, all below 0x2F, pass silently as padding; 100 zero bytes
        // pass, 600 zero bytes warn, but opening goes on either way.
        const bool padding = trailing < 512 && std::all_of(buffer.end() - static_cast<std::ptrdiff_t>(trailing),
                                                           buffer.end(), [](std::uint8_t b) { return b < 0x2F; });
        if (!padding) {
            ShowZipMessage(TZMMessage::GarbageAtEnd);
        }
    }
}

void TZipHandler::RaiseNoEndRecord()
{
    // A non-spanned ".z03" reports the third part of a set; ".z00" counts as 0 and reports no zip
    // archive; a spanned file reports the first disk for ".z01", else the first file of a set.
    const int disk = DiskNumber(zipFileName_);
    if (!spanned_) {
        if (disk >= 1) {
            throw EZipHandler(TZMMessage::NthDiskOfSet, Decimal(disk));
        }
        throw EZipHandler(TZMMessage::NotZipArchive);
    }
    throw EZipHandler(disk == 1 ? TZMMessage::FirstDiskOfSet : TZMMessage::FirstFileOfSet);
}

void TZipHandler::List()
{
    // Cleared first so any throw below leaves an empty listing.
    entries_.clear();
    comment_.clear();
    ziplib::ArchiveFile file;
    OpenEOC(file);
    // A set split over several files keeps its directory in another part.
    if (end_.CentralDisk != end_.ThisDisk) {
        throw EZipHandler(TZMMessage::CentralHeaderRead);
    }
    // Bytes before the archive (a self-extractor stub) shift every offset.
    const std::int64_t start = fileSize_ - static_cast<std::int64_t>(ziplib::kEndRecordSize) - end_.CommentLength -
                               static_cast<std::int64_t>(end_.CentralSize);
    if (start != end_.CentralOffset) {
        ShowZipMessage(TZMMessage::StructureWarning);
    }
    // The computed start is used, not the recorded offset, so archives behind a stub still list.
    if (!file.Seek(start)) {
        throw EZipHandler(TZMMessage::SeekError);
    }
    Progress(TZMProgressKind::Start, ZipMessageText(TZMMessage::LoadingDirectory), end_.TotalEntries);
    // Capped by how many headers CentralSize can hold, so an oversized TotalEntries cannot reserve
    // more than the directory could fill.
    entries_.reserve(std::min<std::size_t>(end_.TotalEntries, end_.CentralSize / ziplib::kCentralHeaderSize + 1));
    for (unsigned i = 0; i < end_.TotalEntries; ++i) {
        TZMDirEntry entry;
        // Each way a header read can fail throws its own message; nothing read so far is kept.
        switch (ziplib::ReadCentralHeader(file, entry)) {
        case ziplib::CentralRead::Ok: break;
        case ziplib::CentralRead::ShortHeader: throw EZipHandler(TZMMessage::CentralHeaderRead);
        case ziplib::CentralRead::BadSignature: throw EZipHandler(TZMMessage::CentralSignature);
        case ziplib::CentralRead::ShortName: throw EZipHandler(TZMMessage::CentralNameRead);
        case ziplib::CentralRead::ShortExtra: throw EZipHandler(TZMMessage::SeekError);
        case ziplib::CentralRead::ShortComment: throw EZipHandler(TZMMessage::CommentRead);
        }
        // Decoding is given the entry itself, so its own header chooses how its name and comment
        // are read.
        entry.FileName = ziplib::DecodeText(entry.Name, entry);
        entry.FileComment = ziplib::DecodeText(entry.Comment, entry);
        // Folder entries are not listed.
        if (ziplib::HasFilePart(entry.FileName)) {
            entries_.push_back(std::move(entry));
        }
        // Advances for every header, listed or not, so the count matches the TotalEntries given at
        // Start.
        Progress(TZMProgressKind::Advance, {}, 1);
        if (Cancel) {
            throw EZipHandler(TZMMessage::Cancelled);
        }
    }
    Progress(TZMProgressKind::End, {}, 0);
    file.Close();
    // Fires only after a listing that completed without a throw or cancel.
    if (OnDirUpdate) {
        OnDirUpdate();
    }
}

} // namespace kolvarin
