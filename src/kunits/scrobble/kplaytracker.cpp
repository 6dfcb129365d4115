/*
 * Counts how much of each track really played and raises the now-playing and played handlers. The
 * system's events drive it: a start or late tags name the track through Name, status changes start
 * or stop the poll timer through UpdateTimer, and seeks move the last position. Poll adds forward
 * position steps to playedMs_ until the threshold, then marks the play counted so Played fires
 * once.
 */
#include "scrobble/kplaytracker.h"

#include <algorithm>

#include "core/text/kstrings.h"

namespace kolvarin {

namespace {
constexpr int64_t kShortestMs = 30000;
constexpr int64_t kLongestWaitMs = 240000;
} // namespace

std::optional<TKScrobbleTrack> ScrobbleTrackOf(const TKMedium& medium)
{
    if (medium.Stream || medium.LengthMs <= 0 || medium.Tags.Artist.empty() || medium.Tags.Title.empty())
        return std::nullopt;
    TKScrobbleTrack track;
    track.Artist = CutUtf8(Utf16ToUtf8(medium.Tags.Artist), kMaxScrobbleText);
    track.Title = CutUtf8(Utf16ToUtf8(medium.Tags.Title), kMaxScrobbleText);
    track.Album = CutUtf8(Utf16ToUtf8(medium.Tags.Album), kMaxScrobbleText);
    // Clamped to 0..9999, the range the queue accepts when it reads plays back.
    track.TrackNumber = std::clamp(medium.Tags.Track, 0, 9999);
    track.DurationMs = medium.LengthMs;
    return track;
}

int64_t ScrobbleThresholdMs(int64_t durationMs)
{
    // For 200000 ms the mark is 100000; for 600000 ms half would be 300000, so it is 240000; 30000
    // ms or less gives 0.
    return durationMs > kShortestMs ? std::min(durationMs / 2, kLongestWaitMs) : 0;
}

TKPlayTracker::TKPlayTracker(TKSystem& system, TKHandlers handlers, Clock clock, int pollMs)
    : system_(system), handlers_(std::move(handlers)), clock_(std::move(clock))
{
    poll_.setInterval(pollMs);
    // With context_ as receiver, the connection ends when the tracker is destroyed.
    QObject::connect(&poll_, &QTimer::timeout, &context_, [this] { Poll(); });
    TKPlayEvents& events = system_.Events();
    started_ = events.MediumStarted.Connect([this](const TKMedium& medium) { Started(medium); });
    tags_ = events.TagsChanged.Connect([this](const TKMedium& medium) { TagsKnown(medium); });
    status_ = system_.Properties().Status.Observe([this](TKPlayStatus status) { StatusChanged(status); });
    seeked_ = events.Seeked.Connect([this](int64_t ms) { lastPositionMs_ = ms; });
}

void TKPlayTracker::Started(const TKMedium& medium)
{
    listenedAt_ = clock_();
    playedMs_ = 0;
    counted_ = false;
    // Counting starts from where playback is now; a negative position starts at 0.
    lastPositionMs_ = std::max<int64_t>(system_.PositionMs(), 0);
    Name(medium);
}

void TKPlayTracker::TagsKnown(const TKMedium& medium)
{
    if (!track_ && !counted_ && system_.Status() != TKPlayStatus::Stopped)
        Name(medium);
}

void TKPlayTracker::Name(const TKMedium& medium)
{
    track_ = ScrobbleTrackOf(medium);
    thresholdMs_ = track_ ? ScrobbleThresholdMs(track_->DurationMs) : 0;
    UpdateTimer();
    if (track_ && handlers_.NowPlaying)
        handlers_.NowPlaying(*track_);
}

void TKPlayTracker::StatusChanged(TKPlayStatus status)
{
    if (status == TKPlayStatus::Paused)
        Poll(); // what played up to the pause
    else if (status == TKPlayStatus::Stopped)
        track_.reset(); // a stop ends the play; starting again is another play
    UpdateTimer();
}

void TKPlayTracker::UpdateTimer()
{
    if (track_ && thresholdMs_ > 0 && !counted_ && system_.Status() == TKPlayStatus::Playing) {
        if (!poll_.isActive())
            poll_.start();
    } else {
        poll_.stop();
    }
}

void TKPlayTracker::Poll()
{
    if (!track_ || counted_ || thresholdMs_ == 0)
        return;
    const int64_t position = system_.PositionMs();
    if (position < 0)
        return;
    // Only forward steps count: after a seek back to 10000, a read at 12000 adds 2000; a read
    // behind the last position adds nothing.
    if (lastPositionMs_ >= 0 && position > lastPositionMs_)
        playedMs_ += position - lastPositionMs_;
    lastPositionMs_ = position;
    if (thresholdMs_ > 0 && playedMs_ >= thresholdMs_) {
        // Marked counted before the handler runs, so the timer stops and no later read reports the
        // play again.
        counted_ = true;
        UpdateTimer();
        if (handlers_.Played)
            handlers_.Played(*track_, listenedAt_);
    }
}

} // namespace kolvarin
