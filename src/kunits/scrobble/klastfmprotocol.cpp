/*
 * Builds the signed, form-encoded requests for the now-playing update, batch scrobbles and session
 * login of a scrobbling service, and turns the HTTP results into outcomes. Every request passes
 * its parameters to LastFmSignedForm, which signs the sorted name and value pairs together with
 * the shared secret and then encodes them. Answers are classified in a fixed order: the transfer
 * result first, then an error code in the JSON body, and only then the HTTP status. The session
 * answer also checks that the returned key is plausible before handing it back.
 */
#include "scrobble/klastfmprotocol.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace kolvarin {

namespace {

std::string encoded(const std::string& text)
{
    return QUrl::toPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

std::map<std::string, std::string> trackParameters(const TKScrobbleTrack& track, const std::string& suffix)
{
    // Duration is sent in whole seconds, truncated: 215900 ms gives "215". The album and track
    // number are added only when set.
    std::map<std::string, std::string> p{
        {"artist" + suffix, track.Artist},
        {"track" + suffix, track.Title},
        {"duration" + suffix, std::to_string(track.DurationMs / 1000)},
    };
    if (!track.Album.empty())
        p["album" + suffix] = track.Album;
    if (track.TrackNumber > 0)
        p["trackNumber" + suffix] = std::to_string(track.TrackNumber);
    return p;
}

// The error of an answer: {"error": 9, "message": "..."}; code 0 when none.
struct TServiceError {
    int Code = 0;
    std::string Message;
};

TServiceError serviceError(const std::string& body)
{
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    const QJsonValue code = root.value(QStringLiteral("error"));
    // A body that is not a JSON object, or has no numeric "error" field, yields code 0, meaning no
    // error.
    if (!code.isDouble())
        return {};
    return {code.toInt(), root.value(QStringLiteral("message")).toString().toStdString()};
}

TKScrobbleOutcome outcomeOfError(int code)
{
    switch (code) {
    case 2: // invalid service
    case 3: // invalid method: not this protocol at this address
    case 4: // authentication failed
    case 9: // invalid session key
    case 10: // invalid API key
    case 13: // invalid signature
    case 14: // token not authorised
    case 15: // token expired
    case 26: // API key suspended
        return TKScrobbleOutcome::Refused;
    case 8: // operation failed
    case 11: // service offline
    case 16: // temporarily unavailable
    case 29: // rate limit exceeded
        return TKScrobbleOutcome::Retry;
    default: return TKScrobbleOutcome::Rejected;
    }
}

} // namespace

std::string LastFmSignedForm(std::map<std::string, std::string> parameters, const std::string& secret)
{
    std::string signed_;
    // std::map iterates in sorted name order, which gives the signature its fixed order of
    // name-value pairs; the secret goes at the end.
    for (const auto& [name, value] : parameters)
        signed_ += name + value;
    signed_ += secret;
    parameters["api_sig"] =
        QCryptographicHash::hash(QByteArray::fromStdString(signed_), QCryptographicHash::Md5).toHex().toStdString();
    // Added after the hash has been taken, so the format field is sent but not covered by the
    // signature.
    parameters["format"] = "json"; // not signed
    std::string body;
    // The body is also in sorted order, with each name and value percent-encoded and the pairs
    // joined with '&'.
    for (const auto& [name, value] : parameters)
        body += (body.empty() ? "" : "&") + encoded(name) + "=" + encoded(value);
    return body;
}

TKLastFmProtocol::TKLastFmProtocol(std::string url, std::string apiKey, std::string secret, std::string sessionKey)
    : url_(std::move(url)), apiKey_(std::move(apiKey)), secret_(std::move(secret)), sessionKey_(std::move(sessionKey))
{}

http::HttpRequest TKLastFmProtocol::NowPlaying(const TKScrobbleTrack& track) const
{
    std::map<std::string, std::string> p = trackParameters(track, {});
    p["method"] = "track.updateNowPlaying";
    p["api_key"] = apiKey_;
    p["sk"] = sessionKey_;
    return ScrobbleRequest(url_, "application/x-www-form-urlencoded", LastFmSignedForm(std::move(p), secret_));
}

http::HttpRequest TKLastFmProtocol::Scrobble(std::span<const TKScrobblePlay> plays) const
{
    std::map<std::string, std::string> p{{"method", "track.scrobble"}, {"api_key", apiKey_}, {"sk", sessionKey_}};
    for (size_t i = 0; i < plays.size(); ++i) {
        // The i-th play gets suffixed names such as "artist[0]" and "timestamp[0]". Because the
        // suffixes differ, merge never meets a key that is already present.
        const std::string suffix = "[" + std::to_string(i) + "]";
        p.merge(trackParameters(plays[i].Track, suffix));
        p["timestamp" + suffix] = std::to_string(plays[i].ListenedAt);
    }
    return ScrobbleRequest(url_, "application/x-www-form-urlencoded", LastFmSignedForm(std::move(p), secret_));
}

TKScrobbleAnswer TKLastFmProtocol::Answer(const http::HttpResult& result) const
{
    TKScrobbleAnswer transfer = TransferAnswer(result);
    // Transport outcomes that are not Accepted are returned as they are, before the body is
    // inspected.
    if (transfer.Outcome != TKScrobbleOutcome::Accepted)
        return transfer;
    // The service's own error code says more than the HTTP status it comes with.
    if (const TServiceError error = serviceError(result.body); error.Code != 0) {
        const std::string reason = "error " + std::to_string(error.Code) + ": " + error.Message;
        const TKScrobbleOutcome outcome = outcomeOfError(error.Code);
        return {outcome,
                outcome == TKScrobbleOutcome::Refused ? "the credentials were refused (" + reason + ")" : reason};
    }
    if (result.ok())
        return {TKScrobbleOutcome::Accepted, {}};
    const long code = result.httpCode;
    const std::string reason = "HTTP " + std::to_string(code);
    // Checked in order: 429 and 5xx are worth retrying; a remaining status below 400 that ok() did
    // not accept is taken as a redirect; 401 and 403 mean bad credentials; 404 means the wrong
    // endpoint; every other status is rejected.
    if (code == 429 || code >= 500)
        return {TKScrobbleOutcome::Retry, reason};
    if (code < 400)
        return {TKScrobbleOutcome::Refused, "the server sends the plays elsewhere (" + reason + "); check its address"};
    if (code == 401 || code == 403)
        return {TKScrobbleOutcome::Refused, "the credentials were refused (" + reason + ")"};
    if (code == 404)
        return {TKScrobbleOutcome::Refused, "no service of this protocol at this address (" + reason + ")"};
    return {TKScrobbleOutcome::Rejected, reason};
}

http::HttpRequest LastFmSessionRequest(const std::string& url, const std::string& apiKey, const std::string& secret,
                                       const std::string& user, const std::string& password)
{
    std::map<std::string, std::string> p{
        {"method", "auth.getMobileSession"}, {"api_key", apiKey}, {"username", user}, {"password", password}};
    return ScrobbleRequest(url, "application/x-www-form-urlencoded", LastFmSignedForm(std::move(p), secret));
}

TKLastFmSession LastFmSessionAnswer(const http::HttpResult& result, const std::vector<std::string>& secrets)
{
    const TKScrobbleAnswer transfer = TransferAnswer(result);
    if (transfer.Outcome != TKScrobbleOutcome::Accepted)
        return {{}, ScrubbedMessage(transfer.Message.empty() ? "cancelled" : transfer.Message, secrets)};
    if (const TServiceError error = serviceError(result.body); error.Code != 0)
        return {{}, ScrubbedMessage(error.Message + " (error " + std::to_string(error.Code) + ")", secrets)};
    if (!result.ok())
        return {{}, "HTTP " + std::to_string(result.httpCode)};
    const QJsonObject session = QJsonDocument::fromJson(QByteArray::fromStdString(result.body))
                                    .object()
                                    .value(QStringLiteral("session"))
                                    .toObject();
    const std::string key = session.value(QStringLiteral("key")).toString().toStdString();
    // The key must be 1 to 256 bytes of printable ASCII with no space; otherwise the answer counts
    // as holding no key.
    const bool printable = std::all_of(key.begin(), key.end(), [](char c) { return c > ' ' && c < 0x7F; });
    if (key.empty() || key.size() > 256 || !printable)
        return {{}, "the answer holds no session key"};
    return {key, {}};
}

} // namespace kolvarin
