/*
 * Holds what every protocol shares: the common request settings, the reading of transport-level
 * results into outcomes, and the scrubbing of secrets and control characters from messages before
 * they are shown or logged.
 */
#include "scrobble/kscrobbleprotocol.h"

namespace kolvarin {

namespace {
constexpr size_t kMaxMessage = 300;
constexpr size_t kShortestSecret = 6;
} // namespace

http::HttpRequest ScrobbleRequest(std::string url, std::string contentType, std::string body)
{
    http::HttpRequest request;
    request.url = std::move(url);
    request.connectTimeoutMs = 15000;
    request.totalTimeoutMs = 60000;
    request.maxBytes = 1 << 20;
    request.accept = "application/json";
    request.contentType = std::move(contentType);
    request.postBody = std::move(body);
    return request;
}

TKScrobbleAnswer TransferAnswer(const http::HttpResult& result)
{
    using http::HttpStatus;
    switch (result.status) {
    case HttpStatus::Ok:
    // An HTTP error still came back with a status, so it is Accepted here and the protocol's
    // Answer judges its code.
    case HttpStatus::HttpError: return {TKScrobbleOutcome::Accepted, {}};
    case HttpStatus::Cancelled: return {TKScrobbleOutcome::Cancelled, {}};
    case HttpStatus::BadUrl:
        return {TKScrobbleOutcome::Refused, "the server's address is not an http or https address"};
    case HttpStatus::ConnectFailed:
    case HttpStatus::Timeout:
    case HttpStatus::TooLarge:
    case HttpStatus::Failed: break;
    }
    // Connection failures, time-outs, oversized answers and other failures are retried, with the
    // transport's own error text.
    return {TKScrobbleOutcome::Retry, result.error};
}

std::string ScrubbedMessage(std::string message, const std::vector<std::string>& secrets)
{
    for (const std::string& secret : secrets) {
        // One of a few characters would hit ordinary words, and hides little.
        if (secret.size() < kShortestSecret)
            continue;
        // Stepping past the three stars just written keeps the search from finding the replacement
        // again.
        for (size_t at = 0; (at = message.find(secret, at)) != std::string::npos; at += 3)
            message.replace(at, secret.size(), "***");
    }
    // Control characters would break the log's lines.
    for (char& c : message)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return CutUtf8(message, kMaxMessage);
}

} // namespace kolvarin
