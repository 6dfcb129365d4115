#include "core/system/kwritefailure.h"

#include <set>
#include <utility>
#include <vector>

#include "base/threadsafety.h"
#include "core/system/kdebug.h"

namespace kolvarin {

namespace {

// Taken alone: the log and the hook run after it is let go.
Mutex g_mutex;
std::set<std::string> g_reported GUARDED_BY(g_mutex);
TWriteFailureHook g_hook GUARDED_BY(g_mutex);
// Failures reported before there was a hook, for the hook that comes.
std::vector<std::pair<std::string, std::string>> g_waiting GUARDED_BY(g_mutex);

} // namespace

void SetWriteFailureHook(TWriteFailureHook hook)
{
    std::vector<std::pair<std::string, std::string>> waiting;
    {
        MutexLock lock(g_mutex);
        g_hook = hook;
        if (hook)
            waiting.swap(g_waiting);
    }
    for (const auto& [fileName, reason] : waiting)
        hook(fileName, reason);
}

void ReportWriteFailure(const char* proc, const std::string& fileName, const std::string& reason)
{
    TWriteFailureHook hook;
    {
        MutexLock lock(g_mutex);
        if (!g_reported.insert(fileName).second)
            return;
        hook = g_hook;
        if (!hook)
            g_waiting.emplace_back(fileName, reason);
    }
    // A log that cannot be written itself comes back here, and is then quiet.
    Log(proc, "Cannot write " + Quoted(fileName) + ": " + reason);
    if (hook)
        hook(fileName, reason);
}

} // namespace kolvarin
