// A source that stops answering (a slow disk, a drive spinning up) holds up
// neither the mixer nor the other channels: its reads run ahead on a thread
// of its own, and the mixer only takes what that thread has queued.

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "audio/channel.h"
#include "audio/engine.h"
#include "audio/offline.h"
#include "audio/read_ahead_source.h"
#include "audio_fixtures.h"

namespace {

using namespace kolvarin;
using namespace kolvarin::audio;
using namespace ktest::audio;

// Held shut until opened; opened for good by the source's interrupt.
class Door {
public:
    void open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Frame i of both sides holds (i + 1) / 65536, so a frame tells where it was
// and silence is no frame. The read that would cross frame heldAt waits at
// the door.
class HeldSource final : public PcmSource {
public:
    HeldSource(std::int64_t heldAt, std::shared_ptr<Door> door) : heldAt_(heldAt), door_(std::move(door)) {}
    PcmFormat format() const override { return {44100, 2, 0, 16}; }
    std::int64_t length() const override { return -1; }
    std::int64_t read(float* out, std::int64_t frames, ReadStatus& status) override
    {
        if (next_ + frames > heldAt_)
            door_->pass();
        for (std::int64_t i = 0; i < frames; ++i, ++next_)
            out[2 * i] = out[2 * i + 1] = static_cast<float>(next_ + 1) / 65536;
        status = ReadStatus::Ok;
        return frames;
    }
    bool seek(std::int64_t frame) override
    {
        next_ = frame;
        return true;
    }
    std::int64_t filePosition(DWORD) const override { return -1; }
    void interrupt() override { door_->open(); }

private:
    std::int64_t next_ = 0;
    const std::int64_t heldAt_;
    std::shared_ptr<Door> door_;
};

class HeldSourceTest : public OfflineAudioTest {
protected:
    static constexpr std::int64_t kHeldAt = 8192;
    static constexpr int kPeriod = 441; // 10 ms

    void SetUp() override
    {
        OfflineAudioTest::SetUp();
        Engine& engine = Engine::get();
        std::lock_guard lock(engine.mutex);
        held_ = engine.add(std::make_shared<Channel>(
            makeReadAheadSource(std::make_unique<HeldSource>(kHeldAt, door_), {}), 0, "held"));
    }
    // The frame number in the right side of output frame k; -1 for silence.
    static std::int64_t heldFrameAt(const std::vector<float>& out, std::size_t k)
    {
        return std::llround(out[2 * k + 1] * 65536) - 1;
    }

    std::shared_ptr<Door> door_ = std::make_shared<Door>();
    HSTREAM held_ = 0;
};

// As at a cross-fade: the old track sounds on the left, the new one, whose
// disk stops answering, on the right. Half a second of output is mixed
// while it is held, the old track in every frame of it; the new one plays
// what was queued, then falls silent, then goes on from the very next frame
// once let go.
TEST_F(HeldSourceTest, TheMixerAndTheOtherChannelsGoOnWhileASourceIsHeld)
{
    const std::filesystem::path dc = mediaDir() / "dc_held.wav";
    writeWav(dc, 44100, 2, makeSamples(2 * 44100, 2, [](int, int) { return 0.5; }));
    const HSTREAM old = open(dc);
    ASSERT_NE(old, 0u);
    ASSERT_TRUE(BASS_ChannelSetAttribute(old, bass::kAttribPan, -1.0f));
    ASSERT_TRUE(BASS_ChannelSetAttribute(held_, bass::kAttribPan, 1.0f));
    ASSERT_TRUE(BASS_ChannelPlay(old, false));
    ASSERT_TRUE(BASS_ChannelPlay(held_, false));

    std::int64_t last = -1;
    const auto follow = [&](const std::vector<float>& out) {
        for (std::size_t k = 0; k < out.size() / 2; ++k) {
            const std::int64_t frame = heldFrameAt(out, k);
            if (frame < 0)
                continue;
            ASSERT_EQ(frame, last + 1) << "no frame lost or repeated";
            last = frame;
        }
    };
    for (int period = 0; period < 50; ++period) {
        const std::vector<float> out = pull(kPeriod);
        for (std::size_t k = 0; k < out.size() / 2; ++k)
            ASSERT_NEAR(out[2 * k], 0.5f, 1e-4f) << "the old track, period " << period;
        follow(out);
    }
    EXPECT_LT(last, kHeldAt);
    EXPECT_LE(BASS_ChannelGetPosition(held_, bass::kPosByte) / 4, static_cast<QWORD>(kHeldAt));

    door_->open();
    for (int period = 0; period < 1000 && last < kHeldAt + 4 * kPeriod; ++period) {
        follow(pull(kPeriod));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(last, kHeldAt + 4 * kPeriod) << "it goes on once let go";
}

// A seek while the reading thread is held is done once it is let go; what
// that thread read before the seek is never heard.
TEST_F(HeldSourceTest, ASeekWhileHeldDropsWhatWasReadBeforeIt)
{
    ASSERT_TRUE(BASS_ChannelPlay(held_, false));
    std::vector<float> out;
    for (int period = 0; period < 20; ++period)
        out = pull(kPeriod);
    EXPECT_EQ(heldFrameAt(out, 0), -1) << "held by now";

    constexpr std::int64_t kTarget = 50000;
    ASSERT_TRUE(BASS_ChannelSetPosition(held_, kTarget * 4, bass::kPosByte));
    door_->open();
    std::int64_t first = -1;
    for (int period = 0; period < 1000 && first < 0; ++period) {
        out = pull(kPeriod);
        for (std::size_t k = 0; k < out.size() / 2 && first < 0; ++k)
            first = heldFrameAt(out, k);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(first, kTarget);
}

} // namespace
