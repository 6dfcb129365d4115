/*
 * Keeps the pending plays in a deque mirrored to a JSON file. Load rebuilds the deque from the
 * file, checking each field's type and range, ordering by Id and dropping duplicates and overflow;
 * Add, Done and Forget change the deque and then call Save, which rewrites the whole file. Each
 * play carries a bit per service and is removed once all its bits are cleared, so a sender's
 * Pending and Done act only on its own bit.
 */
#include "scrobble/kscrobblequeue.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/system/kdebug.h"
#include "core/system/kfilesave.h"

namespace kolvarin {

namespace {

constexpr const char* kProc = "TKScrobbleQueue";
constexpr int kFileVersion = 1;
// Start times from 2001 to 2100, lengths up to a day: beyond them a field
// was damaged, not played.
constexpr double kFirstTime = 1e9;
constexpr double kLastTime = 4.1e9;
constexpr double kLongestMs = 86400000;

// Indexed by TKScrobbleService and written into the file: renaming a key makes plays saved under
// the old one lose that service, and a play with no known key is skipped on load.
constexpr const char* kServiceKeys[kScrobbleServiceCount] = {"ListenBrainz", "LastFmProtocol"};

QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// A whole number in [low, high] (JSON numbers are doubles: NaN and infinity
// never pass), or nothing.
std::optional<int64_t> whole(const QJsonValue& value, double low, double high)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The negated test also rejects NaN, since every comparison with it is false; floor rejects
    // fractions such as 1.5.
    if (!(d >= low && d <= high) || std::floor(d) != d)
        return std::nullopt;
    return static_cast<int64_t>(d);
}

std::optional<std::string> cutText(const QJsonValue& value, bool required)
{
    // An absent optional text is empty; a present value that is not a string fails even when
    // optional.
    if (value.isUndefined() && !required)
        return std::string();
    if (!value.isString())
        return std::nullopt;
    std::string utf8 = CutUtf8(value.toString().toStdString(), kMaxScrobbleText);
    if (required && utf8.empty())
        return std::nullopt;
    return utf8;
}

std::optional<TKScrobblePlay> playOf(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    TKScrobblePlay play;
    // Ids up to 9e15 stay below 2^53, so the double holds them exactly.
    const auto id = whole(o.value(QStringLiteral("Id")), 1, 9e15);
    const auto at = whole(o.value(QStringLiteral("ListenedAt")), kFirstTime, kLastTime);
    const auto duration = whole(o.value(QStringLiteral("DurationMs")), 0, kLongestMs);
    const auto number = whole(o.value(QStringLiteral("Track")), 0, 9999);
    const auto artist = cutText(o.value(QStringLiteral("Artist")), true);
    const auto title = cutText(o.value(QStringLiteral("Title")), true);
    const auto album = cutText(o.value(QStringLiteral("Album")), false);
    if (!id || !at || !duration || !number || !artist || !title || !album)
        return std::nullopt;
    // Unknown service names are ignored; a play left with none known is dropped below.
    for (const QJsonValue service : o.value(QStringLiteral("Services")).toArray())
        for (int i = 0; i < kScrobbleServiceCount; ++i)
            if (service.toString() == QLatin1String(kServiceKeys[i]))
                play.Services |= ScrobbleServiceBit(static_cast<TKScrobbleService>(i));
    if (play.Services == 0)
        return std::nullopt;
    play.Id = static_cast<uint64_t>(*id);
    play.ListenedAt = *at;
    play.Track = {*artist, *title, *album, static_cast<int>(*number), *duration};
    return play;
}

QJsonObject objectOf(const TKScrobblePlay& play)
{
    QJsonArray services;
    for (int i = 0; i < kScrobbleServiceCount; ++i)
        if (play.Services & ScrobbleServiceBit(static_cast<TKScrobbleService>(i)))
            services.append(QLatin1String(kServiceKeys[i]));
    QJsonObject o{
        {QStringLiteral("Id"), static_cast<qint64>(play.Id)},
        {QStringLiteral("ListenedAt"), static_cast<qint64>(play.ListenedAt)},
        {QStringLiteral("Artist"), text(play.Track.Artist)},
        {QStringLiteral("Title"), text(play.Track.Title)},
        {QStringLiteral("DurationMs"), static_cast<qint64>(play.Track.DurationMs)},
        {QStringLiteral("Track"), play.Track.TrackNumber},
        {QStringLiteral("Services"), services},
    };
    // An empty album is left out, which cutText reads back as an empty string.
    if (!play.Track.Album.empty())
        o.insert(QStringLiteral("Album"), text(play.Track.Album));
    return o;
}

} // namespace

TKScrobbleQueue::TKScrobbleQueue(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TKScrobbleQueue::Load()
{
    // Cleared first, so a missing or damaged file leaves an empty queue, not the plays held
    // before.
    plays_.clear();
    std::error_code ec;
    if (!std::filesystem::exists(fileName_, ec))
        return {};
    std::string bytes;
    const bool read = ReadWholeFile(fileName_, bytes, kMaxFileBytes);
    QJsonParseError error{};
    const QJsonDocument doc =
        read ? QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error) : QJsonDocument();
    const QJsonValue list = doc.object().value(QStringLiteral("Plays"));
    if (!read || error.error != QJsonParseError::NoError || !list.isArray()) {
        const std::string kept = fileName_ + ".damaged";
        // Any rename error lands in ec and is ignored; the message names the kept file either way.
        std::filesystem::rename(fileName_, kept, ec);
        return "The queue " + fileName_ + " could not be read (" +
               (read ? error.error != QJsonParseError::NoError ? error.errorString().toStdString() : "no list of plays"
                     : "unreadable or too large") +
               "); it was kept as " + kept + " and the queue starts empty";
    }
    const QJsonArray array = list.toArray();
    size_t skipped = 0;
    for (const QJsonValue value : array) {
        if (std::optional<TKScrobblePlay> play = playOf(value))
            plays_.push_back(std::move(*play));
        else
            ++skipped;
    }
    // Ids stay unique and rising, whatever the file held.
    std::stable_sort(plays_.begin(), plays_.end(),
                     [](const TKScrobblePlay& a, const TKScrobblePlay& b) { return a.Id < b.Id; });
    // After the stable sort, unique keeps the first in file order of several plays with one Id;
    // the rest count as skipped.
    const auto repeated = std::unique(plays_.begin(), plays_.end(),
                                      [](const TKScrobblePlay& a, const TKScrobblePlay& b) { return a.Id == b.Id; });
    skipped += static_cast<size_t>(plays_.end() - repeated);
    plays_.erase(repeated, plays_.end());
    // Beyond kCapacity the lowest Ids, the oldest, go: 5003 plays keep the newest 5000.
    const size_t beyond = plays_.size() > kCapacity ? plays_.size() - kCapacity : 0;
    plays_.erase(plays_.begin(), plays_.begin() + static_cast<std::ptrdiff_t>(beyond));
    // The next Id follows the highest kept one: Ids 3 and 7 give 8, so new plays never reuse an
    // Id.
    nextId_ = plays_.empty() ? 1 : plays_.back().Id + 1;
    std::string note;
    // Both parts join as in "The queue q.json: 2 damaged plays skipped, 1 oldest plays beyond the
    // queue's room dropped".
    if (skipped > 0)
        note += std::to_string(skipped) + " damaged plays skipped";
    if (beyond > 0)
        note += (note.empty() ? "" : ", ") + std::to_string(beyond) + " oldest plays beyond the queue's room dropped";
    return note.empty() ? note : "The queue " + fileName_ + ": " + note;
}

void TKScrobbleQueue::Add(const TKScrobbleTrack& track, int64_t listenedAt, uint8_t services)
{
    // A play for no service is not stored; Load would skip it as damaged anyway.
    if (services == 0)
        return;
    // At capacity the oldest play goes first, counted in overflowed_, so the queue never holds
    // more than kCapacity.
    if (plays_.size() >= kCapacity) {
        plays_.pop_front();
        ++overflowed_;
        Log(kProc, "The queue is full: its oldest play was dropped");
    }
    TKScrobblePlay& play = plays_.emplace_back();
    play.Id = nextId_++;
    // Texts are cut to the same limit Load enforces, so a saved play reads back intact.
    play.Track = {CutUtf8(track.Artist, kMaxScrobbleText), CutUtf8(track.Title, kMaxScrobbleText),
                  CutUtf8(track.Album, kMaxScrobbleText), track.TrackNumber, track.DurationMs};
    play.ListenedAt = listenedAt;
    play.Services = services;
    Save();
}

std::vector<TKScrobblePlay> TKScrobbleQueue::Pending(TKScrobbleService service, size_t limit) const
{
    std::vector<TKScrobblePlay> pending;
    for (const TKScrobblePlay& play : plays_) {
        // Stops at limit; a limit of 0 gives nothing.
        if (pending.size() >= limit)
            break;
        if (play.Services & ScrobbleServiceBit(service))
            pending.push_back(play);
    }
    return pending;
}

size_t TKScrobbleQueue::Count(TKScrobbleService service) const
{
    return static_cast<size_t>(std::count_if(plays_.begin(), plays_.end(), [service](const TKScrobblePlay& play) {
        return (play.Services & ScrobbleServiceBit(service)) != 0;
    }));
}

void TKScrobbleQueue::Done(TKScrobbleService service, std::span<const uint64_t> ids)
{
    // Ids not in the queue are ignored; each matched play loses only this service's bit.
    for (TKScrobblePlay& play : plays_)
        if (std::find(ids.begin(), ids.end(), play.Id) != ids.end())
            play.Services &= static_cast<uint8_t>(~ScrobbleServiceBit(service));
    RemoveFinished();
    Save();
}

void TKScrobbleQueue::Forget(TKScrobbleService service)
{
    // With nothing for the service it returns without rewriting the file.
    if (Count(service) == 0)
        return;
    for (TKScrobblePlay& play : plays_)
        play.Services &= static_cast<uint8_t>(~ScrobbleServiceBit(service));
    RemoveFinished();
    Save();
}

void TKScrobbleQueue::RemoveFinished()
{
    std::erase_if(plays_, [](const TKScrobblePlay& play) { return play.Services == 0; });
}

void TKScrobbleQueue::Save()
{
    QJsonArray list;
    for (const TKScrobblePlay& play : plays_)
        list.append(objectOf(play));
    const QJsonObject root{{QStringLiteral("Version"), kFileVersion}, {QStringLiteral("Plays"), list}};
    try {
        // Written as indented JSON with Version 1; a runtime_error from the write is logged and
        // the queue in memory stays as it is.
        SaveFileAtomically(fileName_, QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString());
    } catch (const std::runtime_error& e) {
        Log(kProc, std::string("Saving the queue failed: ") + e.what());
    }
}

} // namespace kolvarin
