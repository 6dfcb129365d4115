/*
 * Turns tracks and plays into ListenBrainz submit-listens JSON and reads the server's HTTP answer
 * into an outcome. Every request goes through Post, which adds the token header to the shared
 * settings from ScrobbleRequest; NowPlaying and Scrobble differ only in listen type and payload.
 * Answer lets TransferAnswer judge transport failures first, then sorts HTTP error codes into
 * refused, retry and rejected.
 */
#include "scrobble/klistenbrainz.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/settings/kconfig.h"

namespace kolvarin {

namespace {

// Passes the length, so the whole byte string is converted even past an embedded NUL.
QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QJsonObject trackMetadata(const TKScrobbleTrack& track)
{
    QJsonObject info{
        {QStringLiteral("media_player"), QStringLiteral("Kolvarin")},
        {QStringLiteral("submission_client"), QStringLiteral("Kolvarin")},
        {QStringLiteral("submission_client_version"), QString::fromLatin1(ConfigFileVersion)},
        {QStringLiteral("duration_ms"), static_cast<qint64>(track.DurationMs)},
    };
    // A track number of 0 or below is left out rather than sent.
    if (track.TrackNumber > 0)
        info.insert(QStringLiteral("tracknumber"), track.TrackNumber);
    QJsonObject metadata{
        {QStringLiteral("artist_name"), text(track.Artist)},
        {QStringLiteral("track_name"), text(track.Title)},
        {QStringLiteral("additional_info"), info},
    };
    if (!track.Album.empty())
        metadata.insert(QStringLiteral("release_name"), text(track.Album));
    return metadata;
}

std::string json(const QString& type, const QJsonArray& payload)
{
    const QJsonObject root{{QStringLiteral("listen_type"), type}, {QStringLiteral("payload"), payload}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

// The server's reason: {"code": 401, "error": "..."}; empty when it gave none.
std::string serverError(const std::string& body)
{
    // A body that is not a JSON object gives an empty object, so the lookup yields an empty string
    // rather than failing.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body));
    return doc.object().value(QStringLiteral("error")).toString().toStdString();
}

} // namespace

TKListenBrainz::TKListenBrainz(std::string token, std::string url) : token_(std::move(token)), url_(std::move(url))
{
    while (!url_.empty() && url_.back() == '/')
        url_.pop_back();
}

http::HttpRequest TKListenBrainz::Post(std::string body) const
{
    http::HttpRequest request = ScrobbleRequest(url_ + "/1/submit-listens", "application/json", std::move(body));
    request.headers.push_back("Authorization: Token " + token_);
    return request;
}

http::HttpRequest TKListenBrainz::NowPlaying(const TKScrobbleTrack& track) const
{
    return Post(
        json(QStringLiteral("playing_now"), {QJsonObject{{QStringLiteral("track_metadata"), trackMetadata(track)}}}));
}

http::HttpRequest TKListenBrainz::Scrobble(std::span<const TKScrobblePlay> plays) const
{
    QJsonArray payload;
    // Each play carries its start in Unix seconds as listened_at; the now-playing payload has
    // none.
    for (const TKScrobblePlay& play : plays)
        payload.append(QJsonObject{{QStringLiteral("listened_at"), static_cast<qint64>(play.ListenedAt)},
                                   {QStringLiteral("track_metadata"), trackMetadata(play.Track)}});
    // One listen is "single"; more go as an "import".
    return Post(json(plays.size() == 1 ? QStringLiteral("single") : QStringLiteral("import"), payload));
}

TKScrobbleAnswer TKListenBrainz::Answer(const http::HttpResult& result) const
{
    TKScrobbleAnswer transfer = TransferAnswer(result);
    // Transport failures keep TransferAnswer's outcome, and an ok status needs no reading; only an
    // HTTP error goes on to the code checks.
    if (transfer.Outcome != TKScrobbleOutcome::Accepted || result.ok())
        return transfer;
    const long code = result.httpCode;
    std::string reason = "HTTP " + std::to_string(code);
    if (const std::string said = serverError(result.body); !said.empty())
        reason += ": " + said;
    // The checks run in order: 401 or 403 refuses the token, 429 and 5xx retry later, a non-ok
    // code below 400 means the server points elsewhere, 404 means no server there, and any other
    // code rejects the plays. For example 400 with {"error":"bad json"} gives Rejected "HTTP 400:
    // bad json".
    if (code == 401 || code == 403)
        return {TKScrobbleOutcome::Refused, "the token was refused (" + reason + ")"};
    if (code == 429 || code >= 500)
        return {TKScrobbleOutcome::Retry, reason};
    if (code < 400)
        return {TKScrobbleOutcome::Refused, "the server sends the plays elsewhere (" + reason + "); check its address"};
    if (code == 404)
        return {TKScrobbleOutcome::Refused, "no ListenBrainz server at this address (" + reason + ")"};
    return {TKScrobbleOutcome::Rejected, reason};
}

} // namespace kolvarin
