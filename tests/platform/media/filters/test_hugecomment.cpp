// An Ogg video whose comment is huge opens on the video side as the same
// file with a small comment does, without the comment held.
#include <gtest/gtest.h>

#include "media/core/controlif.h"
#include "media/core/filterbase.h"
#include "media/core/uuids.h"
#include "media/filters/mediadet.h"
#include "media_fixtures.h"
#include "peakmemory.h"
#include "temphome.h"

using namespace kolvarin::media;
namespace fx = ktest::media;

namespace {

// 32 << 20 is 33554432 bytes (32 MiB), a comment far larger than anything else in the fixture.
constexpr std::size_t kHugeComment = std::size_t{32} << 20;

// What one file reports through both the detector and the splitter, so that the plain and huge
// runs can be compared field by field.
struct Opened {
    int32_t streams = 0;
    double seconds = 0;
    bool picture = false; // a frame decoded
    int pins = 0;
    int64_t duration = 0;
    long peakKiB = 0;
};

Opened Open(const std::filesystem::path& file)
{
    Opened opened;
    // The peak is reset first, so that the difference at the end counts only what this open added.
    ktest::ResetPeak();
    const long before = ktest::PeakKiB();
    {
        auto det = CreateInstance<IMediaDet>(CLSID_MediaDet);
        if (det && det->put_Filename(fx::FileName(file)) == S_OK) {
            det->get_OutputStreams(&opened.streams);
            // Stream 0 is selected so that the length and the frame below both come from the first
            // stream.
            det->put_CurrentStream(0);
            det->get_StreamLength(&opened.seconds);
            ktest::TempDir dir;
            // Decoding an 80x60 frame at one second proves the video is readable; the bitmap goes
            // into a temporary directory.
            opened.picture = det->WriteBitmapBits(1.0, 80, 60, fx::FileName(dir.path() / "frame.bmp")) == S_OK;
        }
        auto splitter = CreateInstance<IBaseFilter>(CLSID_MediaSplitter);
        if (splitter && splitter.as<IFileSourceFilter>()->Load(fx::FileName(file), nullptr) == S_OK) {
            ComPtr<IEnumPins> pins;
            splitter->EnumPins(pins.put());
            // The loop counts one pin for each S_OK from Next and stops on the first other result.
            for (ComPtr<IPin> pin; pins->Next(1, pin.put(), nullptr) == S_OK;)
                ++opened.pins;
            splitter.as<IMediaSeeking>()->GetDuration(&opened.duration);
        }
    }
    opened.peakKiB = ktest::PeakKiB() - before;
    return opened;
}

} // namespace

TEST(HugeOggComment, TheDetectorAndTheSplitterOpenTheVideoWithoutHoldingIt)
{
    // A 16-byte comment gives the baseline that the huge file must match.
    const Opened plain = Open(fx::OggCommentedFixture(16));
    const Opened huge = Open(fx::OggCommentedFixture(kHugeComment));
    EXPECT_EQ(plain.streams, 2);
    EXPECT_EQ(huge.streams, plain.streams);
    EXPECT_NEAR(plain.seconds, 2.0, 0.1);
    EXPECT_DOUBLE_EQ(huge.seconds, plain.seconds);
    EXPECT_TRUE(plain.picture);
    EXPECT_TRUE(huge.picture);
    EXPECT_EQ(plain.pins, 2);
    EXPECT_EQ(huge.pins, plain.pins);
    EXPECT_EQ(huge.duration, plain.duration);
    // The limit is 33554432 / 1024 / 2 = 16384 KiB, so holding even half of the comment at once
    // fails the test.
    EXPECT_LT(huge.peakKiB, long(kHugeComment / 1024 / 2)) << "the comment was held";
}
