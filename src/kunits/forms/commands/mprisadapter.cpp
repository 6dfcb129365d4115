/*
 * Bridges the play system to the desktop's media-player interface in both directions. Play-system
 * events and window events only call KMprisChanged, and the hook then asks State() and
 * PositionUs() for a snapshot built from PlaySystem and Config. Client requests are turned into
 * RunCommand calls, so they go through the same argument checks as any other command. Track ids
 * come from a count of media started, and the last snapshot is reused while a new file opens, so
 * the desktop sees one change per track.
 */
#include "forms/commands/mprisadapter.h"

#include <algorithm>
#include <cmath>

#include <QUrl>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kfiletypes.h"
#include "core/system/kglobals.h"
#include "forms/commands/commands.h"
#include "keyhook/mpriscall.h"
#include "shell/names.h"
#include "skin/windowevents.h"

namespace kolvarin {

namespace {

using keyhook::KMprisChanged;

// With speed steps 1..10, the rates run from 0.25 to 2.5, and step 4 is 1.0.
constexpr double kRateStep = 0.25; // one speed step
constexpr int kFirstSpeed = 1, kLastSpeed = 10; // the speed slider's range

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

const QString kTrackPath = QStringLiteral("/org/kolvarin/Kolvarin/Track/");

// With no play system, everything reads as stopped; State() relies on this before it reads
// PlaySystem.
TKPlayStatus Status() { return PlaySystem ? PlaySystem->Status() : TKPlayStatus::Stopped; }

bool PlayModeOn() { return Config && Config->PlayMode.Enabled; }
int PlayModeKept() { return Config ? Config->PlayMode.Mode : 0; }

} // namespace

// Mode 3 and any mode outside 1, 2 and 4 show as "None". Random shows as a looping list with
// shuffle on, because random never ends on its own.
TKMprisPlayMode MprisPlayMode(bool enabled, int mode)
{
    if (!enabled)
        return {QStringLiteral("None"), false};
    switch (mode) {
    case 1: return {QStringLiteral("Track"), false};
    case 2: return {QStringLiteral("Playlist"), true};
    case 4: return {QStringLiteral("Playlist"), false};
    default: return {QStringLiteral("None"), false};
    }
}

int PlayModeOfLoopStatus(const QString& status, bool enabled, int mode)
{
    // Random counts only while the play mode is on; a kept mode of 2 with the mode off is not
    // random.
    const bool random = enabled && mode == 2;
    if (status == QLatin1String("Track"))
        return 1;
    if (status == QLatin1String("Playlist"))
        return random ? 2 : 4;
    if (status == QLatin1String("None"))
        return enabled ? 3 : 0;
    // An unknown status leaves the mode in force, or off when the mode is disabled.
    return enabled ? mode : 0;
}

int PlayModeOfShuffle(bool shuffle, bool enabled, int mode)
{
    // Turning shuffle on always gives random, whatever the mode was.
    if (shuffle)
        return 2;
    if (!enabled)
        return 0;
    // Random plays on forever: without it the list loops.
    return mode == 2 ? 4 : mode;
}

// A step outside 1..10 is clamped first: MprisRate(0) is 0.25 and MprisRate(12) is 2.5.
double MprisRate(int speed) { return std::clamp(speed, kFirstSpeed, kLastSpeed) * kRateStep; }

int SpeedOfRate(double rate)
{
    // Clamped before it is rounded: no rate, however hostile, overflows the step.
    const double steps = std::clamp(std::isnan(rate) ? 0 : rate / kRateStep, double{kFirstSpeed}, double{kLastSpeed});
    // Examples: a rate of 1.1 gives 4.4 steps, so 4; a rate of 0.1 gives 0.4, clamped to 1; NaN
    // counts as 0, so 1; infinity clamps to 10.
    return static_cast<int>(std::lround(steps));
}

TKMprisAdapter::TKMprisAdapter()
{
    TKWindowEvents& events = WindowEvents();
    // The playlist and the accepted file types are not play-system properties, so window events
    // announce their changes.
    windowEvents_.push_back(QObject::connect(&events, &TKWindowEvents::PlaylistChanged, [] { KMprisChanged(); }));
    windowEvents_.push_back(
        QObject::connect(&events, &TKWindowEvents::ConfigurationApplied, [](TConfigArea) { KMprisChanged(); }));
    keyhook::KSetMprisPlayer(this);
}

TKMprisAdapter::~TKMprisAdapter()
{
    // Unregisters before disconnecting, so the hook stops calling into this object first.
    keyhook::KSetMprisPlayer(nullptr);
    for (const QMetaObject::Connection& c : windowEvents_)
        QObject::disconnect(c);
}

void TKMprisAdapter::Follow(TKSystem& system)
{
    TKPlayEvents& e = system.Events();
    TKPlayProperties& p = system.Properties();
    // Following another system drops the connections to the earlier one first.
    connections_.clear();
    connections_.push_back(p.Status.Observe([](TKPlayStatus) { KMprisChanged(); }));
    connections_.push_back(e.MediumStarted.Connect([this](const TKMedium&) {
        // Counted before the change is announced, so the snapshot it triggers already carries the
        // new track id.
        ++started_;
        KMprisChanged();
    }));
    connections_.push_back(p.Medium.Observe([](const TKMedium&) { KMprisChanged(); }));
    // The play system reports milliseconds and the interface wants microseconds.
    connections_.push_back(e.Seeked.Connect([](int64_t ms) { keyhook::KMprisSeeked(ms * 1000); }));
    connections_.push_back(p.Volume.Observe([](double) { KMprisChanged(); }));
    connections_.push_back(p.Speed.Observe([](int) { KMprisChanged(); }));
    connections_.push_back(p.PlayMode.Observe([](const TKPlayModeValue&) { KMprisChanged(); }));
    // Announces once at once, so a client sees the state without waiting for the first event.
    KMprisChanged();
}

const QStringList& TKMprisAdapter::MimeTypes()
{
    std::vector<std::string> extensions;
    if (!Config || Config->AcceptAllFiles)
        TKConfig::FillKnownExtensions(extensions);
    else
        extensions = Config->AcceptedExtensions;
    // The cache is keyed by the extension list itself; an empty optional never equals a list, so
    // the first call always builds it.
    if (mimeTypesOf_ == extensions)
        return mimeTypes_;
    mimeTypes_.clear();
    for (const std::string& type : MimeTypesOfExtensions(extensions))
        mimeTypes_.append(QString::fromStdString(type));
    mimeTypesOf_ = std::move(extensions);
    return mimeTypes_;
}

keyhook::TMprisTrack TKMprisAdapter::Track() const
{
    // A stopped player reports an empty track, which holds no track id.
    if (!PlaySystem || Status() == TKPlayStatus::Stopped)
        return {};
    const TKMedium& m = PlaySystem->Medium();
    keyhook::TMprisTrack t;
    // The id changes with each start, so SetPosition refuses positions a client asked for an
    // earlier track.
    t.Id = kTrackPath + QString::number(started_);
    // An unknown or zero length is reported as 0 microseconds.
    t.LengthUs = m.LengthMs > 0 ? m.LengthMs * 1000 : 0;
    // A stream's title is its current one; before the first, its name.
    t.Title = Q(m.Tags.Title.empty() ? m.Caption : m.Tags.Title);
    t.Artist = Q(m.Tags.Artist);
    // For a stream, the station stands in the album's place.
    t.Album = Q(m.Stream ? m.Station : m.Tags.Album);
    t.Number = m.Tags.Track;
    t.Genre = Q(m.Genre);
    t.Date = Q(m.Date);
    // A file's URL carries its name's bytes, whatever their encoding.
    t.Url = m.Stream ? Q(m.FileName) : shell::UrlOfLocalFile(m.FileName).toString(QUrl::FullyEncoded);
    t.ArtUrl = QString::fromStdString(m.CoverUrl);
    return t;
}

keyhook::TMprisState TKMprisAdapter::State()
{
    // A track change is one change, to the new track: what the desktop saw
    // stands while the new file opens.
    if (shown_ && PlaySystem && PlaySystem->Opening())
        return *shown_;
    keyhook::TMprisState s;
    s.DesktopEntry = QString::fromLatin1(kDesktopEntry);
    // What the player opens: files, and the addresses its streams take.
    s.UriSchemes = {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
    s.MimeTypes = MimeTypes();
    const TKPlayStatus status = Status();
    static const QString kStatus[] = {QStringLiteral("Stopped"), QStringLiteral("Playing"), QStringLiteral("Paused")};
    // Indexes the three names by the status's value, so they must follow the order of
    // TKPlayStatus.
    s.PlaybackStatus = kStatus[static_cast<int>(status)];
    const TKMprisPlayMode mode = MprisPlayMode(PlayModeOn(), PlayModeKept());
    s.LoopStatus = mode.LoopStatus;
    s.Shuffle = mode.Shuffle;
    s.MinimumRate = MprisRate(kFirstSpeed);
    s.MaximumRate = MprisRate(kLastSpeed);
    // With no play system the rate reads as step 4, that is 1.0.
    s.Rate = MprisRate(PlaySystem ? PlaySystem->Speed() : 4);
    s.Volume = PlaySystem ? PlaySystem->Volume() : 0;
    s.Track = Track();
    const bool entries = PlaylistCount() > 0;
    s.CanGoNext = s.CanGoPrevious = entries;
    // A paused medium can resume even when the playlist is empty.
    s.CanPlay = entries || status == TKPlayStatus::Paused;
    s.CanPause = status != TKPlayStatus::Stopped;
    // PlaySystem is read only after status != Stopped, which Status() gives only when a play
    // system exists. Seeking needs a known length and a known position.
    s.CanSeek = status != TKPlayStatus::Stopped && PlaySystem->Seekable() && PlaySystem->Medium().LengthMs > 0 &&
                PlaySystem->PositionMs() >= 0;
    shown_ = s;
    return s;
}

qint64 TKMprisAdapter::PositionUs()
{
    const int64_t ms = PlaySystem ? PlaySystem->PositionMs() : -1;
    // An unknown position (negative) is reported as 0.
    return ms < 0 ? 0 : ms * 1000;
}

void TKMprisAdapter::Raise() { RunCommand(TKCommand::ToFront); }

void TKMprisAdapter::Quit() { RunCommand(TKCommand::Close); }

void TKMprisAdapter::Play()
{
    // Playing already does nothing here, so Play never toggles the player into a pause.
    if (Status() == TKPlayStatus::Paused)
        RunCommand(TKCommand::Resume);
    else if (Status() == TKPlayStatus::Stopped)
        RunCommand(TKCommand::Play);
}

void TKMprisAdapter::Pause()
{
    if (Status() == TKPlayStatus::Playing)
        RunCommand(TKCommand::Pause);
}

void TKMprisAdapter::PlayPause() { RunCommand(TKCommand::PlayPause); }

void TKMprisAdapter::Stop() { RunCommand(TKCommand::Stop); }

void TKMprisAdapter::Next() { RunCommand(TKCommand::Next); }

void TKMprisAdapter::Previous() { RunCommand(TKCommand::Previous); }

void TKMprisAdapter::Seek(qint64 offsetUs)
{
    if (!State().CanSeek)
        return;
    // The offset is truncated to milliseconds, and a target before the start clamps to 0: at 5,000
    // ms an offset of -7,000,000 µs gives 0.
    const int64_t target = std::max<int64_t>(PlaySystem->PositionMs() + offsetUs / 1000, 0);
    // Past the end is the next entry, as the interface asks.
    if (target >= PlaySystem->Medium().LengthMs)
        RunCommand(TKCommand::Next);
    else
        RunCommand(TKCommand::SeekTo, target);
}

void TKMprisAdapter::SetPosition(const QString& trackId, qint64 positionUs)
{
    // A position of another track than the one playing is stale.
    if (!State().CanSeek || trackId != Track().Id || positionUs < 0 ||
        positionUs > PlaySystem->Medium().LengthMs * 1000)
        return;
    // Microseconds become whole milliseconds: 90,500,999 µs seeks to 90,500 ms.
    RunCommand(TKCommand::SeekTo, int64_t{positionUs / 1000});
}

bool TKMprisAdapter::OpenUri(const QString& uri)
{
    // The command adds what it opens: it opened the address when the list grew.
    const int count = PlaylistCount();
    // A command that ran but added nothing, such as an address it refused, counts as a failure.
    return RunCommand(TKCommand::OpenUri, uri.toStdU16String()) && PlaylistCount() > count;
}

void TKMprisAdapter::SetLoopStatus(const QString& status)
{
    RunCommand(TKCommand::PlayMode, PlayModeOfLoopStatus(status, PlayModeOn(), PlayModeKept()));
}

void TKMprisAdapter::SetShuffle(bool on)
{
    RunCommand(TKCommand::PlayMode, PlayModeOfShuffle(on, PlayModeOn(), PlayModeKept()));
}

void TKMprisAdapter::SetRate(double rate)
{
    // A rate of 0 is a pause, as the interface asks.
    if (rate <= 0)
        Pause();
    else
        RunCommand(TKCommand::Speed, SpeedOfRate(rate));
}

// The share goes straight to the command, whose row's check refuses NaN, infinity or an
// out-of-range value.
void TKMprisAdapter::SetVolume(double volume) { RunCommand(TKCommand::SetVolume, volume); }

} // namespace kolvarin
