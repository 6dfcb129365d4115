#include "audio/channel.h"

#include <algorithm>
#include <cmath>

#include "audio/speakers.h"

namespace kolvarin::audio {
namespace {

constexpr int kRenderChunk = 256;
// The least a read asks the source for: about what a render chunk plays, so
// that the effects' work on what is read falls evenly on the render calls
// (a read of 1024 frames every fourth 5 ms call made those calls the longest).
constexpr std::int64_t kLeastRead = kRenderChunk;
constexpr int kSlideChunk = 32;
// The frames an effect runs over before the position when it is passed
// through again: its state has settled after them (the 60 Hz band's within
// about 8 ms).
constexpr std::int64_t kSettle = 4096;

// Room for size floats, every page of it written once here, on the caller's
// thread: a page the render call touches first would cost it a page fault,
// at times far longer than the rest of the call.
void reserveTouched(std::vector<float>& v, std::size_t size)
{
    v.assign(size, 0.0f);
    v.clear();
}

} // namespace

Channel::Channel(std::unique_ptr<PcmSource> source, DWORD flags, std::string name)
    : source_(std::move(source)), format_(source_->format()), flags_(flags), name_(std::move(name))
{
    // Written here, not first by the render.
    stage_.assign(kStageFrames * 2, 0.0f);
    raw_.assign(kStageFrames * static_cast<std::size_t>(format_.channels), 0.0f);
    reserveTouched(scratch_, static_cast<std::size_t>(kReadChunk) * static_cast<std::size_t>(format_.channels));
    fx.reserve(kMostFx);
    syncs.reserve(kMostSyncs);
}

int Channel::speakerPair() const
{
    const DWORD pair = (flags_ & bass::kSpeakerMask) >> 24;
    return pair == 0 ? 0 : static_cast<int>(pair) - 1;
}

bool Channel::needsOutput() const
{
    return (state == ChannelState::Playing && !ended_) ||
           std::any_of(slides.begin(), slides.end(), [](const Slide& s) { return s.active; });
}

std::int64_t Channel::length() const { return source_->length(); }

bool Channel::seek(std::int64_t frame)
{
    if (!source_->seek(frame))
        return false;
    refilterAt_ = -1;
    stageStart_ = stageEnd_ = position_ = frame;
    phase_ = 0;
    sourceEnded_ = ended_ = false;
    for (SyncEntry& s : syncs)
        s.armed = (s.type & ~bass::kSyncOneTime) != bass::kSyncPos || s.frame >= frame;
    return true;
}

void Channel::rewind(std::int64_t outFrames, int outRate)
{
    if (outFrames <= 0)
        return;
    const double rate = attrib[bass::kAttribFreq] > 0 ? attrib[bass::kAttribFreq] : format_.rate;
    // Back to the very point between two source frames it was at: at a rate
    // other than the output's, a whole frame would shift what comes again.
    const double at =
        std::max(0.0, static_cast<double>(position_) + phase_ - static_cast<double>(outFrames) * rate / outRate);
    const auto target = static_cast<std::int64_t>(std::floor(at));
    const std::int64_t back = position_ - target;
    if (target >= stageStart_) {
        position_ = target;
    } else {
        if (!source_->seek(target))
            return;
        refilterAt_ = -1;
        stageStart_ = stageEnd_ = position_ = target;
        sourceEnded_ = false;
    }
    phase_ = at - static_cast<double>(target);
    const std::size_t unplayed = static_cast<std::size_t>(std::min<std::int64_t>(back, kHistory));
    historyPos_ = (historyPos_ + kHistory - unplayed) % kHistory;
    shownHistoryPos_.store(historyPos_, std::memory_order_release);
    for (std::size_t a = 1; a < slides.size(); ++a) {
        Slide& s = slides[a];
        if (!s.active)
            continue;
        s.done = std::max<std::int64_t>(0, s.done - outFrames);
        attrib[a] = s.at(s.done);
    }
}

void Channel::refilter()
{
    const std::int64_t from = std::clamp(position_, stageStart_, stageEnd_);
    refilterAt_ = -1;
    if (from == stageEnd_)
        return; // nothing read ahead: reading goes on through the new settings
    for (FxEntry& f : fx)
        f.eq.reset();
    refilterAt_ = std::max(stageStart_, from - kSettle);
    refilterFrom_ = from;
}

void Channel::refilterUpTo(std::int64_t upTo)
{
    if (refilterAt_ < 0)
        return;
    const std::int64_t channels = format_.channels;
    // A read's worth at a time, through every effect in turn: the scratch
    // holds no more, and the effects' state runs on as over the whole.
    for (const std::int64_t to = std::min(upTo, stageEnd_); refilterAt_ < to;) {
        const std::int64_t n = std::min(kReadChunk, to - refilterAt_);
        scratch_.resize(static_cast<std::size_t>(n * channels));
        forRuns(refilterAt_, n, [&](std::size_t at, std::int64_t done, std::int64_t count) {
            std::copy_n(raw_.begin() + static_cast<std::ptrdiff_t>(at) * channels, count * channels,
                        scratch_.begin() + done * channels);
        });
        for (FxEntry& f : fx)
            f.eq.process(scratch_.data(), n);
        const std::int64_t kept = std::max(refilterAt_, refilterFrom_);
        toStage(scratch_.data() + (kept - refilterAt_) * channels, kept, refilterAt_ + n - kept);
        refilterAt_ += n;
    }
    // The effects' state is now the one at the stage's end, where reading goes on.
    if (refilterAt_ >= stageEnd_)
        refilterAt_ = -1;
}

void Channel::addFx(const FxEntry& entry)
{
    const auto at = std::find_if(fx.begin(), fx.end(), [&](const FxEntry& f) { return f.priority < entry.priority; });
    fx.insert(at, entry);
}

void Channel::publish()
{
    shown.state.store(state, std::memory_order_relaxed);
    shown.ended.store(ended_, std::memory_order_relaxed);
    shown.position.store(position_, std::memory_order_relaxed);
    unsigned mask = 0;
    for (std::size_t a = 0; a < attrib.size(); ++a) {
        const bool active = slides[a].active;
        shown.attrib[a].store(a == bass::kAttribGain && !active ? gainAt(position_) : attrib[a],
                              std::memory_order_relaxed);
        if (active)
            mask |= 1u << a;
    }
    shown.sliding.store(mask, std::memory_order_relaxed);
}

ChannelState Channel::stateNow() const
{
    return shown.applied.load(std::memory_order_acquire) >= asked.stateAt ? shown.state.load(std::memory_order_relaxed)
                                                                          : asked.state;
}

bool Channel::endedNow() const
{
    return shown.applied.load(std::memory_order_acquire) >= asked.endedAt ? shown.ended.load(std::memory_order_relaxed)
                                                                          : false;
}

std::int64_t Channel::positionNow() const
{
    return shown.applied.load(std::memory_order_acquire) >= asked.positionAt
               ? shown.position.load(std::memory_order_relaxed)
               : asked.position;
}

float Channel::attribNow(DWORD a) const
{
    return shown.applied.load(std::memory_order_acquire) >= asked.attribAt[a]
               ? shown.attrib[a].load(std::memory_order_relaxed)
               : asked.attrib[a];
}

bool Channel::slidingNow(DWORD a) const
{
    return shown.applied.load(std::memory_order_acquire) >= asked.attribAt[a]
               ? (shown.sliding.load(std::memory_order_relaxed) >> a & 1u) != 0
               : asked.sliding[a];
}

bool Channel::needsOutputNow() const
{
    if (stateNow() == ChannelState::Playing && !endedNow())
        return true;
    for (DWORD a = 1; a < asked.attrib.size(); ++a)
        if (slidingNow(a))
            return true;
    return false;
}

void Channel::advanceSlides(std::int64_t frames)
{
    for (std::size_t a = 1; a < slides.size(); ++a) {
        Slide& s = slides[a];
        if (!s.active)
            continue;
        s.done = std::min(s.total, s.done + frames);
        attrib[a] = s.at(s.done);
        if (s.done >= s.total) {
            attrib[a] = s.to;
            s.active = false;
        }
    }
}

void Channel::toStage(const float* in, std::int64_t from, std::int64_t count)
{
    forRuns(from, count, [&](std::size_t at, std::int64_t done, std::int64_t n) {
        downmixToStereo(in + done * format_.channels, format_.channels, n, stage_.data() + at * 2);
    });
}

bool Channel::fill(std::int64_t upTo)
{
    const int channels = format_.channels;
    while (!sourceEnded_ && stageEnd_ < upTo) {
        // What is read goes through the effects from the state at the stage's end.
        refilterUpTo(upTo);
        // Never over what is kept: the render drops all but kKeepBehind
        // frames behind the position before it fills.
        const std::int64_t room = kStageFrames - (stageEnd_ - stageStart_);
        const std::int64_t want = std::min(std::clamp<std::int64_t>(upTo - stageEnd_, kLeastRead, kReadChunk), room);
        if (want <= 0)
            return false;
        scratch_.resize(static_cast<std::size_t>(want * channels));
        ReadStatus status = ReadStatus::Ok;
        const std::int64_t got = source_->read(scratch_.data(), want, status);
        if (got > 0) {
            forRuns(stageEnd_, got, [&](std::size_t at, std::int64_t done, std::int64_t count) {
                std::copy_n(scratch_.begin() + done * channels, count * channels,
                            raw_.begin() + static_cast<std::ptrdiff_t>(at) * channels);
            });
            for (FxEntry& f : fx)
                f.eq.process(scratch_.data(), got);
            toStage(scratch_.data(), stageEnd_, got);
            stageEnd_ += got;
        }
        if (status == ReadStatus::Ended)
            sourceEnded_ = true;
        else if (status == ReadStatus::Stalled || got == 0)
            return false;
    }
    return true;
}

void Channel::consumed(std::int64_t from, std::int64_t to)
{
    for (std::int64_t i = std::max(from, to - static_cast<std::int64_t>(kHistory)); i < to; ++i) {
        const std::size_t k = slot(i) * 2;
        history_[historyPos_].store(0.5f * (stage_[k] + stage_[k + 1]), std::memory_order_relaxed);
        historyPos_ = (historyPos_ + 1) % kHistory;
    }
    shownHistoryPos_.store(historyPos_, std::memory_order_release);
}

std::array<float, 1024> Channel::history(std::int64_t unheard) const
{
    std::array<float, 1024> out;
    const std::size_t skip = static_cast<std::size_t>(std::clamp<std::int64_t>(unheard, 0, kHistory - out.size()));
    const std::size_t first = shownHistoryPos_.load(std::memory_order_acquire) + kHistory - skip - out.size();
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = history_[(first + i) % kHistory].load(std::memory_order_relaxed);
    return out;
}

void Channel::fireSyncs(std::vector<SyncEvent>& events, bool atEnd, int offset)
{
    for (auto it = syncs.begin(); it != syncs.end();) {
        const DWORD kind = it->type & ~bass::kSyncOneTime;
        const bool due =
            it->armed && ((kind == bass::kSyncPos && position_ >= it->frame) || (kind == bass::kSyncEnd && atEnd));
        if (!due) {
            ++it;
            continue;
        }
        if (events.size() == events.capacity()) {
            // No room without allocating: it stays armed for the next call.
            syncsOwed_ = true;
            return;
        }
        events.push_back({it->proc, it->handle, handle, it->user, offset});
        it->armed = false;
        if (it->type & bass::kSyncOneTime) {
            // Room for it: each one-time sync it holds is spent once at most.
            spentSyncs.push(it->handle);
            it = syncs.erase(it);
        } else {
            ++it;
        }
    }
}

int Channel::render(float* out, int outChannels, int frames, int outRate, std::vector<SyncEvent>& events)
{
    if (syncsOwed_) {
        syncsOwed_ = false;
        fireSyncs(events, ended_, 0);
    }
    if (state != ChannelState::Playing || ended_) {
        advanceSlides(frames);
        return 0;
    }
    const int first = pairFirstChannel(speakerPair(), outChannels);
    if (first < 0) {
        advanceSlides(frames);
        return 0;
    }
    if (refilterDue_) {
        refilterDue_ = false;
        refilter();
    }
    bool stalled = false;
    int done = 0;
    while (done < frames) {
        int n = std::min(frames - done, slides[bass::kAttribFreq].active ? kSlideChunk : kRenderChunk);
        const double rate = attrib[bass::kAttribFreq] > 0 ? attrib[bass::kAttribFreq] : format_.rate;
        const double step = rate / outRate;
        const std::int64_t need = position_ + static_cast<std::int64_t>(phase_ + step * n) + 2;
        stageStart_ = std::max(stageStart_, position_ - kKeepBehind);
        fill(need);
        refilterUpTo(need);
        // A set end stands where the source would end.
        const std::int64_t stageEnd = endFrame >= 0 ? std::min(stageEnd_, endFrame) : stageEnd_;
        const bool sourceEnded = sourceEnded_ || (endFrame >= 0 && stageEnd >= endFrame);
        const Slide& vs = slides[bass::kAttribVol];
        const Slide& ps = slides[bass::kAttribPan];
        const Slide& gs = slides[bass::kAttribGain];
        const std::int64_t from = position_;
        int j = 0;
        for (; j < n; ++j) {
            if (position_ >= stageEnd || (phase_ > 0 && position_ + 1 >= stageEnd && !sourceEnded)) {
                if (sourceEnded && position_ >= stageEnd)
                    ended_ = true;
                else
                    stalled = true;
                break;
            }
            const std::size_t k = slot(position_) * 2;
            float l = stage_[k], r = stage_[k + 1];
            if (phase_ > 0 && position_ + 1 < stageEnd) {
                const float t = static_cast<float>(phase_);
                const std::size_t next = slot(position_ + 1) * 2;
                l += (stage_[next] - l) * t;
                r += (stage_[next + 1] - r) * t;
            }
            const float vol = (vs.active ? vs.at(std::min(vs.total, vs.done + j + 1)) : attrib[bass::kAttribVol]) *
                              (gs.active ? gs.at(std::min(gs.total, gs.done + j + 1)) : gainAt(position_));
            const float pan = ps.active ? ps.at(std::min(ps.total, ps.done + j + 1)) : attrib[bass::kAttribPan];
            float* o = out + static_cast<std::size_t>(done + j) * outChannels + first;
            o[0] += l * vol * std::min(1.0f, 1.0f - pan);
            o[1] += r * vol * std::min(1.0f, 1.0f + pan);
            phase_ += step;
            const double whole = std::floor(phase_);
            phase_ -= whole;
            position_ += static_cast<std::int64_t>(whole);
        }
        if (position_ > stageEnd)
            position_ = stageEnd; // holding the last frame at a rate change
        consumed(from, position_);
        advanceSlides(j);
        done += j;
        if (position_ >= stageEnd && sourceEnded)
            ended_ = true;
        fireSyncs(events, ended_, done);
        if (ended_) {
            state = ChannelState::Stopped;
            break;
        }
        if (stalled)
            break;
    }
    if (done < frames)
        advanceSlides(frames - done);
    return done;
}

} // namespace kolvarin::audio
