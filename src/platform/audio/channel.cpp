#include "audio/channel.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "audio/speakers.h"

namespace kolvarin::audio {
namespace {

constexpr int kRenderChunk = 256;
constexpr int kSlideChunk = 32;
// Source frames one render step reads at most, whatever the speed.
constexpr std::int64_t kMaxStep = 4096;
// The frames an effect runs over before the position when it is passed
// through again: its state has settled after them (the 60 Hz band's within
// about 8 ms).
constexpr std::int64_t kSettle = 4096;
// The stage's frames at most: what is kept behind the position before it
// is trimmed, and a step with a block read ahead.
constexpr std::int64_t kStageFrames = 2 * Channel::kKeepBehind + kMaxStep + SampleRing::kBlockFrames + 4;

} // namespace

Channel::Channel(Producer& producer, DWORD flags)
    : producer_(producer), ring_(producer.ring()), format_(producer.format()), flags_(flags)
{
    stage_.reserve(static_cast<std::size_t>(kStageFrames) * 2);
    raw_.reserve(static_cast<std::size_t>(kStageFrames) * ring_.channels());
    scratch_.reserve(static_cast<std::size_t>(kSettle + kMaxStep + 2 * SampleRing::kBlockFrames) * ring_.channels());
    rebuffering_ = producer_.options().resumeFrames > 0;
    for (std::size_t a = 0; a < attrib.size(); ++a)
        published.attrib[a].store(attrib[a], std::memory_order_relaxed);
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

void Channel::seek(std::int64_t frame, std::uint32_t generation)
{
    generation_ = generation;
    stage_.clear();
    raw_.clear();
    stageStart_ = position_ = frame;
    phase_ = 0;
    sourceEnded_ = ended_ = false;
    rebuffering_ = producer_.options().resumeFrames > 0;
    // The producer's blocks of older generations are dropped as they come.
    blockOffset_ = 0;
    for (std::size_t i = 0; i < syncCount_; ++i) {
        SyncEntry& s = syncs_[i];
        if ((s.type & ~bass::kSyncOneTime) == bass::kSyncPos)
            s.armed = s.frame >= frame;
    }
}

void Channel::rewind(std::int64_t outFrames, int outRate)
{
    if (outFrames <= 0)
        return;
    const double rate = attrib[bass::kAttribFreq] > 0 ? attrib[bass::kAttribFreq] : format_.rate;
    // The stage keeps a device's whole buffer behind the position; a
    // channel that began to play later steps back no further than that.
    const std::int64_t target =
        std::max(stageStart_,
                 position_ - static_cast<std::int64_t>(std::llround(static_cast<double>(outFrames) * rate / outRate)));
    const std::int64_t back = position_ - target;
    position_ = target;
    phase_ = 0;
    const std::size_t unplayed = static_cast<std::size_t>(std::min<std::int64_t>(back, kHistory));
    historyPos_.store((historyPos_.load(std::memory_order_relaxed) + kHistory - unplayed) % kHistory,
                      std::memory_order_release);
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
    const int channels = ring_.channels();
    const std::int64_t end = stageEnd();
    const std::int64_t from = std::clamp(position_, stageStart_, end);
    if (from == end)
        return; // nothing read ahead: reading goes on through the new settings
    const std::int64_t start = std::max(stageStart_, from - kSettle);
    scratch_.assign(raw_.begin() + (start - stageStart_) * channels, raw_.end());
    for (std::size_t i = 0; i < fxCount_; ++i) {
        fx_[i].eq.reset();
        fx_[i].eq.process(scratch_.data(), end - start);
    }
    // The effects' state is now the one at the stage's end, where reading goes on.
    downmixToStereo(scratch_.data() + (from - start) * channels, channels, end - from,
                    stage_.data() + (from - stageStart_) * 2);
}

void Channel::sortFx()
{
    std::stable_sort(fx_.begin(), fx_.begin() + static_cast<std::ptrdiff_t>(fxCount_),
                     [](const FxEntry& a, const FxEntry& b) { return a.priority > b.priority; });
}

bool Channel::addFx(HFX fx, int priority)
{
    if (fxCount_ == fx_.size())
        return false;
    fx_[fxCount_] = FxEntry{fx, priority, {}};
    fx_[fxCount_].eq.configure(BASS_DX8_PARAMEQ{}, format_.rate, format_.channels);
    ++fxCount_;
    sortFx();
    return true;
}

bool Channel::removeFx(HFX fx)
{
    const auto end = fx_.begin() + static_cast<std::ptrdiff_t>(fxCount_);
    const auto it = std::find_if(fx_.begin(), end, [&](const FxEntry& f) { return f.handle == fx; });
    if (it == end)
        return false;
    std::move(it + 1, end, it);
    --fxCount_;
    return true;
}

FxEntry* Channel::findFx(HFX fx)
{
    for (std::size_t i = 0; i < fxCount_; ++i)
        if (fx_[i].handle == fx)
            return &fx_[i];
    return nullptr;
}

bool Channel::addSync(const SyncEntry& sync)
{
    if (syncCount_ == syncs_.size())
        return false;
    syncs_[syncCount_++] = sync;
    return true;
}

bool Channel::removeSync(HSYNC sync)
{
    const auto end = syncs_.begin() + static_cast<std::ptrdiff_t>(syncCount_);
    const auto it = std::find_if(syncs_.begin(), end, [&](const SyncEntry& s) { return s.handle == sync; });
    if (it == end)
        return false;
    std::move(it + 1, end, it);
    --syncCount_;
    return true;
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

// Whether an internet stream that ran dry still waits for its resume level.
bool Channel::refilling() const
{
    const int resume = producer_.options().resumeFrames;
    return rebuffering_ && resume > 0 && ring_.queuedBlocks() * SampleRing::kBlockFrames < resume &&
           !producer_.starved();
}

bool Channel::fill(std::int64_t upTo, bool wait)
{
    const int channels = ring_.channels();
    while (!sourceEnded_ && stageEnd() < upTo) {
        if (refilling())
            return false;
        const SampleRing::Block* block = ring_.readable();
        if (!block) {
            // Offline the producer is waited for, unless it has nothing to give.
            if (wait && producer_.options().waitOffline &&
                (producer_.generation() != generation_ || !producer_.starved())) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                continue;
            }
            rebuffering_ = producer_.options().resumeFrames > 0;
            return false;
        }
        rebuffering_ = false;
        if (block->generation != generation_) {
            ring_.release();
            blockOffset_ = 0;
            continue;
        }
        const int n = static_cast<int>(
            std::min<std::int64_t>(block->frames - blockOffset_, std::max<std::int64_t>(upTo - stageEnd(), 1)));
        const float* samples = block->samples + static_cast<std::size_t>(blockOffset_) * channels;
        if (n > 0) {
            const std::size_t count = static_cast<std::size_t>(n) * channels;
            raw_.insert(raw_.end(), samples, samples + count);
            scratch_.assign(samples, samples + count);
            for (std::size_t i = 0; i < fxCount_; ++i)
                fx_[i].eq.process(scratch_.data(), n);
            const std::size_t at = stage_.size();
            stage_.resize(at + static_cast<std::size_t>(n) * 2);
            downmixToStereo(scratch_.data(), channels, n, stage_.data() + at);
            blockOffset_ += n;
        }
        if (blockOffset_ >= block->frames) {
            sourceEnded_ = block->last;
            ring_.release();
            blockOffset_ = 0;
        }
    }
    return true;
}

void Channel::consumed(std::int64_t from, std::int64_t to)
{
    std::size_t at = historyPos_.load(std::memory_order_relaxed);
    for (std::int64_t i = std::max(from, to - static_cast<std::int64_t>(kHistory)); i < to; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - stageStart_) * 2;
        history_[at].store(0.5f * (stage_[k] + stage_[k + 1]), std::memory_order_relaxed);
        at = (at + 1) % kHistory;
    }
    historyPos_.store(at, std::memory_order_release);
}

std::array<float, 1024> Channel::history(std::int64_t unheard) const
{
    std::array<float, 1024> out;
    const std::size_t skip = static_cast<std::size_t>(std::clamp<std::int64_t>(unheard, 0, kHistory - out.size()));
    const std::size_t first = historyPos_.load(std::memory_order_acquire) + kHistory - skip - out.size();
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = history_[(first + i) % kHistory].load(std::memory_order_relaxed);
    return out;
}

void Channel::fireSyncs(SyncEvents& events, bool atEnd, int offset)
{
    for (std::size_t i = 0; i < syncCount_;) {
        SyncEntry& s = syncs_[i];
        const DWORD kind = s.type & ~bass::kSyncOneTime;
        const bool due =
            (kind == bass::kSyncPos && s.armed && position_ >= s.frame) || (kind == bass::kSyncEnd && atEnd);
        if (!due) {
            ++i;
            continue;
        }
        events.push({s.proc, s.handle, handle, s.user, (s.type & bass::kSyncOneTime) != 0, offset, {}});
        s.armed = false;
        if (s.type & bass::kSyncOneTime)
            removeSync(s.handle);
        else
            ++i;
    }
}

void Channel::publish(std::uint32_t applied)
{
    published.state.store(static_cast<int>(state), std::memory_order_relaxed);
    published.ended.store(ended_, std::memory_order_relaxed);
    published.position.store(position_, std::memory_order_relaxed);
    published.rebuffering.store(refilling() || (rebuffering_ && state == ChannelState::Playing),
                                std::memory_order_relaxed);
    for (std::size_t a = 0; a < attrib.size(); ++a) {
        published.attrib[a].store(attrib[a], std::memory_order_relaxed);
        published.sliding[a].store(slides[a].active, std::memory_order_relaxed);
    }
    published.applied.store(applied, std::memory_order_release);
}

int Channel::render(float* out, int outChannels, int frames, int outRate, SyncEvents& events, bool waitForProducer)
{
    if (state != ChannelState::Playing || ended_) {
        advanceSlides(frames);
        return 0;
    }
    const int first = pairFirstChannel(speakerPair(), outChannels);
    if (first < 0) {
        advanceSlides(frames);
        return 0;
    }
    bool stalled = false;
    int done = 0;
    while (done < frames) {
        const double rate = attrib[bass::kAttribFreq] > 0 ? attrib[bass::kAttribFreq] : format_.rate;
        const double step = rate / outRate;
        const int most = static_cast<int>(std::max(1.0, static_cast<double>(kMaxStep - 2) / step));
        const int n = std::min({frames - done, slides[bass::kAttribFreq].active ? kSlideChunk : kRenderChunk, most});
        const std::int64_t need = position_ + static_cast<std::int64_t>(phase_ + step * n) + 2;
        fill(need, waitForProducer);
        const std::int64_t end = stageEnd();
        const Slide& vs = slides[bass::kAttribVol];
        const Slide& ps = slides[bass::kAttribPan];
        const std::int64_t from = position_;
        int j = 0;
        for (; j < n; ++j) {
            if (position_ >= end || (phase_ > 0 && position_ + 1 >= end && !sourceEnded_)) {
                if (sourceEnded_ && position_ >= end)
                    ended_ = true;
                else
                    stalled = true;
                break;
            }
            const std::size_t k = static_cast<std::size_t>(position_ - stageStart_) * 2;
            float l = stage_[k], r = stage_[k + 1];
            if (phase_ > 0 && position_ + 1 < end) {
                const float t = static_cast<float>(phase_);
                l += (stage_[k + 2] - l) * t;
                r += (stage_[k + 3] - r) * t;
            }
            const float vol = vs.active ? vs.at(std::min(vs.total, vs.done + j + 1)) : attrib[bass::kAttribVol];
            const float pan = ps.active ? ps.at(std::min(ps.total, ps.done + j + 1)) : attrib[bass::kAttribPan];
            float* o = out + static_cast<std::size_t>(done + j) * outChannels + first;
            o[0] += l * vol * std::min(1.0f, 1.0f - pan);
            o[1] += r * vol * std::min(1.0f, 1.0f + pan);
            phase_ += step;
            const double whole = std::floor(phase_);
            phase_ -= whole;
            position_ += static_cast<std::int64_t>(whole);
        }
        if (position_ > end)
            position_ = end; // holding the last frame at a rate change
        consumed(from, position_);
        advanceSlides(j);
        done += j;
        if (position_ >= end && sourceEnded_)
            ended_ = true;
        fireSyncs(events, ended_, done);
        if (position_ - stageStart_ > 2 * kKeepBehind) {
            const std::int64_t drop = position_ - stageStart_ - kKeepBehind;
            stage_.erase(stage_.begin(), stage_.begin() + drop * 2);
            raw_.erase(raw_.begin(), raw_.begin() + drop * ring_.channels());
            stageStart_ += drop;
        }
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
