#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kolvarin {

namespace ipc {
class TKPipeServer;
}

// The paths of the single-instance lock and socket of the user folder
// (ipc::InstanceChannelName with the session's XDG_RUNTIME_DIR).
std::string LockPath();
std::string PipePath();

// Starts the single-instance server; null (logged) when it cannot be made,
// and the program goes on without the hand-over.
std::unique_ptr<ipc::TKPipeServer> CreatePipeServer();

enum class THandOver {
    Taken,
    NotTaken, // the running instance is ending, or has no channel
    TooLong, // more than the channel carries: refused before anything is sent
};

// The second instance's hand-over of its command line (program first). One
// too long is refused with a message on standard error (and in the log).
THandOver KSendAllReadyExistsMessage2(const std::vector<std::u16string>& words);

// Main thread: from now on received command lines are handled as they come
// (those that arrived during start-up now): each is queued as parameters and
// loadParameters runs, until DisableReceivedParameters.
void EnableReceivedParameters(std::function<void()> loadParameters);

// Main thread, before the shutdown saves: the command lines received so far
// are handled, later ones are refused.
void DisableReceivedParameters();

// Main thread: handles one received command line; loadParameters moves
// what it queued into the playlist.
void KIPCServerReceiveProc(const std::string& text, const std::function<void()>& loadParameters);

} // namespace kolvarin
