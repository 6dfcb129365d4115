// The position bar under the mouse: a click on its track seeks there, for
// an MP3 (the audio library), an MKV and a DVD (the media framework); the
// time display shows where playback went on.
#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "audio_fixtures.h"
#include "dvd_fixture.h"
#include "journey.h"
#include "media_fixtures.h"

namespace ktest {
namespace {

class SeekBarJourney : public Journey {
protected:
    // Plays the medium, waits until its time runs past `after` seconds and
    // clicks the position bar's track at `share` of its length. True when
    // the time display then comes to [low, high] and runs on from there.
    bool ClickTrack(const std::string& medium, int after, double share, int low, int high)
    {
        return Seek(medium, after, share, low, high, false);
    }
    // The same with the thumb dragged there from where it is.
    bool DragThumb(const std::string& medium, int after, double share, int low, int high)
    {
        return Seek(medium, after, share, low, high, true);
    }

private:
    // Where the thumb is shown on the track: the middle of the places where
    // its picture matches, as a flat thumb matches a pixel either way.
    std::optional<int> ThumbCentre()
    {
        const kolvarin::TKSSeekBar& bar = BuiltinSkinPictures().Main.ProgressSeekBar;
        std::vector<int> found;
        const auto thumb = std::span(bar.BarBitmaps).first(1);
        for (int x = bar.BgFormPos.X; x <= bar.BgFormPos.X + bar.BgSize.Width - bar.BarSize.Width; ++x)
            if (ShownPicture(Main().Id, x, bar.BgFormPos.Y, thumb) == 0)
                found.push_back(x);
        if (found.empty())
            return std::nullopt;
        return found[found.size() / 2] + bar.BarSize.Width / 2;
    }

    bool Seek(const std::string& medium, int after, double share, int low, int high, bool drag)
    {
        // The main window asked for in the top-left corner, away from the
        // video window in the middle; where it still ends up under it, the
        // user brings it to the front (below).
        kolvarin::TKConfig config = StoredConfig();
        config.MainPos = {20, 20};
        StoreConfig(config);
        if (!Start({medium}))
            return false;
        std::optional<int> shown;
        const auto readable = [&] {
            // A video window may open over the main window: the user brings
            // the main window to the front.
            shown = ShownSeconds();
            if (!shown)
                X().Activate(Main().Id);
            return shown.has_value();
        };
        if (!WaitUntil([&] { return readable() && *shown >= after; }, std::chrono::seconds(20))) {
            ADD_FAILURE() << "the time display reads " << (shown ? std::to_string(*shown) : "nothing");
            return false;
        }
        // The press must reach the main window, not one opening over it.
        X().Activate(Main().Id);
        const kolvarin::TKSSeekBar& bar = BuiltinSkin().Main.ProgressSeekBar;
        const int y = bar.BgFormPos.Y + bar.BgSize.Height / 2;
        const int to = bar.BgFormPos.X + static_cast<int>(bar.BgSize.Width * share);
        if (drag) {
            const std::optional<int> thumb = ThumbCentre();
            if (!thumb) {
                ADD_FAILURE() << "the thumb is not in sight";
                return false;
            }
            X().Drag(Main().Id, *thumb, y, to, y);
        } else {
            X().Click(Main().Id, to, y);
        }
        if (!WaitUntil([&] { return readable() && *shown >= low && *shown <= high; }, std::chrono::seconds(5))) {
            ADD_FAILURE() << "after the click the time display reads " << (shown ? std::to_string(*shown) : "nothing");
            return false;
        }
        const int landed = *shown;
        if (!WaitUntil([&] { return readable() && *shown >= landed + 2 && *shown <= landed + 4; },
                       std::chrono::seconds(5))) {
            ADD_FAILURE() << "from " << landed << " the time display went to "
                          << (shown ? std::to_string(*shown) : "nothing");
            return false;
        }
        return true;
    }
};

TEST_F(SeekBarJourney, AClickOnTheTrackSeeksAnMp3)
{
    const auto wav = MakeTracks({"Quiet"}, 60).front();
    const auto mp3 = wav.parent_path() / "Quiet.mp3";
    ASSERT_TRUE(audio::encode(wav, "-c:a libmp3lame -b:a 64k", mp3));
    EXPECT_TRUE(ClickTrack(mp3.string(), 1, 0.75, 43, 47));
}

TEST_F(SeekBarJourney, AClickOnTheTrackSeeksAnMkv)
{
    EXPECT_TRUE(ClickTrack(media::TimedClip("seekbar.mkv", 60, 160, 120, 10).string(), 1, 0.75, 43, 47));
}

TEST_F(SeekBarJourney, AClickOnTheTrackSeeksADvdJustStarted)
{
    // The disc's first title (30 s) plays at once; the click comes within
    // its first seconds.
    EXPECT_TRUE(ClickTrack(media::WideDvdFixture().string(), 1, 0.75, 21, 24));
}

TEST_F(SeekBarJourney, DraggingTheThumbSeeksADvdJustStarted)
{
    EXPECT_TRUE(DragThumb(media::WideDvdFixture().string(), 0, 0.75, 21, 24));
}

} // namespace
} // namespace ktest
