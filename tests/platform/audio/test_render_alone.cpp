// The render call takes no lock a caller holds: a caller that holds the
// engine's lock (a BASS_ call the scheduler preempted, or one that waits)
// holds up no sound. Through a real output, SDL's disk driver, whose thread
// renders on by itself.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/channel.h"
#include "audio/engine.h"
#include "audio/output.h"
#include "audio_fixtures.h"
#include "temphome.h"

namespace {

using namespace kolvarin;
using namespace kolvarin::audio;
using namespace ktest::audio;
using Clock = std::chrono::steady_clock;

constexpr std::uintmax_t kFrameBytes = 2 * sizeof(float);
constexpr std::uintmax_t kHalfSecond = 22050 * kFrameBytes;
// Longer than any machine takes for half a second of the disk driver's sound.
constexpr std::chrono::seconds kMostWait{10};

std::uintmax_t captured(const std::filesystem::path& capture)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(capture, error);
    return error ? 0 : size;
}

TEST(RenderAloneTest, HalfASecondHeldByACallerSoundsWhole)
{
    const std::filesystem::path dc = mediaDir() / "dc_alone.wav";
    writeWav(dc, 44100, 2, makeSamples(10 * 44100, 2, [](int, int) { return 0.5; }));
    const std::filesystem::path capture = mediaDir() / "captured-alone.raw";
    const ktest::ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    const ktest::ScopedEnvironment file("SDL_DISKAUDIOFILE", capture.string());
    const ktest::ScopedEnvironment delay("SDL_DISKAUDIODELAY", "5");
    ASSERT_TRUE(BASS_SetConfig(bass::kConfigBuffer, 20));
    const bool started = BASS_Init(-1, 44100, 0, nullptr, nullptr);
    bool sounding = false;
    std::uintmax_t heldFrom = 0, heldTo = 0;
    if (started) {
        const HSTREAM stream = BASS_StreamCreateFile(false, dc.c_str(), 0, 0, 0);
        EXPECT_TRUE(BASS_ChannelPlay(stream, false));
        // A tenth of a second mixed: what the capture holds from here on is the file.
        for (const auto until = Clock::now() + kMostWait; !sounding && Clock::now() < until;) {
            sounding = BASS_ChannelGetPosition(stream, bass::kPosByte) >= 4410 * 4;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        {
            std::lock_guard held(Engine::get().mutex);
            heldFrom = (captured(capture) + kFrameBytes - 1) / kFrameBytes * kFrameBytes;
            for (const auto until = Clock::now() + kMostWait;
                 captured(capture) < heldFrom + kHalfSecond && Clock::now() < until;)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            heldTo = captured(capture) / kFrameBytes * kFrameBytes;
        }
        BASS_Free();
        const SdlAudioUse closed;
    }
    BASS_SetConfig(bass::kConfigBuffer, 500);
    ASSERT_TRUE(started) << BASS_ErrorGetCode();
    ASSERT_TRUE(sounding) << "the file never played";
    ASSERT_GE(heldTo, heldFrom + kHalfSecond) << "the render waited for the lock";
    std::vector<float> samples((heldTo - heldFrom) / sizeof(float));
    std::ifstream in(capture, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(heldFrom));
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    ASSERT_TRUE(in);
    std::size_t off = 0;
    for (const float s : samples)
        off += std::abs(s - 0.5f) > 1e-3f;
    EXPECT_EQ(off, 0u) << "of " << samples.size() << " samples mixed while the lock was held";
}

// Whether a source was destroyed, and on which thread.
struct Destroyed {
    std::thread::id on;
    std::atomic<bool> done{false};
};

// A constant 0.5 on both sides, without end.
class DcSource final : public PcmSource {
public:
    explicit DcSource(std::shared_ptr<Destroyed> destroyed) : destroyed_(std::move(destroyed)) {}
    ~DcSource() override
    {
        destroyed_->on = std::this_thread::get_id();
        destroyed_->done.store(true, std::memory_order_release);
    }
    PcmFormat format() const override { return {44100, 2, 0, 16}; }
    std::int64_t length() const override { return -1; }
    std::int64_t read(float* out, std::int64_t frames, ReadStatus& status) override
    {
        std::fill(out, out + 2 * frames, 0.5f);
        status = ReadStatus::Ok;
        return frames;
    }
    bool seek(std::int64_t) override { return true; }
    std::int64_t filePosition(DWORD) const override { return -1; }

private:
    std::shared_ptr<Destroyed> destroyed_;
};

// A stream freed while the output's thread mixes it is handed back by the
// render and destroyed by the free, on the caller's thread, before it returns.
TEST(RenderAloneTest, AStreamFreedWhilePlayingIsDestroyedByTheFree)
{
    const ktest::ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    const ktest::ScopedEnvironment file("SDL_DISKAUDIOFILE", (mediaDir() / "captured-freed.raw").string());
    const ktest::ScopedEnvironment delay("SDL_DISKAUDIODELAY", "5");
    ASSERT_TRUE(BASS_SetConfig(bass::kConfigBuffer, 20));
    const bool started = BASS_Init(-1, 44100, 0, nullptr, nullptr);
    const auto destroyed = std::make_shared<Destroyed>();
    bool mixed = false, freed = false, destroyedByFree = false;
    if (started) {
        HSTREAM stream = 0;
        {
            Engine& engine = Engine::get();
            std::lock_guard lock(engine.mutex);
            stream = engine.add(std::make_shared<Channel>(std::make_unique<DcSource>(destroyed), 0, "dc"));
        }
        EXPECT_TRUE(BASS_ChannelPlay(stream, false));
        for (const auto until = Clock::now() + kMostWait; !mixed && Clock::now() < until;) {
            mixed = BASS_ChannelGetPosition(stream, bass::kPosByte) >= 4410 * 4;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        freed = BASS_StreamFree(stream);
        destroyedByFree =
            destroyed->done.load(std::memory_order_acquire) && destroyed->on == std::this_thread::get_id();
        BASS_Free();
        const SdlAudioUse closed;
    }
    BASS_SetConfig(bass::kConfigBuffer, 500);
    ASSERT_TRUE(started) << BASS_ErrorGetCode();
    EXPECT_TRUE(mixed);
    EXPECT_TRUE(freed);
    EXPECT_TRUE(destroyedByFree) << "not by the free, or not on its thread";
}

} // namespace
