// What the scrobbler sends to each service and how it reads the answers.
#include <map>
#include <string>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "scrobble/klastfmprotocol.h"
#include "scrobble/klistenbrainz.h"

namespace {

using namespace kolvarin;

// Checks the two scrobble protocols without a network. TKListenBrainz and TKLastFmProtocol build
// http::HttpRequest values, and the helpers below parse their bodies back into JSON or a decoded
// form map. Each protocol's Answer turns an http::HttpResult into an outcome and a message. For
// the Last.fm protocol, the tests recompute the MD5 signature over the sorted parameter names and
// values plus the secret. Further tests cover ScrubbedMessage, CutUtf8 and the session-key
// helpers. kTrack is fully tagged with non-ASCII text.
const TKScrobbleTrack kTrack{"Кино", "Песня о ветре", "Звезда", 7, 245678};
// An empty album and track number 0 are missing tags, which the requests leave out. The '&', '='
// and '?' would split a form body unless they are percent-encoded.
const TKScrobbleTrack kBare{"A & B", "x=y?", "", 0, 31000};

// A body that is not a JSON object gives an empty object, so a later field check fails instead of
// crashing. postBody is dereferenced, so the request must carry a body.
QJsonObject jsonOf(const http::HttpRequest& request)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(*request.postBody)).object();
}

// FullyDecoded turns %26 and %20 back into '&' and ' ', so values compare with the raw tag text.
// std::map keeps the names in byte order, which the signature rebuild below relies on.
std::map<std::string, std::string> formOf(const http::HttpRequest& request)
{
    std::map<std::string, std::string> form;
    const QUrlQuery query(QString::fromStdString(*request.postBody));
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        form[name.toStdString()] = value.toStdString();
    return form;
}

// Lowercase hex of the MD5 digest, which is the form api_sig takes: 32 characters.
std::string md5(const std::string& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}

// error is set on every result, even Ok ones. Only the ConnectFailed and Timeout cases expect that
// text in their message.
http::HttpResult answer(http::HttpStatus status, long code, std::string body = {})
{
    http::HttpResult result;
    result.status = status;
    result.httpCode = code;
    result.body = std::move(body);
    result.error = "transfer failed";
    return result;
}

TEST(ListenBrainzRequests, NowPlayingAndPlaysAsTheServerTakesThem)
{
    // The base URL ends in '/', yet the expected URL has a single slash before "1/", so the path
    // is joined without doubling it.
    const TKListenBrainz protocol("token-123", "https://lb.example/");
    const http::HttpRequest now = protocol.NowPlaying(kTrack);
    EXPECT_EQ(now.url, "https://lb.example/1/submit-listens");
    EXPECT_EQ(now.contentType, "application/json");
    ASSERT_EQ(now.headers.size(), 1u);
    // The token travels only in this one header, never in the body.
    EXPECT_EQ(now.headers[0], "Authorization: Token token-123");
    const QJsonObject nowJson = jsonOf(now);
    EXPECT_EQ(nowJson.value("listen_type").toString(), "playing_now");
    const QJsonObject listen = nowJson.value("payload").toArray().at(0).toObject();
    EXPECT_FALSE(listen.contains("listened_at"));
    const QJsonObject metadata = listen.value("track_metadata").toObject();
    EXPECT_EQ(metadata.value("artist_name").toString(), QString::fromUtf8("Кино"));
    EXPECT_EQ(metadata.value("track_name").toString(), QString::fromUtf8("Песня о ветре"));
    EXPECT_EQ(metadata.value("release_name").toString(), QString::fromUtf8("Звезда"));
    const QJsonObject info = metadata.value("additional_info").toObject();
    EXPECT_EQ(info.value("tracknumber").toInt(), 7);
    // toInteger keeps the millisecond duration exact, 245678 here.
    EXPECT_EQ(info.value("duration_ms").toInteger(), 245678);
    EXPECT_EQ(info.value("media_player").toString(), "Kolvarin");

    // One play is a "single", more an "import"; what a tag lacks is left out.
    const TKScrobblePlay one{1, kTrack, 1700000000, 1};
    const TKScrobblePlay two{2, kBare, 1700000300, 1};
    // std::span(&one, 1) passes a single play without a container. The number of plays, not their
    // content, picks "single" over "import".
    const QJsonObject single = jsonOf(protocol.Scrobble(std::span(&one, 1)));
    EXPECT_EQ(single.value("listen_type").toString(), "single");
    EXPECT_EQ(single.value("payload").toArray().at(0).toObject().value("listened_at").toInteger(), 1700000000);
    const TKScrobblePlay both[] = {one, two};
    const QJsonObject batch = jsonOf(protocol.Scrobble(both));
    EXPECT_EQ(batch.value("listen_type").toString(), "import");
    const QJsonArray payload = batch.value("payload").toArray();
    ASSERT_EQ(payload.size(), 2);
    const QJsonObject second = payload.at(1).toObject();
    EXPECT_EQ(second.value("listened_at").toInteger(), 1700000300);
    // JSON carries '&' as it is; only the form body further down needs escaping.
    EXPECT_EQ(second.value("track_metadata").toObject().value("artist_name").toString(), "A & B");
    EXPECT_FALSE(second.value("track_metadata").toObject().contains("release_name"));
    EXPECT_FALSE(second.value("track_metadata").toObject().value("additional_info").toObject().contains("tracknumber"));
}

TEST(LastFmRequests, EachCallIsSignedOverItsSortedParameters)
{
    // Arguments are the endpoint, API key, shared secret and session key. Requests go to the
    // endpoint exactly as given, with no method path added.
    const TKLastFmProtocol protocol("https://fm.example/2.0/", "KEY", "SECRET", "SESSION");
    const http::HttpRequest now = protocol.NowPlaying(kTrack);
    EXPECT_EQ(now.url, "https://fm.example/2.0/");
    EXPECT_EQ(now.contentType, "application/x-www-form-urlencoded");
    EXPECT_TRUE(now.headers.empty());
    const auto nowForm = formOf(now);
    EXPECT_EQ(nowForm.at("method"), "track.updateNowPlaying");
    EXPECT_EQ(nowForm.at("format"), "json");
    // 245678 ms becomes 245 s: the fraction is cut off, not rounded to 246.
    EXPECT_EQ(nowForm.at("duration"), "245");
    EXPECT_EQ(nowForm.at("trackNumber"), "7");
    // The signed text is every parameter except api_sig and format, as name then value, in name
    // order, followed by the secret. For example, "album" comes before "api_key" because 'l' sorts
    // before 'p'.
    EXPECT_EQ(nowForm.at("api_sig"),
              md5("albumЗвездаapi_keyKEYartistКиноduration245methodtrack.updateNowPlayingskSESSION"
                  "trackПесня о ветреtrackNumber7SECRET"));

    // A batch numbers its plays; "[10]" sorts before "[1]" as the service sorts.
    std::vector<TKScrobblePlay> plays;
    // Eleven plays so that index 10 exists. Only play 1 has full tags; every other play is the
    // bare track with no album.
    for (int i = 0; i < 11; ++i)
        plays.push_back({uint64_t(i + 1), i == 1 ? kTrack : kBare, 1700000000 + i, 2});
    const http::HttpRequest batch = protocol.Scrobble(plays);
    const auto form = formOf(batch);
    EXPECT_EQ(form.at("method"), "track.scrobble");
    EXPECT_EQ(form.at("artist[0]"), "A & B");
    EXPECT_EQ(form.at("track[0]"), "x=y?");
    // Play 0 has no album, so no album[0] field is sent at all rather than an empty one.
    EXPECT_EQ(form.count("album[0]"), 0u);
    EXPECT_EQ(form.at("album[1]"), "Звезда");
    EXPECT_EQ(form.at("timestamp[10]"), "1700000010");
    // Rebuilds the signature input from the decoded form. Byte order puts "artist[10]" before
    // "artist[1]", because '0' sorts before ']'.
    std::string signed_;
    for (const auto& [name, value] : form)
        if (name != "api_sig" && name != "format")
            signed_ += name + value;
    // album[1] is the only album field, so it comes first; "artist[10]" then falls between
    // "artist[0]" and "artist[1]".
    EXPECT_EQ(signed_.rfind("album[1]Звездаapi_keyKEYartist[0]A & Bartist[10]A & Bartist[1]Кино", 0), 0u);
    // This matches only if the protocol signs the decoded values, so "A & B" is signed as written,
    // not in its %26 form.
    EXPECT_EQ(form.at("api_sig"), md5(signed_ + "SECRET"));
    // Percent-encoded: the "&" and "=" of a title do not split the form.
    EXPECT_NE(batch.postBody->find("artist%5B0%5D=A%20%26%20B"), std::string::npos);
}

TEST(ScrobbleAnswers, WhatEachAnswerMeans)
{
    using http::HttpStatus;
    using O = TKScrobbleOutcome;
    const TKListenBrainz lb("tok", "https://lb.example");
    const TKLastFmProtocol fm("https://fm.example/2.0/", "k", "s", "sk");
    // Each case pairs a protocol with a canned result, the expected outcome and a piece of text
    // the message must contain. An empty Says matches any message, since find("") returns 0.
    const struct {
        const TKScrobbleProtocol* Protocol;
        http::HttpResult Result;
        // Besides Accepted and Cancelled, the cases show three outcomes. Retry covers a busy or
        // unreachable server (503, 429, 502, connect failure, timeout, error 11). Refused covers
        // bad credentials or address (401, 403, 404, 301, bad URL, error 9). Rejected covers a
        // play the server will not take (400, error 6).
        O Outcome;
        const char* Says;
    } cases[] = {
        {&lb, answer(HttpStatus::Ok, 200, R"({"status":"ok"})"), O::Accepted, ""},
        {&lb, answer(HttpStatus::HttpError, 401, R"({"code":401,"error":"Invalid authorization token."})"), O::Refused,
         "the token was refused (HTTP 401: Invalid authorization token.)"},
        {&lb, answer(HttpStatus::HttpError, 503, "<html>busy</html>"), O::Retry, "HTTP 503"},
        {&lb, answer(HttpStatus::HttpError, 429), O::Retry, "HTTP 429"},
        {&lb, answer(HttpStatus::HttpError, 400, R"({"code":400,"error":"bad listen"})"), O::Rejected,
         "HTTP 400: bad listen"},
        {&lb, answer(HttpStatus::HttpError, 404), O::Refused, "no ListenBrainz server at this address (HTTP 404)"},
        {&lb, answer(HttpStatus::HttpError, 301), O::Refused, "the server sends the plays elsewhere"},
        {&lb, answer(HttpStatus::ConnectFailed, 0), O::Retry, "transfer failed"},
        {&lb, answer(HttpStatus::Timeout, 0), O::Retry, "transfer failed"},
        {&lb, answer(HttpStatus::BadUrl, 0), O::Refused, "not an http or https address"},
        {&lb, answer(HttpStatus::Cancelled, 0), O::Cancelled, ""},
        {&fm, answer(HttpStatus::Ok, 200, R"({"scrobbles":{"@attr":{"accepted":1,"ignored":0}}})"), O::Accepted, ""},
        // The protocol's own error code decides, whatever HTTP status comes with it.
        {&fm, answer(HttpStatus::HttpError, 403, R"({"error":9,"message":"Invalid session key"})"), O::Refused,
         "the credentials were refused (error 9: Invalid session key)"},
        {&fm, answer(HttpStatus::Ok, 200, R"({"error":11,"message":"Service Offline"})"), O::Retry,
         "error 11: Service Offline"},
        {&fm, answer(HttpStatus::HttpError, 400, R"({"error":6,"message":"Invalid parameters"})"), O::Rejected,
         "error 6: Invalid parameters"},
        {&fm, answer(HttpStatus::HttpError, 502, "Bad Gateway"), O::Retry, "HTTP 502"},
        {&fm, answer(HttpStatus::HttpError, 403, "Forbidden"), O::Refused, "the credentials were refused (HTTP 403)"},
    };
    for (const auto& c : cases) {
        // The same Answer call runs for both services through the TKScrobbleProtocol base pointer.
        const TKScrobbleAnswer a = c.Protocol->Answer(c.Result);
        EXPECT_EQ(a.Outcome, c.Outcome) << c.Says;
        // Only a substring is required, so a message may wrap the expected part in more context.
        EXPECT_NE(a.Message.find(c.Says), std::string::npos) << a.Message << " / " << c.Says;
    }
}

TEST(ScrobbleAnswers, SecretsNeverReachAMessage)
{
    const std::string said = "Invalid token tok-SECRET-1 for user (session sk-2)\r\nsecond line";
    // Only whole secrets are masked. "sk-2" stays because the secret is "sk-2-x". The one-letter
    // "t" and the empty secret mask nothing, so "token" survives. \r\n turns into two spaces,
    // keeping the message on one line.
    const std::string shown = ScrubbedMessage(said, {"tok-SECRET-1", "sk-2-x", "", "t"});
    EXPECT_EQ(shown, "Invalid token *** for user (session sk-2)  second line");
    EXPECT_EQ(ScrubbedMessage("sk-2-x again sk-2-x", {"sk-2-x"}), "*** again ***");
    // A 5000-character message is cut to 300 characters.
    EXPECT_EQ(ScrubbedMessage(std::string(5000, 'x'), {}).size(), 300u);
}

TEST(ScrobbleTexts, CutAtACharacterNeverInsideOne)
{
    // The count is in characters: two Cyrillic letters are four bytes.
    EXPECT_EQ(CutUtf8("Кино", 2), "Ки");
    EXPECT_EQ(CutUtf8("ab", 5), "ab");
    // The four-byte character counts as one, so the cut keeps all of its bytes.
    EXPECT_EQ(CutUtf8("a\xF0\x9F\x8E\xB5z", 2), "a\xF0\x9F\x8E\xB5");
    EXPECT_EQ(CutUtf8("abc", 0), "");
}

TEST(LastFmSession, TheKeyOrWhyThereIsNone)
{
    // Arguments are the endpoint, API key, secret, username and password. The password is sent and
    // signed as given, space included.
    const http::HttpRequest request = LastFmSessionRequest("https://fm.example/2.0/", "KEY", "SECRET", "ann", "pw 1");
    const auto form = formOf(request);
    EXPECT_EQ(form.at("method"), "auth.getMobileSession");
    EXPECT_EQ(form.at("username"), "ann");
    EXPECT_EQ(form.at("password"), "pw 1");
    // Same signing rule as the scrobble calls: sorted names with their values, then the secret.
    EXPECT_EQ(form.at("api_sig"), md5("api_keyKEYmethodauth.getMobileSessionpasswordpw 1usernameannSECRET"));

    using http::HttpStatus;
    EXPECT_EQ(LastFmSessionAnswer(
                  answer(HttpStatus::Ok, 200,
                         R"({"session":{"name":"ann","key":"d580d57f32848f5dcf574d1ce18d78b2","subscriber":0}})"),
                  {})
                  .Key,
              "d580d57f32848f5dcf574d1ce18d78b2");
    // The last argument lists texts to mask in the error, here the password the service echoed
    // back.
    const TKLastFmSession refused = LastFmSessionAnswer(
        answer(HttpStatus::HttpError, 403, R"({"error":4,"message":"Authentication Failed for pw 1234"})"),
        {"pw 1234"});
    EXPECT_TRUE(refused.Key.empty());
    // The service's message comes first with the password masked, followed by the error code in
    // parentheses.
    EXPECT_EQ(refused.Error, "Authentication Failed for *** (error 4)");
    // A key the settings could not hold is no key.
    for (const char* body : {R"({"session":{"key":""}})", R"({"session":{"key":"a b"}})", "not json"})
        EXPECT_FALSE(LastFmSessionAnswer(answer(HttpStatus::Ok, 200, body), {}).Error.empty()) << body;
    EXPECT_FALSE(LastFmSessionAnswer(
                     answer(HttpStatus::Ok, 200, "{\"session\":{\"key\":\"" + std::string(300, 'k') + "\"}}"), {})
                     .Error.empty());
}

} // namespace
