/*
 * Ties the play tracker, the queue and one sender per service together. Apply builds each
 * service's protocol from the settings, forgets queued plays for switched-off services and starts
 * or drops the tracker; Listen supplies the play system the tracker needs. The tracker's
 * now-playing goes straight to every sender, while a counted play is queued for the enabled
 * services and every sender is flushed. StatusText turns a sender's status into the user's text.
 */
#include "scrobble/kscrobbler.h"

#include <ctime>
#include <iomanip>
#include <sstream>
#include <vector>

#include "core/system/kdebug.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "scrobble/klastfmprotocol.h"
#include "scrobble/klistenbrainz.h"

namespace kolvarin {

TKScrobbler* Scrobbler = nullptr;

namespace {

constexpr const char* kProc = "TKScrobbler";

std::string timeOfDay(std::chrono::system_clock::time_point at)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    // localtime_r gives the user's local time, printed as hours, minutes and seconds.
    localtime_r(&t, &local);
    std::ostringstream out;
    out << std::put_time(&local, "%H:%M:%S");
    return out.str();
}

} // namespace

TKScrobbler::TKScrobbler(std::string queueFile, TKScrobblerOptions options)
    : options_(std::move(options)), queue_(std::move(queueFile))
{
    // Without a clock from the options, plays are stamped with the wall clock in Unix seconds.
    if (!options_.Clock)
        options_.Clock = [] { return static_cast<int64_t>(std::time(nullptr)); };
    // The queue is loaded before the senders are made, as each is given a reference to it.
    if (const std::string note = queue_.Load(); !note.empty())
        Log(kProc, note);
    for (int i = 0; i < kScrobbleServiceCount; ++i)
        senders_[static_cast<size_t>(i)] = std::make_unique<TKScrobbleSender>(
            static_cast<TKScrobbleService>(i), queue_, options_.Timing, [this] { StatusChanged.Emit(); });
}

TKScrobbler::~TKScrobbler()
{
    // The tracker first: no play may reach the senders while they go.
    tracker_.reset();
}

void TKScrobbler::Listen(TKSystem& system)
{
    system_ = &system;
    FollowPlays();
}

void TKScrobbler::Apply(const TKConfig& config)
{
    const auto& lb = config.ListenBrainz;
    TKScrobbleSender& listenBrainz = Sender(TKScrobbleService::ListenBrainz);
    // The second argument joins the settings with newlines; the third is the problem to show,
    // empty when nothing is missing.
    if (lb.Enabled)
        listenBrainz.Configure(std::make_unique<TKListenBrainz>(lb.Token, lb.URL), lb.Token + '\n' + lb.URL,
                               lb.Token.empty() ? "missing the user token" : "");
    else
        listenBrainz.Configure(nullptr, {});
    const auto& fm = config.LastFmProtocol;
    TKScrobbleSender& lastFm = Sender(TKScrobbleService::LastFm);
    if (fm.Enabled) {
        std::vector<std::string> missing;
        for (const auto& [value, name] : {std::pair{&fm.APIKey, "the API key"},
                                          {&fm.Secret, "the shared secret"},
                                          {&fm.SessionKey, "the session key"}})
            if (value->empty())
                missing.emplace_back(name);
        // With all three missing this gives "missing the API key, the shared secret and the
        // session key": the last join is " and ", the others ", ".
        std::string said = missing.empty() ? "" : "missing " + missing.front();
        for (size_t i = 1; i < missing.size(); ++i)
            said += (i + 1 == missing.size() ? " and " : ", ") + missing[i];
        lastFm.Configure(std::make_unique<TKLastFmProtocol>(fm.URL, fm.APIKey, fm.Secret, fm.SessionKey),
                         fm.URL + '\n' + fm.APIKey + '\n' + fm.Secret + '\n' + fm.SessionKey, said);
    } else {
        lastFm.Configure(nullptr, {});
    }
    // A switched-off service drops its queued plays at once.
    for (int i = 0; i < kScrobbleServiceCount; ++i)
        if (!senders_[static_cast<size_t>(i)]->Enabled())
            queue_.Forget(static_cast<TKScrobbleService>(i));
    FollowPlays();
    StatusChanged.Emit();
}

void TKScrobbler::FollowPlays()
{
    bool any = false;
    for (const auto& sender : senders_)
        any = any || sender->Enabled();
    // With no enabled service or no play system yet the tracker goes, so nothing is tracked.
    if (!any || !system_) {
        tracker_.reset();
        return;
    }
    // An existing tracker is kept, so a settings change does not restart the play in progress.
    if (!tracker_)
        tracker_ = std::make_unique<TKPlayTracker>(
            *system_,
            TKPlayTracker::TKHandlers{
                [this](const TKScrobbleTrack& track) { NowPlaying(track); },
                [this](const TKScrobbleTrack& track, int64_t listenedAt) { Played(track, listenedAt); }},
            options_.Clock, options_.PollMs);
}

void TKScrobbler::NowPlaying(const TKScrobbleTrack& track)
{
    for (const auto& sender : senders_)
        sender->NowPlaying(track);
}

void TKScrobbler::Played(const TKScrobbleTrack& track, int64_t listenedAt)
{
    uint8_t services = 0;
    // Only services enabled at this moment get the play; with none it is not queued.
    for (int i = 0; i < kScrobbleServiceCount; ++i)
        if (senders_[static_cast<size_t>(i)]->Enabled())
            services |= ScrobbleServiceBit(static_cast<TKScrobbleService>(i));
    if (services == 0)
        return;
    queue_.Add(track, listenedAt, services);
    Log(kProc, "A play counts: queued");
    for (const auto& sender : senders_)
        sender->Flush();
    StatusChanged.Emit();
}

TKScrobbleStatus TKScrobbler::Status(TKScrobbleService service) const { return Sender(service).Status(); }

std::u16string TKScrobbler::StatusText(TKScrobbleService service) const
{
    const TKScrobbleStatus s = Status(service);
    const int waiting = static_cast<int>(s.Waiting);
    // The first matching state wins: off, refused, retrying, waiting plays, a rejection, then the
    // count sent.
    if (!s.Enabled)
        return Language.Text(TOwnText::ScrobbleStatusOff);
    if (s.Refused)
        return Language.Format(TOwnText::ScrobbleStatusRefused, Utf8ToUtf16(s.Problem), waiting);
    if (s.Retrying)
        return Language.Format(TOwnText::ScrobbleStatusRetry, waiting, Utf8ToUtf16(timeOfDay(s.RetryAt)),
                               Utf8ToUtf16(s.Problem));
    if (waiting > 0)
        return Language.Format(TOwnText::ScrobbleStatusWaiting, waiting);
    if (!s.Rejected.empty())
        return Language.Format(TOwnText::ScrobbleStatusRejected, Utf8ToUtf16(s.Rejected));
    return Language.Format(TOwnText::ScrobbleStatusSent, static_cast<int>(s.Sent));
}

} // namespace kolvarin
