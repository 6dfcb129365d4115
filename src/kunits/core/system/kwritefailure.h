#pragma once

#include <functional>
#include <string>

namespace kolvarin {

// A file of the user's that cannot be written (the trace log, the history):
// the program goes on without it, and says so once per file for the life of
// the process, in the log (where that still can be written, and to the
// trace viewer) and through the hook the program installs (a balloon).
// Safe from any thread and never throws; the hook runs on the failing
// thread with no lock held, so it must hand over to its own thread itself.
// Failures said before a hook was set reach the next hook set.
using TWriteFailureHook = std::function<void(const std::string& fileName, const std::string& reason)>;
void SetWriteFailureHook(TWriteFailureHook hook);
void ReportWriteFailure(const char* proc, const std::string& fileName, const std::string& reason);

} // namespace kolvarin
