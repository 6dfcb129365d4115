#pragma once

// The Last.fm 2.0 protocol, which Libre.fm and Last.fm speak: signed form
// posts (track.updateNowPlaying, track.scrobble, auth.getMobileSession) to
// the API's address. A call carries the application's API key and, for the
// user's plays, a session key; its signature is the MD5 of the parameters
// sorted by name, each name followed by its value, then the shared secret.

#include <map>
#include <string>

#include "scrobble/kscrobbleprotocol.h"

namespace kolvarin {

class TKLastFmProtocol : public TKScrobbleProtocol {
public:
    TKLastFmProtocol(std::string url, std::string apiKey, std::string secret, std::string sessionKey);

    size_t BatchLimit() const override { return 50; }
    http::HttpRequest NowPlaying(const TKScrobbleTrack& track) const override;
    http::HttpRequest Scrobble(std::span<const TKScrobblePlay> plays) const override;
    TKScrobbleAnswer Answer(const http::HttpResult& result) const override;
    std::vector<std::string> Secrets() const override { return {secret_, sessionKey_}; }

private:
    std::string url_;
    std::string apiKey_;
    std::string secret_;
    std::string sessionKey_;
};

// The body of a call: the parameters (UTF-8) with api_sig and format=json,
// form-encoded.
std::string LastFmSignedForm(std::map<std::string, std::string> parameters, const std::string& secret);

// auth.getMobileSession: the user's name and password for a session key.
http::HttpRequest LastFmSessionRequest(const std::string& url, const std::string& apiKey, const std::string& secret,
                                       const std::string& user, const std::string& password);
// Its answer: the session key (printable ASCII, at most 256 characters), or
// why there is none (Error not empty).
struct TKLastFmSession {
    std::string Key;
    std::string Error;
};
TKLastFmSession LastFmSessionAnswer(const http::HttpResult& result, const std::vector<std::string>& secrets);

} // namespace kolvarin
