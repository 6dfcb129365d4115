#pragma once

// A scrobbling service's protocol: the requests for "playing now" and for a
// batch of plays, and what an answer means. Made with the user's
// credentials; building a request touches no network.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "http/http.h"
#include "scrobble/kscrobbletypes.h"

namespace kolvarin {

class TKScrobbleProtocol {
public:
    virtual ~TKScrobbleProtocol() = default;
    // The most plays one request carries.
    virtual size_t BatchLimit() const = 0;
    virtual http::HttpRequest NowPlaying(const TKScrobbleTrack& track) const = 0;
    // Plays: 1 to BatchLimit of them.
    virtual http::HttpRequest Scrobble(std::span<const TKScrobblePlay> plays) const = 0;
    virtual TKScrobbleAnswer Answer(const http::HttpResult& result) const = 0;
    // The texts that must never reach a status or the log.
    virtual std::vector<std::string> Secrets() const = 0;
};

// The request's time-outs and answer size, the same for every service.
http::HttpRequest ScrobbleRequest(std::string url, std::string contentType, std::string body);

// The answer to a request that got no HTTP status of its own to judge by
// (no connection, a time-out, a bad address); Accepted for an answer that
// came, which the protocol then reads.
TKScrobbleAnswer TransferAnswer(const http::HttpResult& result);

// The message with every secret of six characters or more in it replaced by
// "***", cut to 300 characters (a server's error page can be long).
std::string ScrubbedMessage(std::string message, const std::vector<std::string>& secrets);

} // namespace kolvarin
