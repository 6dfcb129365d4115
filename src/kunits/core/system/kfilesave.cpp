/*
 * Replaces files by writing a temporary file beside them and renaming it over the target. On a
 * thread that has a live TKDeferredSaves, SaveFileAtomically stops after writing and hands the
 * open temporary file to it. Its worker flushes each file as it arrives and, once Finish is
 * called, commits them all together after first recording the renames in a journal.
 * CompleteDeferredSaves replays a journal left by an interrupted commit, and IsSaveTemporaryName
 * recognizes the temporary names.
 */
#include "core/system/kfilesave.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/bytereader.h"
#include "core/system/kdebug.h"

namespace kolvarin {

namespace {

// Per thread: only saves made on the thread that built a TKDeferredSaves are deferred, and its own
// worker thread always saves directly.
thread_local TKDeferredSaves* g_deferral = nullptr;

std::string failureText(const std::string& what, const std::string& fileName, int error)
{
    return what + " \"" + fileName + "\": " + std::strerror(error);
}

[[noreturn]] void fail(const std::string& what, const std::string& fileName, int error)
{
    throw std::runtime_error(failureText(what, fileName, error));
}

// Closes and removes the temporary file unless it was handed over by rename.
class TempFile {
public:
    // The temporary file sits in the target's folder because rename only moves within one file
    // system; mkostemp replaces the six X's and creates the file readable and writable by its
    // owner only.
    explicit TempFile(const std::string& target) : name_(target + ".XXXXXX")
    {
        fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
        if (fd_ < 0)
            fail("Cannot create a temporary file beside", target, errno);
    }
    ~TempFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        // Also runs when fail throws, so a half-written temporary file is removed.
        if (!renamed_)
            ::unlink(name_.c_str());
    }
    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }
    void renamed() { renamed_ = true; }
    // The file, open, for someone else to finish or remove.
    TKDeferredSaves::Written handOver(const std::string& target)
    {
        // Nothing is closed or removed here: the receiver owns both the descriptor and the file.
        renamed_ = true;
        return {std::exchange(fd_, -1), name_, target};
    }

private:
    std::string name_;
    int fd_ = -1;
    bool renamed_ = false;
};

} // namespace

bool ReadWholeFile(const std::string& fileName, std::string& bytes, size_t maxBytes)
{
    bytes.clear();
    // Not blocking: a pipe would wait for a writer before the check below.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    // Fails for a non-regular file, or for one larger than maxBytes, without reading it.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= maxBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // the file shrank while being read: keep what is there
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

void SaveFileAtomically(const std::string& fileName, std::string_view bytes, bool ownerOnly)
{
    // A file that holds these bytes already stays as it is: nothing to write
    // or to wait for the disk for (unless a deferred save of it is under way).
    std::string stored;
    // maxBytes is the new size, so a longer file is rejected at once instead of being read and
    // compared.
    if (!(g_deferral && g_deferral->Saves(fileName)) && ReadWholeFile(fileName, stored, bytes.size()) &&
        stored == bytes) {
        if (ownerOnly && ::chmod(fileName.c_str(), S_IRUSR | S_IWUSR) != 0)
            fail("Cannot make private", fileName, errno);
        return;
    }
    TempFile temp(fileName);
    // Keep the mode of the file being replaced; a new file stays private (0600).
    struct stat st {};
    if (!ownerOnly && ::stat(fileName.c_str(), &st) == 0)
        ::fchmod(temp.fd(), st.st_mode & 07777);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(temp.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("Cannot write", temp.name(), n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
    if (g_deferral) {
        g_deferral->Add(temp.handOver(fileName));
        return;
    }
    // The data is flushed before the rename, so the file that takes the target's name already
    // holds its bytes on disk.
    if (::fsync(temp.fd()) != 0)
        fail("Cannot flush", temp.name(), errno);
    if (temp.close() != 0)
        fail("Cannot close", temp.name(), errno);
    if (::rename(temp.name().c_str(), fileName.c_str()) != 0)
        fail("Cannot replace", fileName, errno);
    temp.renamed();
}

TKDeferredSaves::TKDeferredSaves(FailureProc onFailure, std::string journal)
    : onFailure_(std::move(onFailure)), journal_(std::move(journal))
{
    thread_ = std::thread([this] { Run(); });
    // Set only on the constructing thread, after the worker has started.
    g_deferral = this;
}

TKDeferredSaves::~TKDeferredSaves() { Finish(); }

void TKDeferredSaves::Finish()
{
    // Later saves on this thread write directly again. A second Finish does no harm, because the
    // thread is no longer joinable.
    if (g_deferral == this)
        g_deferral = nullptr;
    {
        MutexLock lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TKDeferredSaves::Add(Written file)
{
    {
        MutexLock lock(mutex_);
        // targets_ is never cleared, so Saves stays true for a target for this object's whole
        // life, and the unchanged-content shortcut is skipped for it.
        targets_.push_back(file.target);
        pending_.push_back(std::move(file));
    }
    wake_.notify_all();
}

bool TKDeferredSaves::Saves(const std::string& target)
{
    MutexLock lock(mutex_);
    return std::find(targets_.begin(), targets_.end(), target) != targets_.end();
}

void TKDeferredSaves::Run()
{
    // Each file is flushed as it comes: the first flush's journal commit
    // takes the others along, and the disk works while the caller goes on.
    std::vector<Written> flushed;
    std::string spoiled; // the first flush that failed
    for (;;) {
        std::vector<Written> files;
        {
            MutexLock lock(mutex_);
            lock.Wait(wake_, [this]() REQUIRES(mutex_) { return finishing_ || !pending_.empty(); });
            // pending_ can only be empty here once finishing_ is set, so every pending file is
            // flushed before the loop ends.
            if (pending_.empty())
                break;
            files.swap(pending_);
        }
        for (Written& file : files) {
            // Only the first flush failure is kept; later files are still collected so that Commit
            // closes and removes them.
            if (::fsync(file.fd) != 0 && spoiled.empty())
                spoiled = failureText("Cannot flush", file.temp, errno);
            flushed.push_back(std::move(file));
        }
    }
    Commit(std::move(flushed), std::move(spoiled));
}

namespace {

constexpr std::string_view kJournalMagic = "KSJ1";
constexpr uint32_t kMaxJournalFiles = 1024;
constexpr size_t kSuffixSize = 6; // what mkostemp puts in place of "XXXXXX"

void SyncFolderOf(const std::string& fileName)
{
    // A name without "/" gives an empty folder name, which open rejects, so nothing is synced.
    const int fd = ::open(fileName.substr(0, fileName.rfind('/') + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool IsSuffix(std::string_view text)
{
    return text.size() == kSuffixSize && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

} // namespace

void TKDeferredSaves::Commit(std::vector<Written> files, std::string spoiled)
{
    // The later save of a file wins; a file that failed spoils the unit.
    std::vector<Written> last;
    for (Written& file : files) {
        if (::close(file.fd) != 0 && spoiled.empty())
            spoiled = failureText("Cannot close", file.temp, errno);
        const auto same =
            std::find_if(last.begin(), last.end(), [&](const Written& w) { return w.target == file.target; });
        // The earlier save's temporary file is removed and the later save takes its place in the
        // list, keeping the position of the first save.
        if (same == last.end()) {
            last.push_back(std::move(file));
        } else {
            ::unlink(same->temp.c_str());
            *same = std::move(file);
        }
    }
    const auto giveUp = [&](const std::string& message) {
        for (const Written& file : last) {
            ::unlink(file.temp.c_str());
            if (onFailure_)
                onFailure_(file.target, message);
        }
    };
    if (!spoiled.empty()) {
        giveUp(spoiled);
        return;
    }
    if (!journal_.empty() && !last.empty()) {
        // Layout: the magic, the file count, then for each file the target's length, the target
        // and the six-character suffix of its temporary file; e.g. target "/c/a.cfg" with
        // temporary "/c/a.cfg.Ab3x9Z" stores "Ab3x9Z".
        std::string bytes(kJournalMagic);
        ByteWriter<std::string> out(bytes);
        out.U32(static_cast<uint32_t>(last.size()));
        for (const Written& file : last) {
            out.U32(static_cast<uint32_t>(file.target.size()));
            out.Bytes(file.target);
            out.Bytes(std::string_view(file.temp).substr(file.target.size() + 1));
        }
        try {
            // Runs on the worker thread, whose own deferral pointer is null, so the journal is
            // written and renamed directly.
            SaveFileAtomically(journal_, bytes);
            SyncFolderOf(journal_);
        } catch (const std::runtime_error& e) {
            giveUp(e.what());
            return;
        }
    }
    // A failed rename is reported for that file alone; the other renames still go ahead.
    for (const Written& file : last) {
        if (::rename(file.temp.c_str(), file.target.c_str()) == 0)
            continue;
        const std::string failure = failureText("Cannot replace", file.target, errno);
        ::unlink(file.temp.c_str());
        if (onFailure_)
            onFailure_(file.target, failure);
    }
    for (const Written& file : last)
        SyncFolderOf(file.target);
    // The journal is removed once every rename has been tried, whether or not it succeeded.
    if (!journal_.empty())
        ::unlink(journal_.c_str());
}

std::vector<std::string> CompleteDeferredSaves(const std::string& journal)
{
    std::vector<std::string> lines;
    std::string bytes;
    // The largest journal the limits allow: magic, count and 1024 entries, each a length, a path
    // and a suffix; a missing or larger file gives no lines.
    if (!ReadWholeFile(journal, bytes, kJournalMagic.size() + 4 + kMaxJournalFiles * (4 + PATH_MAX + kSuffixSize)))
        return lines;
    const std::string folder = journal.substr(0, journal.rfind('/') + 1);
    ByteReader in(bytes);
    std::string_view magic;
    uint32_t count = 0;
    std::vector<std::pair<std::string, std::string>> moves; // temporary, file
    bool whole =
        in.View(kJournalMagic.size(), magic) && magic == kJournalMagic && in.U32(count) && count <= kMaxJournalFiles;
    for (uint32_t i = 0; whole && i < count; ++i) {
        uint32_t size = 0;
        std::string_view target, suffix;
        // Each target must lie in the journal's own folder, contain no "/../" or NUL, and have a
        // six-character alphanumeric suffix.
        whole = in.U32(size) && size <= PATH_MAX && in.View(size, target) && in.View(kSuffixSize, suffix) &&
                IsSuffix(suffix) && target.starts_with(folder) && target.size() > folder.size() &&
                target.find("/../") == std::string_view::npos && target.find('\0') == std::string_view::npos;
        if (whole)
            moves.emplace_back(std::string(target) + "." + std::string(suffix), std::string(target));
    }
    // Renames happen only when the whole journal parsed and nothing follows it; otherwise none is
    // done. A temporary file that is already gone makes its rename fail, and it is passed over
    // silently.
    if (whole && in.AtEnd()) {
        for (const auto& [temp, target] : moves)
            if (::rename(temp.c_str(), target.c_str()) == 0) {
                lines.push_back("Completed the save of " + Quoted(target));
                SyncFolderOf(target);
            }
    } else {
        lines.push_back("Removed the unreadable save journal " + Quoted(journal));
    }
    ::unlink(journal.c_str());
    return lines;
}

bool IsSaveTemporaryName(std::string_view name, std::string_view target)
{
    // The name must be the target, a dot and six characters; e.g. target "a.cfg" (5) matches
    // "a.cfg.Ab3x9Z", of size 5 + 7 = 12.
    if (name.size() != target.size() + 7 || !name.starts_with(target) || name[target.size()] != '.')
        return false;
    for (char c : name.substr(target.size() + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

} // namespace kolvarin
