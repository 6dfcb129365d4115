#pragma once

#include <condition_variable>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/threadsafety.h"

namespace kolvarin {

// Reads a whole file. False when it cannot be opened or read; Bytes is then
// empty. Files beyond MaxBytes are refused rather than loaded.
bool ReadWholeFile(const std::string& fileName, std::string& bytes, size_t maxBytes = size_t(1) << 31);

// Replaces the file with Bytes: they go to a temporary file in the same
// folder, which is flushed to disk and renamed over the old one, so a crash or
// a full disk leaves either the old file or the new one, never a truncated
// one. A file that holds Bytes already is left as it is. The new file keeps
// the old one's mode (a new file is 0600); OwnerOnly makes it 0600 whatever
// the old one's was, also when the bytes are unchanged. Throws
// std::runtime_error naming the cause; the old file is then kept and no
// temporary file is left behind.
void SaveFileAtomically(const std::string& fileName, std::string_view bytes, bool ownerOnly = false);

// While one lives, SaveFileAtomically on the thread that made it writes the
// temporary file (a failure there still throws) and leaves flushing it and
// renaming it over the old file to a thread of the deferral's own: the
// flushes of several files then share one wait for the disk, and the caller
// goes on meanwhile. The files are one unit: none replaces its old file
// before Finish (also the destructor), which waits until every one is in
// place. With a journal, the set is recorded there first, flushed and put in
// place by one rename, before any file is; a process killed after that
// leaves what CompleteDeferredSaves finishes, one killed before leaves only
// temporaries, so the files are all old or all new. A journal that cannot be
// written replaces nothing. A flush or rename that fails keeps the old file
// and goes to OnFailure, on the deferral's thread; the later of two saves of
// one file wins.
class TKDeferredSaves {
public:
    using FailureProc = std::function<void(const std::string& fileName, const std::string& message)>;
    explicit TKDeferredSaves(FailureProc onFailure, std::string journal = {});
    ~TKDeferredSaves();
    TKDeferredSaves(const TKDeferredSaves&) = delete;
    TKDeferredSaves& operator=(const TKDeferredSaves&) = delete;

    void Finish();

    // For SaveFileAtomically: a written temporary file, still open.
    struct Written {
        int fd;
        std::string temp, target;
    };
    void Add(Written file);
    // Whether a save of the target was handed to this deferral.
    bool Saves(const std::string& target);

private:
    void Run();
    // Puts the flushed files in place as one unit; none when `spoiled` says
    // why one of them failed.
    void Commit(std::vector<Written> files, std::string spoiled);

    FailureProc onFailure_;
    std::string journal_;
    // Guards the files waiting for the thread and the finish; taken alone.
    Mutex mutex_;
    std::condition_variable wake_;
    std::vector<Written> pending_ GUARDED_BY(mutex_);
    std::vector<std::string> targets_ GUARDED_BY(mutex_); // every file handed over
    bool finishing_ GUARDED_BY(mutex_) = false;
    std::thread thread_;
};

// At start-up, before any of the user's files is read and with no other
// instance saving: the journal of a deferral killed while it replaced its
// files. Each temporary it names that is still there replaces its file,
// then the journal goes. A journal that does not read as one, or names a
// file outside its own folder, is only removed (its temporaries are then
// stale ones). Returns a line for the log per file put in place.
std::vector<std::string> CompleteDeferredSaves(const std::string& journal);

// True when Name is what SaveFileAtomically calls a temporary file for a
// target named Target (both without folder): the target's name, a dot and
// six letters or digits.
bool IsSaveTemporaryName(std::string_view name, std::string_view target);

} // namespace kolvarin
