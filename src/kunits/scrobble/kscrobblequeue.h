#pragma once

// The plays the services have not taken yet, oldest first, kept in a JSON
// file in the user folder. Every change is written at once through a
// temporary file renamed over the old one, so a crash leaves the queue as it
// was before or after the change. A play leaves the queue once every service
// it is for has taken it (or refused it for good), and the queue holds at
// most kCapacity plays: a new one beyond that drops the oldest. Main thread
// only.

#include <deque>
#include <span>
#include <string>
#include <vector>

#include "scrobble/kscrobbletypes.h"

namespace kolvarin {

class TKScrobbleQueue {
public:
    static constexpr size_t kCapacity = 5000;
    // The largest queue file read: kCapacity plays of the longest texts.
    static constexpr size_t kMaxFileBytes = size_t(32) << 20;

    explicit TKScrobbleQueue(std::string fileName);

    // Reads the file over the queue. A missing file is an empty queue; one
    // that is too large or does not parse is renamed to <name>.damaged and
    // the queue starts empty; plays whose fields are missing or out of range
    // are skipped, and beyond kCapacity only the newest are kept. Returns
    // what the log should say ("" when the file was read whole).
    std::string Load();

    // Appends a play for the services (ScrobbleServiceBit), with its texts
    // cut to kMaxScrobbleText, and writes the file.
    void Add(const TKScrobbleTrack& track, int64_t listenedAt, uint8_t services);
    // The oldest plays, up to limit, still for the service.
    std::vector<TKScrobblePlay> Pending(TKScrobbleService service, size_t limit) const;
    size_t Count(TKScrobbleService service) const;
    // The service is done with these plays; writes the file.
    void Done(TKScrobbleService service, std::span<const uint64_t> ids);
    // No play goes to the service any more (it was switched off).
    void Forget(TKScrobbleService service);

    const std::deque<TKScrobblePlay>& Plays() const { return plays_; }
    const std::string& FileName() const { return fileName_; }
    // The plays dropped for want of room since the start.
    size_t Overflowed() const { return overflowed_; }

private:
    void RemoveFinished();
    // Writes the file; a failure is logged and the queue goes on in memory.
    void Save();

    std::string fileName_;
    std::deque<TKScrobblePlay> plays_;
    uint64_t nextId_ = 1;
    size_t overflowed_ = 0;
};

} // namespace kolvarin
