/*
 * Moves one service's queued plays through its protocol and fetcher, one request at a time.
 * Configure sets the protocol and clears the old state. Flush takes the oldest pending plays and
 * sends them. Answered sorts each answer into taken, wait, refusal or rejection, then calls Flush
 * again, so the queue drains request by request. The retry timer and the flags sending_, refused_
 * and single_ are the state every entry point checks first. changed_ is called after status
 * changes so the owner can update what it shows.
 */
#include "scrobble/kscrobblesender.h"

#include <algorithm>

#include "core/system/kdebug.h"

namespace kolvarin {

namespace {
constexpr const char* kProc = "TKScrobbler";
} // namespace

TKScrobbleSender::TKScrobbleSender(TKScrobbleService service, TKScrobbleQueue& queue, TKTiming timing,
                                   std::function<void()> changed)
    : service_(service), queue_(queue), timing_(timing), changed_(std::move(changed))
{
    retry_.setSingleShot(true);
    // The lambda is tied to context_, so it cannot run once the sender is gone. When a wait ends
    // it first reports the status, since Retrying turns false, and then sends again.
    QObject::connect(&retry_, &QTimer::timeout, &context_, [this] {
        changed_();
        Flush();
    });
}

TKScrobbleSender::~TKScrobbleSender() = default;

std::string TKScrobbleSender::Name() const { return ScrobbleServiceName(service_); }

void TKScrobbleSender::Configure(std::unique_ptr<TKScrobbleProtocol> protocol, const std::string& identity,
                                 const std::string& missing)
{
    // The identity and the missing credential together form the key compared with the last one.
    // Off is the empty key. For example, on with identity "u1" and nothing missing gives "u1\n";
    // applying that again while on changes nothing.
    const std::string wanted = protocol ? identity + '\n' + missing : std::string();
    if (wanted == identity_ && (protocol != nullptr) == Enabled())
        return;
    // A worker thread only while the service is on.
    if (protocol && !fetcher_)
        fetcher_ = std::make_unique<http::Fetcher>(&context_);
    else if (!protocol)
        fetcher_.reset();
    // Requests made under the old settings are given up. sending_ is cleared below so Flush can
    // start a new batch at once.
    if (fetcher_)
        fetcher_->cancelAll();
    retry_.stop();
    sending_ = refused_ = single_ = false;
    waitMs_ = 0;
    problem_.clear();
    rejected_.clear();
    protocol_ = std::move(protocol);
    identity_ = wanted;
    Log(kProc, Name() + (Enabled() ? " on" : " off"));
    // An unset credential refuses at once, so the Flush below sends nothing until the settings
    // change.
    if (Enabled() && !missing.empty())
        Refuse(missing);
    changed_();
    Flush();
}

void TKScrobbleSender::NowPlaying(const TKScrobbleTrack& track)
{
    // There is no sending_ check here, so this request may run beside a batch on the same fetcher.
    if (!Enabled() || refused_ || retry_.isActive())
        return;
    fetcher_->send(protocol_->NowPlaying(track),
                   [this](const http::HttpResult& result) { NowPlayingAnswered(result); });
}

void TKScrobbleSender::NowPlayingAnswered(const http::HttpResult& result)
{
    // What plays now is told once: a failure only shows when the plays fail too.
    const TKScrobbleAnswer answer = protocol_->Answer(result);
    // Only a refusal changes the state; any other answer leaves it as it was.
    if (answer.Outcome == TKScrobbleOutcome::Refused)
        Refuse(ScrubbedMessage(answer.Message, protocol_->Secrets()));
}

void TKScrobbleSender::Flush()
{
    if (!Enabled() || sending_ || refused_ || retry_.isActive())
        return;
    // single_ limits each request to one play after a rejected batch. An empty result ends that
    // mode, so later plays go in batches again.
    const std::vector<TKScrobblePlay> plays = queue_.Pending(service_, single_ ? 1 : protocol_->BatchLimit());
    if (plays.empty()) {
        single_ = false;
        return;
    }
    // Only the ids travel with the request, so the queue itself decides which plays Done removes
    // when the answer comes.
    std::vector<uint64_t> ids;
    for (const TKScrobblePlay& play : plays)
        ids.push_back(play.Id);
    sending_ = true;
    fetcher_->send(protocol_->Scrobble(plays),
                   [this, ids = std::move(ids)](const http::HttpResult& result) { Answered(ids, result); });
}

void TKScrobbleSender::Answered(const std::vector<uint64_t>& ids, const http::HttpResult& result)
{
    sending_ = false;
    const TKScrobbleAnswer answer = protocol_->Answer(result);
    const std::string message = ScrubbedMessage(answer.Message, protocol_->Secrets());
    const std::string count = std::to_string(ids.size()) + (ids.size() == 1 ? " play" : " plays");
    switch (answer.Outcome) {
    case TKScrobbleOutcome::Cancelled: return;
    case TKScrobbleOutcome::Accepted:
        queue_.Done(service_, ids);
        sent_ += ids.size();
        waitMs_ = 0;
        problem_.clear();
        Log(kProc, Name() + ": " + count + " sent");
        break;
    case TKScrobbleOutcome::Retry: {
        // With the defaults the waits run 30 s, 60, 120, 240, 480, 960, 1920 s, then the cap:
        // 1920000 doubled is 3840000, cut to 3600000. A success sets waitMs_ back to 0.
        waitMs_ = waitMs_ == 0 ? timing_.RetryFirstMs : std::min(waitMs_ * 2, timing_.RetryMaxMs);
        retryAt_ = std::chrono::system_clock::now() + std::chrono::milliseconds(waitMs_);
        problem_ = message;
        retry_.start(waitMs_);
        // Adding 999 before dividing rounds up to whole seconds, so 1500 ms is logged as 2 s.
        Log(kProc, Name() + ": sending " + count + " failed (" + message + "); next try in " +
                       std::to_string((waitMs_ + 999) / 1000) + " s");
        changed_();
        // No Flush here: the retry timer's timeout sends again.
        return;
    }
    case TKScrobbleOutcome::Refused: Refuse(message); return;
    case TKScrobbleOutcome::Rejected:
        // single_ makes the Flush below resend the same oldest plays one per request. The good
        // ones are taken, and the bad one, rejected alone, is dropped by the branch below.
        if (ids.size() > 1) {
            // Which of them was refused? One at a time tells.
            single_ = true;
            Log(kProc, Name() + ": " + count + " rejected (" + message + "); sending them one at a time");
        } else {
            queue_.Done(service_, ids);
            rejected_ = message;
            Log(kProc, Name() + ": a play was rejected and dropped (" + message + ")");
        }
        break;
    }
    changed_();
    Flush();
}

void TKScrobbleSender::Refuse(const std::string& problem)
{
    // Only Configure with a different key clears refused_. The plays stay queued meanwhile.
    refused_ = true;
    problem_ = problem;
    Log(kProc, Name() + ": refused (" + problem + "); " + std::to_string(queue_.Count(service_)) +
                   " plays stay queued until other settings are applied");
    changed_();
}

TKScrobbleStatus TKScrobbleSender::Status() const
{
    TKScrobbleStatus status;
    status.Enabled = Enabled();
    status.Waiting = queue_.Count(service_);
    status.Sent = sent_;
    status.Refused = refused_;
    // This is read from the timer, so it turns false as soon as the wait ends, before the retried
    // request is answered.
    status.Retrying = retry_.isActive();
    status.RetryAt = retryAt_;
    status.Problem = problem_;
    status.Rejected = rejected_;
    return status;
}

} // namespace kolvarin
