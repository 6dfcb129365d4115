/*
 * Handles one archive: naming it lists its directory, and Extract hands an extraction command to
 * the zip library. A TZMBusy guard marks the handler busy for the length of each operation; a name
 * set while busy is only stored in pendingName_ and is opened by RunPendingName once the guard's
 * scope has closed. During extraction the library reports through Callback, which turns its
 * records into Progress, ReportText and ShowZipMessage calls and passes Cancel back to it.
 */
#include "zip/ziphandler.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "codepage/codepage.h"
#include "zip/zmmessages.h"

namespace kolvarin {

namespace fs = std::filesystem;

void TZipHandler::SetZipFileName(const std::u16string& name)
{
    if (Busy()) {
        // Only the latest name set while busy is kept; earlier ones are overwritten.
        pendingName_ = name;
        return;
    }
    {
        TZMBusy busy(*this);
        zipFileName_ = name;
        try {
            List();
        } catch (...) {
            // A failed listing leaves no partial entries before the error is passed on.
            entries_.clear();
            throw;
        }
    }
    // Runs after the guard's scope so Busy() is false and a name set while List ran is opened now.
    RunPendingName();
}

void TZipHandler::RunPendingName()
{
    if (pendingName_ && !Busy()) {
        // Copied and reset before the call, because SetZipFileName may queue a new name; the
        // recursion handles each one in turn.
        const std::u16string name = *pendingName_;
        pendingName_.reset();
        SetZipFileName(name);
    }
}

const TZMDirEntry& TZipHandler::DirEntry(int index) const
{
    if (index < 0 || index >= Count()) {
        throw std::out_of_range("Index out of range");
    }
    return entries_[static_cast<std::size_t>(index)];
}

int TZipHandler::Extract()
{
    {
        TZMBusy busy(*this);
        // Returns kBusy rather than throwing when another operation holds the handler.
        if (!busy.Entered()) {
            return kBusy;
        }
        if (zipFileName_.empty()) {
            throw EZipHandler(TZMMessage::NoZipFile);
        }
        if (entries_.empty()) {
            List();
            // Still empty after listing, e.g. an archive of folders only, is treated as
            // unopenable.
            if (entries_.empty()) {
                throw EZipHandler(TZMMessage::CannotOpen);
            }
        }
        ziplib::UnzCommand command;
        // A base folder is prepared only for real extraction, not for a test run.
        if (!ExtrBaseDir.empty() && (ExtrOptions & ExtrTest) == 0) {
            std::error_code ec;
            // The error_code overloads never throw; any failure shows up in the is_directory check
            // below.
            const fs::path folder = fs::absolute(codepage::Utf16ToFileName(ExtrBaseDir), ec);
            if ((ExtrOptions & ExtrForceDirs) != 0) {
                fs::create_directories(folder, ec);
            }
            std::u16string shown = codepage::FileNameToUtf16(folder.string());
            if (shown.empty() || shown.back() != u'/') {
                shown += u'/';
            }
            if (!fs::is_directory(folder, ec)) {
                throw EZipHandler(TZMMessage::ExtractFolderMissing, shown);
            }
            command.BaseDir = shown;
        }
        // CheckUse loads the library on first use and may throw if it cannot.
        const ziplib::EntryPoints& library = CheckUse();
        command.Caller = this;
        command.Version = ziplib::kCommandVersion;
        command.CallbackProc = &TZipHandler::Callback;
        command.Verbose = Verbose || Trace;
        command.Test = (ExtrOptions & ExtrTest) != 0;
        command.Update = (ExtrOptions & ExtrUpdate) != 0;
        // Update wins: with both flags set, Freshen is false.
        command.Freshen = (ExtrOptions & ExtrFreshen) != 0 && !command.Update;
        command.DirNames = (ExtrOptions & ExtrDirNames) != 0;
        command.OverWrite = (ExtrOptions & ExtrOverWrite) != 0;
        command.ZipFileName = zipFileName_;
        command.FSpecArgs = FSpecArgs;
        try {
            successCnt_ = library.DZ_UnzExec(command);
        } catch (...) {
            // Any exception from the library becomes the kLibraryFault result instead of escaping.
            successCnt_ = kLibraryFault;
        }
    }
    RunPendingName();
    return successCnt_;
}

// caller is the handler stored in command.Caller; an exception from a handler is returned as the
// CallbackFailed code, otherwise 1 while Cancel is set and 0 otherwise.
int TZipHandler::Callback(void* caller, const ziplib::CallbackRecord& record)
{
    auto* self = static_cast<TZipHandler*>(caller);
    try {
        switch (record.Kind) {
        case ziplib::CallbackKind::TotalStart: self->Progress(TZMProgressKind::Start, {}, record.Size); break;
        case ziplib::CallbackKind::ItemStart:
            self->Progress(TZMProgressKind::Item, record.FileName, record.Size);
            break;
        case ziplib::CallbackKind::ItemEnd: self->Progress(TZMProgressKind::Advance, record.FileName, 1); break;
        case ziplib::CallbackKind::TotalEnd: self->Progress(TZMProgressKind::End, {}, 0); break;
        case ziplib::CallbackKind::Message: self->ReportText(record.Text); break;
        case ziplib::CallbackKind::Warning:
        case ziplib::CallbackKind::Error: self->ShowZipMessage(record.Code, record.Text); break;
        }
    } catch (...) {
        return static_cast<int>(TZMMessage::CallbackFailed);
    }
    return self->Cancel ? 1 : 0;
}

} // namespace kolvarin
