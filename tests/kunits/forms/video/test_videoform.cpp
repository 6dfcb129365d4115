/*
 * Tests of the video window's form around an opened clip: the zoom, ratio and digital-zoom menu
 * items go through the controller, which sizes the form and shapes the picture, and the menus tick
 * what it applied. Other tests cover the display modes, which need an open graph, the resizer and
 * caption bar keeping their places, stream menus disabled when empty, the script choice dialog,
 * and configuration changes reaching a playing video. Tests that need a graph call Open with a
 * clip first.
 */
#include <QColor>
#include <QSignalSpy>

#include "forms/video/fullscreencontrol.h"
#include "media/video/videorenderer.h"
#include "scripteddialogs.h"
#include "video/videogeometry.h"
#include "videoformfixture.h"

using namespace kolvarin;
namespace fx = ktest::media;
using ktest::VideoFormTest;
using enum video::TKRatioMode;
using video::AspectRatioRect;

namespace {

// Compares a pixel with a 0xRRGGBB colour, allowing 16 levels per channel so small shifts in the
// shown picture still pass; for example 0xFF8000 expects red 255, green 128 and blue 0.
void ExpectColour(const QImage& image, QPoint at, unsigned rgb)
{
    const QColor c = image.pixelColor(at);
    EXPECT_NEAR(c.red(), int(rgb >> 16 & 0xFF), 16);
    EXPECT_NEAR(c.green(), int(rgb >> 8 & 0xFF), 16);
    EXPECT_NEAR(c.blue(), int(rgb & 0xFF), 16);
}

} // namespace

TEST_F(VideoFormTest, ZoomSizesTheClientAreaToThePercentOfTheVideo)
{
    Open(fx::TimedClip("pal.mp4", 1, 720, 576, 25));
    ASSERT_EQ(form_->Controller().VideoSize(), QSize(720, 576));
    form_->Menus().ZoomItems[3]->trigger(); // 100 %
    EXPECT_EQ(form_->size(), QSize(720, 576)); // the old rule gave 700 x 500
    EXPECT_TRUE(form_->Menus().ZoomItems[3]->isChecked());
    form_->Controller().SetWindowZoom(50, false); // no AutoVideoResize, no force: only the tick
    EXPECT_EQ(form_->size(), QSize(720, 576));
    EXPECT_TRUE(form_->Menus().ZoomItems[1]->isChecked());
    EXPECT_FALSE(form_->Menus().ZoomItems[3]->isChecked());
    // With AutoVideoResize set, the same call resizes the form: 50 % of 720 x 576 gives 360 x 288.
    config_.AutoVideoResize = true;
    form_->Controller().SetWindowZoom(50, false);
    EXPECT_EQ(form_->size(), QSize(360, 288));
}

TEST_F(VideoFormTest, RatioItemsStoreTheModeAndShapeThePicture)
{
    Open(fx::Mp4Fixture());
    form_->resize(400, 400);
    QCoreApplication::processEvents();
    // The display's rect is read only after the resize has been processed, so the expected picture
    // rects below are for the 400 x 400 area.
    const QRect display = form_->VideoDisplay().rect();
    form_->Menus().RatioItems[rm169]->trigger();
    EXPECT_EQ(config_.Ratio.Mode, rm169);
    EXPECT_TRUE(form_->Menus().RatioItems[rm169]->isChecked());
    EXPECT_EQ(PictureRect(), AspectRatioRect(rm169, display, {fx::kWidth, fx::kHeight}, 0, 0));
    // In the square display a 16:9 picture takes the full width and leaves bars above and below,
    // which the next check confirms.
    EXPECT_EQ(PictureRect().width(), display.width());
    EXPECT_LT(PictureRect().height(), display.height());

    // A user ratio of 0:0 is the video's own shape, not a division by zero.
    config_.Ratio.User = {0, 0};
    form_->Menus().RatioItems[rmUserdef]->trigger();
    EXPECT_EQ(PictureRect(), AspectRatioRect(rmLetterbox, display, {fx::kWidth, fx::kHeight}, 0, 0));
    // Choosing another ratio unticks the one chosen before.
    EXPECT_FALSE(form_->Menus().RatioItems[rm169]->isChecked());

    form_->Menus().RatioItems[rmStretched]->trigger();
    // Stretched ignores the video's shape and fills the whole display rect.
    EXPECT_EQ(PictureRect(), display);
    // The picture fills it: its left and right halves show their colours.
    const QImage shown = GrabVideoWindow(form_->VideoDisplay().GetFilter().get());
    ASSERT_FALSE(shown.isNull());
    ExpectColour(shown, {shown.width() / 4, shown.height() / 2}, fx::kLeftColour);
    ExpectColour(shown, {shown.width() * 3 / 4, shown.height() / 2}, fx::kRightColour);
}

TEST_F(VideoFormTest, ModeClicksNeedAnActiveGraph)
{
    // With no video opened, the full-screen item leaves everything as it was: no tick, no display
    // mode, and the form stays shown.
    form_->show();
    form_->Menus().Fullscreen1->trigger();
    EXPECT_FALSE(form_->Menus().Fullscreen1->isChecked());
    EXPECT_EQ(form_->Controller().Modes().Display, video::vdmNone);
    EXPECT_TRUE(form_->isVisible());

    Open(fx::Mp4Fixture());
    form_->Menus().Fullscreen1->trigger();
    EXPECT_TRUE(form_->Menus().Fullscreen1->isChecked());
    EXPECT_EQ(form_->Controller().Modes().Display, video::vdmFullscreen);
    // In full screen the form itself hides while the display widget shows the picture full screen.
    EXPECT_FALSE(form_->isVisible());
    EXPECT_TRUE(form_->VideoDisplay().FullScreen());

    form_->Menus().Windowmode1->trigger();
    EXPECT_TRUE(form_->Menus().Windowmode1->isChecked());
    EXPECT_FALSE(form_->Menus().Fullscreen1->isChecked());
    EXPECT_EQ(form_->Controller().Modes().Display, video::vdmWindow);
    EXPECT_TRUE(form_->isVisible());
    EXPECT_FALSE(form_->VideoDisplay().FullScreen());
    // Back in window mode the display is placed in pnlVideo again and covers all of it.
    EXPECT_EQ(form_->VideoDisplay().parentWidget(), form_->pnlVideo);
    EXPECT_EQ(form_->VideoDisplay().geometry(), form_->pnlVideo->rect());
}

TEST_F(VideoFormTest, ResizerStaysInTheCornerAndItsDoubleClickShrinksTheWindow)
{
    form_->show();
    form_->resize(500, 400);
    QCoreApplication::processEvents();
    // For a 500 x 400 form the last pixel is (499, 399), where the resizer's bottom-right corner
    // must sit.
    EXPECT_EQ(form_->imgResizer->geometry().bottomRight(), QPoint(499, 399));
    const QRect caption = form_->imgCaptionBar->geometry();
    // The caption bar is centred: its left edge is 250 minus half its width.
    EXPECT_EQ(caption.left(), 500 / 2 - caption.width() / 2);
    // The display's geometry is relative to pnlVideo, so it is shifted by pnlVideo's position
    // before it is compared with pnlVideo's geometry.
    EXPECT_TRUE(
        form_->pnlVideo->geometry().contains(form_->VideoDisplay().geometry().translated(form_->pnlVideo->pos())));
    QTest::mouseDClick(form_->imgResizer, Qt::LeftButton, {}, form_->imgResizer->rect().center());
    EXPECT_EQ(form_->size(), QSize(100, 100));
}

TEST_F(VideoFormTest, EmptyStreamMenusAreDisabledWhenThePopupOpens)
{
    form_->Menus().Audio1->addAction(QStringLiteral("English"));
    // Emitting aboutToShow directly runs the popup's enabling pass without opening it; only Audio1
    // has an item, so it alone stays enabled.
    form_->Menus().popmVideo->aboutToShow();
    EXPECT_TRUE(form_->Menus().Audio1->isEnabled());
    for (QMenu* empty : {form_->Menus().Subtitles1, form_->Menus().Jumpto1, form_->Menus().Filter1})
        EXPECT_FALSE(empty->isEnabled()) << empty->objectName().toStdString();
}

// The menus show what the controller applied, and only that: a zoom without
// a video ticks its item, and no other item of the picture's modes.
TEST_F(VideoFormTest, ACommandTicksItsOwnItemsOnly)
{
    form_->Menus().ZoomItems[1]->trigger(); // 50 %
    const TKVideoPopupMenu& menu = form_->Menus();
    // Collects every ticked item across the picture-mode, zoom, speed and output submenus; the 50
    // % zoom must be the only one.
    std::vector<QAction*> ticked;
    for (QMenu* sub : {menu.Mode1, menu.Ratio1, menu.Zoom1, menu.DigitalZoom1, menu.Forwardspeed1, menu.Backwardspeed1,
                       menu.MonitorOutput1})
        for (QAction* item : MenuItems(*sub))
            if (item->isChecked())
                ticked.push_back(item);
    EXPECT_EQ(ticked, (std::vector<QAction*>{menu.ZoomItems[1]}));
}

TEST_F(VideoFormTest, DigitalZoomTwoHundredPercentPassesEighty)
{
    Open(fx::Mp4Fixture());
    form_->Menus().N2001->trigger();
    // The 200 % item passes 80 to the display's digital zoom, and Off1 sets it back to 0 and
    // removes the tick.
    EXPECT_EQ(form_->VideoDisplay().DigitalZoom(), 80);
    EXPECT_TRUE(form_->Menus().N2001->isChecked());
    form_->Menus().Off1->trigger();
    EXPECT_EQ(form_->VideoDisplay().DigitalZoom(), 0);
    EXPECT_FALSE(form_->Menus().N2001->isChecked());
}

TEST_F(VideoFormTest, SeveralFittingScriptsAreOfferedInTheListDialog)
{
    ktest::ScriptedDialogs dialogs;
    // The first queued answer accepts "Video CD" with "don't ask" set; the second one serves the
    // later call, which the test expects to report a cancel.
    dialogs.listAnswers = {{true, u"Video CD", true}, {false, u"", true}};
    std::string chosen;
    bool dontAsk = false;
    EXPECT_TRUE(form_->ChooseScript({"MPEG 1-2", "Video CD"}, chosen, dontAsk));
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].title, u"Choose video filter script");
    EXPECT_EQ(dialogs.prompts[0].text, u"Filterscript:");
    EXPECT_EQ(dialogs.prompts[0].items.size(), 2u);
    EXPECT_EQ(chosen, "Video CD");
    EXPECT_TRUE(dontAsk);
    EXPECT_FALSE(form_->ChooseScript({"MPEG 1-2"}, chosen, dontAsk)) << "cancelled";
}

// What the configuration dialog applies reaches a playing video at once.
TEST_F(VideoFormTest, AppliedSettingsReachThePlayingVideoAtOnce)
{
    Open(fx::Mp4Fixture());
    auto& colours = config_.VideoColorControls;
    // Values in the order brightness, contrast, hue, saturation, sharpness and gamma, which the
    // mixer's values are compared against below.
    colours = {2500, 15000, -40, 5000, 7, 100};
    form_->Controller().ApplyColorControls();
    auto mixer = video::FindMixerConfig(graph_);
    ASSERT_TRUE(mixer);
    media::DDCOLORCONTROL shown{};
    // The size field is set before the mixer fills in the structure.
    shown.dwSize = 40;
    ASSERT_TRUE(media::Succeeded(mixer->GetOverlaySurfaceColorControls(&shown)));
    EXPECT_EQ(std::vector<int32_t>(
                  {shown.lBrightness, shown.lContrast, shown.lHue, shown.lSaturation, shown.lSharpness, shown.lGamma}),
              std::vector<int32_t>({2500, 15000, -40, 5000, 7, 100}));
    colours.Brightness = 20000; // out of range: the control keeps its own
    form_->Controller().ApplyColorControls();
    EXPECT_EQ(form_->VideoDisplay().ColorControl().Brightness(), 2500);

    for (const bool hide : {false, true}) {
        config_.HideCursor = hide;
        form_->ApplyCursorHiding();
        // Hiding the cursor gives the display a 3000 delay; turning it off gives 0.
        EXPECT_EQ(form_->VideoDisplay().AutoHideCursor(), hide ? 3000 : 0);
    }

    // The bar is local, so it is detached from the form at the end of the test, before it is
    // destroyed.
    TfrmVideoFullscreenControl bar(skin_);
    form_->SetFullscreenBar(&bar);
    bar.show();
    config_.VideoFSControlActive = false;
    form_->ApplyFullscreenControl();
    EXPECT_FALSE(form_->VideoDisplay().FSControlActive());
    EXPECT_FALSE(bar.isVisible()) << "a bar on show goes";
    config_.VideoFSControlActive = true;
    form_->ApplyFullscreenControl();
    EXPECT_TRUE(form_->VideoDisplay().FSControlActive());
    form_->SetFullscreenBar(nullptr);
}
