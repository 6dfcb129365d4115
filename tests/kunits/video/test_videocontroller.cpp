// The video controller on the side's own display, with a view that records
// what the controller asks of a window: a played file's tracks as lists whose
// ids select their streams, and display modes, zooms and ratios told as
// they are applied.
#include "video/videocontroller.h"

#include <string>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "media/core/graphif.h"
#include "media_fixtures.h"
#include "playback/ksystem.h"
#include "video/dskitfiltergraph.h"
#include "video/videotracks.h"
#include "videoplay_fixture.h"

using namespace kolvarin;
using namespace kolvarin::video;
namespace fx = ktest::media;

namespace {

// What the controller asked, and what it told, in order.
class RecordingView : public TKVideoView {
public:
    void ShowMode(uint8_t mode) override { Steps.push_back("show " + std::to_string(mode)); }
    void SizeClient(QSize size) override { Sizes.push_back(size); }
    void ShowText(const std::u16string& text, int) override { Texts.push_back(text); }
    std::vector<std::string> Steps;
    std::vector<QSize> Sizes;
    std::vector<std::u16string> Texts;
};

class VideoControllerTest : public ktest::VideoPlayFixture {
protected:
    void SetUp() override
    {
        VideoPlayFixture::SetUp();
        StartSystem();
        PlaySystem = system.get();
        controller = std::make_unique<TKVideoController>(side->Display(), view);
        tracks = controller->TracksChanged.Connect([this](TKTrackMenu menu) { changed.push_back(menu); });
        modes = controller->ModeChanged.Connect(
            [this](const TKVideoModes& m) { view.Steps.push_back("changed " + std::to_string(m.Display)); });
    }
    void TearDown() override
    {
        tracks.Disconnect();
        modes.Disconnect();
        controller.reset();
        VideoPlayFixture::TearDown();
    }
    void Play(const std::filesystem::path& clip)
    {
        system->Play(Add(clip));
        QCoreApplication::processEvents();
        ASSERT_TRUE(SysActive);
    }
    // Whether the splitter plays the stream.
    bool Enabled(int stream)
    {
        const auto graph = side->FilterGraph().Query<media::IFilterGraph>();
        const TKGraphFilters filters = FindGraphFilters(graph.get());
        uint32_t flags = 0;
        filters.Splitter->Info(stream, nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr);
        return flags & media::AMSTREAMSELECTINFO_ENABLED;
    }

    RecordingView view;
    std::unique_ptr<TKVideoController> controller;
    std::vector<TKTrackMenu> changed;
    TKConnection tracks, modes;
};

} // namespace

TEST_F(VideoControllerTest, AFilesSoundsAreAListWhoseIdsSelectTheirStreams)
{
    Play(fx::MkvFixture());
    controller->Prepare(false);
    controller->ReadTracks();
    using enum TKTrackMenu;
    EXPECT_EQ(changed, (std::vector<TKTrackMenu>{Audio, Subtitles, JumpTo, Audio, Subtitles}))
        << "each list emptied, then a file's filled";
    const TKTrackList& audio = controller->Tracks(Audio);
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(audio[0].Id, 1);
    EXPECT_EQ(audio[1].Id, 2);
    EXPECT_EQ(audio[1].Caption, u"German - Комментарий");
    EXPECT_FALSE(audio[0].Checked || audio[1].Checked);

    changed.clear();
    controller->SelectTrack(Audio, 2);
    EXPECT_EQ(changed, (std::vector<TKTrackMenu>{Audio}));
    EXPECT_TRUE(controller->Tracks(Audio)[1].Checked);
    EXPECT_TRUE(Enabled(2)); // the splitter's second sound
    EXPECT_FALSE(Enabled(1));
    EXPECT_EQ(view.Texts.size(), 1u) << "the choice shows on the screen";

    // Ids of no choice change nothing and tell nothing.
    changed.clear();
    view.Texts.clear();
    for (const int id : {0, 3, -1})
        controller->SelectTrack(Audio, id);
    controller->SelectTrack(JumpTo, 1);
    EXPECT_TRUE(changed.empty());
    EXPECT_TRUE(view.Texts.empty());
    EXPECT_TRUE(controller->Tracks(Audio)[1].Checked);

    // The next sound after the last is the first.
    controller->NextTrack(Audio);
    EXPECT_TRUE(controller->Tracks(Audio)[0].Checked);
    EXPECT_FALSE(controller->Tracks(Audio)[1].Checked);
    EXPECT_TRUE(Enabled(1));
    system->Stop(true);
}

TEST_F(VideoControllerTest, AModeIsEnteredOnlyWithAGraphAfterTheWindowHasMovedTheDisplay)
{
    for (const uint8_t mode : {vdmWindow, vdmFullscreen})
        EXPECT_FALSE(controller->SetMode(mode)) << "no graph yet";
    EXPECT_TRUE(view.Steps.empty());

    Play(fx::MkvFixture());
    EXPECT_TRUE(controller->SetMode(vdmDesktop));
    ASSERT_GE(view.Steps.size(), 2u);
    EXPECT_EQ(view.Steps[0], "show 3");
    EXPECT_EQ(view.Steps[1], "changed 3") << "the menus tick the mode once the window shows it";
    EXPECT_EQ(controller->Modes().Display, vdmDesktop);
    for (const uint8_t mode : {uint8_t(vdmNone), uint8_t(4)})
        EXPECT_FALSE(controller->SetMode(mode)) << int(mode);
    EXPECT_EQ(controller->Modes().Display, vdmDesktop);

    // A zoom sizes the window only when asked to or allowed by the settings.
    view.Sizes.clear();
    Config->AutoVideoResize = false;
    controller->SetWindowZoom(50, false);
    EXPECT_TRUE(view.Sizes.empty());
    EXPECT_EQ(controller->Modes().WindowZoom, 50);
    controller->SetWindowZoom(50, true);
    EXPECT_EQ(view.Sizes, (std::vector<QSize>{QSize(fx::kWidth / 2, fx::kHeight / 2)}));

    // A stop leaves no mode.
    view.Steps.clear();
    controller->Reset();
    EXPECT_EQ(view.Steps, (std::vector<std::string>{"changed 0"}));
    system->Stop(true);
}
