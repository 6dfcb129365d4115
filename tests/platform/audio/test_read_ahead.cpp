// A source that stops answering (a slow disk, a drive spinning up) holds up
// neither the mixer nor the other channels: its reads run ahead on a thread
// of its own, and the mixer only takes what that thread has queued.

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/userfaultfd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "audio/channel.h"
#include "audio/engine.h"
#include "audio/offline.h"
#include "audio/read_ahead_source.h"
#include "audio_fixtures.h"
#include "temphome.h"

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

// A file's bytes in memory whose pages past the first `open` bytes are
// served only once let go (userfaultfd): a read of them waits, as on a disk
// that stopped answering. Let go by itself after kMostHeld, so that a reader
// that waits for it cannot hang the test.
class HeldMemory {
public:
    static constexpr std::chrono::seconds kMostHeld{10};

    HeldMemory(const std::string& bytes, std::size_t open) : open_(open)
    {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        size_ = bytes.size();
        mapped_ = (size_ + page - 1) / page * page;
        pages_.assign(bytes.begin(), bytes.end());
        pages_.resize(mapped_);
        fd_ = static_cast<int>(::syscall(SYS_userfaultfd, O_CLOEXEC | O_NONBLOCK));
        if (fd_ < 0)
            return;
        uffdio_api api{};
        api.api = UFFD_API;
        void* at = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (::ioctl(fd_, UFFDIO_API, &api) != 0 || at == MAP_FAILED)
            return;
        base_ = static_cast<char*>(at);
        uffdio_register range{};
        range.range = {reinterpret_cast<std::uintptr_t>(base_), mapped_};
        range.mode = UFFDIO_REGISTER_MODE_MISSING;
        if (::ioctl(fd_, UFFDIO_REGISTER, &range) != 0)
            return;
        page_ = page;
        server_ = std::thread([this] { serve(); });
    }
    ~HeldMemory()
    {
        letGo();
        stop_ = true;
        if (server_.joinable())
            server_.join();
        if (base_)
            ::munmap(base_, mapped_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ready() const { return server_.joinable(); }
    const void* data() const { return base_; }
    std::size_t size() const { return size_; }
    // A read waits at the held part.
    bool holding() const { return holding_; }
    void letGo() { letGo_ = true; }
    // Let go by itself, the reader having waited kMostHeld.
    bool timedOut() const { return timedOut_; }

private:
    void serve()
    {
        std::vector<std::uintptr_t> waiting;
        const auto start = std::chrono::steady_clock::now();
        while (!stop_) {
            if (!letGo_ && holding_ && std::chrono::steady_clock::now() - start > kMostHeld)
                timedOut_ = letGo_ = true;
            if (letGo_) {
                for (const std::uintptr_t at : waiting)
                    copy(at);
                waiting.clear();
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            uffd_msg message{};
            if (::read(fd_, &message, sizeof message) != sizeof message || message.event != UFFD_EVENT_PAGEFAULT)
                continue;
            const std::uintptr_t at = message.arg.pagefault.address & ~(page_ - 1);
            if (letGo_ || at - reinterpret_cast<std::uintptr_t>(base_) < open_) {
                copy(at);
            } else {
                holding_ = true;
                waiting.push_back(at);
            }
        }
    }
    void copy(std::uintptr_t at)
    {
        uffdio_copy c{};
        c.dst = at;
        c.src = reinterpret_cast<std::uintptr_t>(pages_.data()) + (at - reinterpret_cast<std::uintptr_t>(base_));
        c.len = page_;
        ::ioctl(fd_, UFFDIO_COPY, &c);
    }

    const std::size_t open_;
    std::size_t size_ = 0, mapped_ = 0, page_ = 0;
    std::vector<char> pages_;
    int fd_ = -1;
    char* base_ = nullptr;
    std::atomic<bool> holding_{false}, letGo_{false}, timedOut_{false}, stop_{false};
    std::thread server_;
};

// Through a real output (SDL's disk driver, in a thread of its own at many
// times real time): the new track is a file whose reads stop answering
// after its first half megabyte; the old one, beside it, plays on.
TEST(HeldFileTest, AFileWhoseReadsStopHoldsUpNeitherTheMixerNorTheOtherTrack)
{
    const std::filesystem::path wav = mediaDir() / "held_tone.wav";
    writeWav(wav, 44100, 2, makeSamples(10 * 44100, 2, [](int i, int) { return 0.3 * std::sin(i * 0.05); }));
    std::ifstream in(wav, std::ios::binary);
    HeldMemory held(std::string(std::istreambuf_iterator<char>(in), {}), 512 * 1024);
    if (!held.ready())
        GTEST_SKIP() << "userfaultfd is not available here";
    const std::filesystem::path old = silentWav("held_old.wav", 600); // 8 kHz mono
    const std::filesystem::path capture = mediaDir() / "captured-held.raw";
    const ktest::ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    const ktest::ScopedEnvironment file("SDL_DISKAUDIOFILE", capture.string());
    const ktest::ScopedEnvironment delay("SDL_DISKAUDIODELAY", "1");
    ASSERT_TRUE(BASS_SetConfig(bass::kConfigBuffer, 20));
    const bool started = BASS_Init(-1, 44100, 0, nullptr, nullptr);
    bool heldFirst = false, oldPlayedOn = false;
    if (started) {
        const HSTREAM oldTrack = BASS_StreamCreateFile(false, old.c_str(), 0, 0, 0);
        const HSTREAM newTrack = BASS_StreamCreateFile(true, held.data(), 0, held.size(), 0);
        EXPECT_TRUE(BASS_ChannelPlay(oldTrack, false));
        EXPECT_TRUE(BASS_ChannelPlay(newTrack, false));
        while (!held.holding() && !held.timedOut())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const QWORD from = BASS_ChannelGetPosition(oldTrack, bass::kPosByte);
        heldFirst = !held.timedOut();
        // Half a second of the old track while the new one is held.
        while (!oldPlayedOn && !held.timedOut()) {
            oldPlayedOn = BASS_ChannelGetPosition(oldTrack, bass::kPosByte) >= from + 4000 * 2; // frames of 2 bytes
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        oldPlayedOn = oldPlayedOn && !held.timedOut();
        held.letGo();
        BASS_Free();
        const kolvarin::audio::SdlAudioUse closed;
    }
    BASS_SetConfig(bass::kConfigBuffer, 500);
    ASSERT_TRUE(started) << BASS_ErrorGetCode();
    EXPECT_TRUE(heldFirst) << "the mixer waited for the held file";
    EXPECT_TRUE(oldPlayedOn) << "the old track stopped while the new one was held";
}

} // namespace
