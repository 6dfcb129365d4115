#pragma once

// ListenBrainz: plays and "playing now" posted as JSON to the server's
// /1/submit-listens with the user's token.

#include "scrobble/kscrobbleprotocol.h"

namespace kolvarin {

class TKListenBrainz : public TKScrobbleProtocol {
public:
    // Url: the server ("https://api.listenbrainz.org"), with or without a
    // closing "/".
    TKListenBrainz(std::string token, std::string url);

    size_t BatchLimit() const override { return 50; }
    http::HttpRequest NowPlaying(const TKScrobbleTrack& track) const override;
    http::HttpRequest Scrobble(std::span<const TKScrobblePlay> plays) const override;
    TKScrobbleAnswer Answer(const http::HttpResult& result) const override;
    std::vector<std::string> Secrets() const override { return {token_}; }

private:
    http::HttpRequest Post(std::string body) const;

    std::string token_;
    std::string url_;
};

} // namespace kolvarin
