#pragma once

// What the scrobbler sends, and what a service made of it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kolvarin {

enum class TKScrobbleService : uint8_t { ListenBrainz, LastFm, Count };
constexpr int kScrobbleServiceCount = static_cast<int>(TKScrobbleService::Count);

constexpr uint8_t ScrobbleServiceBit(TKScrobbleService service) { return uint8_t(1u << static_cast<int>(service)); }
// "ListenBrainz", "Last.fm protocol": for the log.
const char* ScrobbleServiceName(TKScrobbleService service);

// The longest artist, title or album sent, in characters: a tag can hold
// megabytes, the services take a few kilobytes per play.
constexpr size_t kMaxScrobbleText = 512;

// A track as the services take it; the texts are UTF-8.
struct TKScrobbleTrack {
    std::string Artist;
    std::string Title;
    std::string Album; // may be empty
    int TrackNumber = 0; // 0: none
    int64_t DurationMs = 0;
};

// A play that counted, waiting in the queue.
struct TKScrobblePlay {
    uint64_t Id = 0; // the queue's number for it, rising
    TKScrobbleTrack Track;
    int64_t ListenedAt = 0; // when it started, Unix seconds
    uint8_t Services = 0; // ScrobbleServiceBit of each service it still goes to
};

// What came of a request to a service.
enum class TKScrobbleOutcome {
    Accepted, // taken
    Retry, // the network or the server failed: the same request may pass later
    Refused, // the credentials or the address are wrong: nothing passes until they change
    Rejected, // the plays themselves were refused: sending them again cannot help
    Cancelled, // given up by the program (settings changed, shutdown)
};

struct TKScrobbleAnswer {
    TKScrobbleOutcome Outcome = TKScrobbleOutcome::Retry;
    std::string Message; // English, for the status and the log; empty when accepted
};

// Cuts UTF-8 text to at most max characters, never inside a character.
std::string CutUtf8(std::string_view text, size_t max);

} // namespace kolvarin
