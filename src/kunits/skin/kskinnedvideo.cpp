/*
 * Builds two skinned windows. The first is the resizable video window, whose black pnlVideo panel
 * is placed inside the composed background on every resize. The second is the full-screen control
 * bar, a frameless tool window that stays on top, with transport buttons, a mute check box, time,
 * bars and a transport panel bound to the skin's full-screen section. Each ApplySkin puts its
 * section's look on the controls. The main window watches the bar and steps its scroll label.
 */
#include "skin/kskinnedvideo.h"

#include "core/desktop/kbitmaps.h"
#include "core/system/kglobals.h"
#include "skin/kskinapply.h"
#include "skin/kskinelements.h"

namespace kolvarin {

// With no parent and no frame, this is a top-level window that the skin alone draws.
TKSkinnedVideo::TKSkinnedVideo(TKGUI& skin) : QWidget(nullptr, Qt::FramelessWindowHint), TKSkinnedWindow(skin)
{
    setObjectName(QStringLiteral("frmVideo"));
    setWindowTitle(QStringLiteral("Video"));
    imgForm = Named(new TKPaintbox(this), "imgForm");
    pnlVideo = Named(new QWidget(this), "pnlVideo");
    // autoFillBackground makes Qt paint the panel with its palette's Window colour, so the panel
    // is black until video covers it.
    pnlVideo->setAutoFillBackground(true);
    QPalette black = pnlVideo->palette();
    black.setColor(QPalette::Window, Qt::black);
    pnlVideo->setPalette(black);
    imgCaptionBar = Named(new TKImage(this), "imgCaptionBar");
    imgResizer = Named(new TKImage(this), "imgResizer");

    TKSVideo& v = skin.Video;
    // The handler reads the record's background at paint time, so the record must outlive the
    // window.
    imgForm->OnPaint = [&v](TKPaintbox& box) { BlitBitmap(v.ResizeForm.Background, box.Surface()); };
    BindMover(*imgForm, *this);
    BindMover(*imgCaptionBar, *this);
}

void TKSkinnedVideo::ApplySkin()
{
    SkinApplyResizable(Skin(), *this, *imgForm, *imgResizer, *imgCaptionBar, Skin().Video);
    FormResize();
}

void TKSkinnedVideo::ShowCaptionActive(bool active)
{
    SkinSetCaptionActive(Skin(), *imgCaptionBar, Skin().Video.CaptionBar, active);
}

void TKSkinnedVideo::FormResize()
{
    TKGUI& skin = Skin();
    // Resize events before a skin is loaded, or during shutdown, do nothing.
    if (!skin.Loaded || AppKilled)
        return;
    TKSVideo& v = skin.Video;
    SkinPlaceGripAndCaption(*this, *imgResizer, *imgCaptionBar);
    SkinPaintResizeForm(skin, *imgForm, v.ResizeForm, *this);
    // The video panel is placed last, after the background has been composed for the same size.
    SkinPlaceVideoWindow(skin, *pnlVideo, v.ResizeForm, v.VideoWindow);
}

void TKSkinnedVideo::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

TKSkinnedFullscreenControl::TKSkinnedFullscreenControl(TKGUI& skin)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint), TKSkinnedWindow(skin)
{
    setObjectName(QStringLiteral("frmVideoFullscreenControl"));
    // As in the other skinned windows: the bar itself holds the focus (and
    // the hot keys act) until Tab moves it to a control.
    setFocusPolicy(Qt::ClickFocus);
    setFocus();
    imgForm = Named(new TKImage(this), "imgForm");
    // Creates the shared scroll-label, progress and volume controls that the bindings below
    // dereference. Its place after imgForm keeps them above the background.
    TKTransportPanel::MakeBarControls(*this);
    imgCloseButton = Named(new THoverImage(this), "imgCloseButton");
    imgTJBackwardButton = Named(new THoverImage(this), "imgTJBackwardButton");
    imgPlayButton = Named(new THoverImage(this), "imgPlayButton");
    imgPauseButton = Named(new THoverImage(this), "imgPauseButton");
    imgStopButton = Named(new THoverImage(this), "imgStopButton");
    imgTJForwardButton = Named(new THoverImage(this), "imgTJForwardButton");
    imgMuteCheckbox = Named(new TKImage(this), "imgMuteCheckbox");
    imgTime = Named(new TKImage(this), "imgTime");

    TKSVideoFullscreenControl& f = skin.VideoFullscreenControl;
    // The jump buttons use the section's Rewind and Forward elements.
    const std::pair<THoverImage*, TKSButton*> buttons[] = {
        {imgCloseButton, &f.CloseButton}, {imgTJBackwardButton, &f.RewindButton},
        {imgPlayButton, &f.PlayButton},   {imgPauseButton, &f.PauseButton},
        {imgStopButton, &f.StopButton},   {imgTJForwardButton, &f.ForwardButton},
    };
    for (const auto& [control, element] : buttons)
        BindButton(*control, *element);
    BindCheckbox(*imgMuteCheckbox, f.MuteCheckbox);
    BindBar(*imgProgressBar, f.ProgressBar);
    BindBar(*imgVolume, f.Volume);
    BindSeekBar(*imgProgressSeekbarBackground, *imgProgressSeekbarBar, f.ProgressSeekBar);
    BindSeekBar(*imgVolumeSeekbarBackground, *imgVolumeSeekbarBar, f.VolumeSeekBar);
    // The panel is built last, once every control it uses exists and is bound.
    panel_.emplace(skin, f, *this);
}

void TKSkinnedFullscreenControl::ApplySkin()
{
    // ApplySkin always leaves the bar hidden, so the caller must show it again.
    hide();
    TKGUI& skin = Skin();
    TKSVideoFullscreenControl& f = skin.VideoFullscreenControl;
    SkinApplyForm(skin, *imgForm, f.Form, *this);
    SkinApplyButton(skin, *imgCloseButton, f.CloseButton);
    SkinApplyImage(skin, *imgScrollabelBackground, f.ScrolllabelBackground);
    SkinApplyScrollLabel(skin, *imgScrolllabel, f.Scrolllabel);
    SkinApplyBar(skin, *imgProgressBar, f.ProgressBar);
    SkinApplySeekBar(skin, *imgProgressSeekbarBackground, *imgProgressSeekbarBar, f.ProgressSeekBar);
    const std::pair<THoverImage*, TKSButton*> transport[] = {
        {imgTJBackwardButton, &f.RewindButton}, {imgPlayButton, &f.PlayButton},
        {imgPauseButton, &f.PauseButton},       {imgStopButton, &f.StopButton},
        {imgTJForwardButton, &f.ForwardButton},
    };
    for (const auto& [control, element] : transport)
        SkinApplyButton(skin, *control, *element);
    SkinApplyBar(skin, *imgVolume, f.Volume);
    SkinApplySeekBar(skin, *imgVolumeSeekbarBackground, *imgVolumeSeekbarBar, f.VolumeSeekBar);
    SkinApplyCheckbox(skin, *imgMuteCheckbox, f.MuteCheckbox);
    SkinApplyTime(skin, *imgTime, f.Time);
}

} // namespace kolvarin
