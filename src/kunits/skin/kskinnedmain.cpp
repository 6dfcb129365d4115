/*
 * Builds the skinned main window's controls, binds each to its element in the skin's main section,
 * and runs the 45 ms timer that steps the scroll labels and paints the analyzer. The constructor
 * creates and binds the controls, and ApplySkin later puts the loaded record's look on them.
 * AnalyzerSLTimerTimer stops the timer once nothing can be seen or nothing changes. showEvent,
 * changeEvent and the event filter installed on the full-screen bar start it again. SetSpectrum
 * and SetSpectrumStyle give PaintAnalyzer its painter, its frame source and its style.
 */
#include "skin/kskinnedmain.h"

#include <QEvent>

#include "core/desktop/kbitmaps.h"
#include "core/desktop/kwindowicon.h"
#include "core/system/kglobals.h"
#include "skin/kskinapply.h"
#include "skin/kskinelements.h"
#include "skin/kskinnedvideo.h"
#include "skin/spectrum_vis.h"

namespace kolvarin {

TKSkinnedMain::TKSkinnedMain(TKGUI& skin) : TKForm(kTagMaster), TKSkinnedWindow(skin)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Kolvarin_Main"));
    resize(380, 170);

    // Qt stacks a child created later above its earlier siblings, so the order of creation here is
    // the stacking order, with imgForm lowest.
    imgForm = Named(new TKImage(this), "imgForm");
    imgCaptionbar = Named(new TKImage(this), "imgCaptionbar");
    imgAnalyzer = Named(new TKPaintbox(this), "imgAnalyzer");
    // Nothing else in this constructor assigns the scroll-label, progress and volume controls that
    // the bindings below dereference, so this call must create them. Its place between the caption
    // bar and the balance controls sets where they stack.
    TKTransportPanel::MakeBarControls(*this);
    imgBalanceBackground = Named(new TKImage(this), "imgBalanceBackground");
    imgBalanceBar = Named(new TKImage(this), "imgBalanceBar");
    imgCloseButton = Named(new THoverImage(this), "imgCloseButton");
    imgMinimizeButton = Named(new THoverImage(this), "imgMinimizeButton");
    imgRewindButton = Named(new THoverImage(this), "imgRewindButton");
    imgPlayButton = Named(new THoverImage(this), "imgPlayButton");
    imgPauseButton = Named(new THoverImage(this), "imgPauseButton");
    imgStopButton = Named(new THoverImage(this), "imgStopButton");
    imgForwardButton = Named(new THoverImage(this), "imgForwardButton");
    imgEjectButton = Named(new THoverImage(this), "imgEjectButton");
    imgConfigButton = Named(new THoverImage(this), "imgConfigButton");
    imgMuteCheckbox = Named(new TKImage(this), "imgMuteCheckbox");
    imgPlaymodeCheckbox = Named(new TKImage(this), "imgPlaymodeCheckbox");
    imgAutofullscreenCheckbox = Named(new TKImage(this), "imgAutofullscreenCheckbox");
    imgAutoVideoResizeCheckbox = Named(new TKImage(this), "imgAutoVideoResizeCheckbox");
    imgPlaylistCheckbox = Named(new TKImage(this), "imgPlaylistCheckbox");
    imgEqualizerCheckbox = Named(new TKImage(this), "imgEqualizerCheckbox");
    imgTime = Named(new TKImage(this), "imgTime");
    imgStatus = Named(new TKImage(this), "imgStatus");
    popmMain = Named(new TBarPopupMenu(this), "popmMain");
    popmMain->VerticalText = u"KMain";
    popmMain->GradientStart = gdi::RGB(0, 0, 0);
    setWindowIcon(ProgramIcon());
    // The tray icon opens the same menu object as the window, so items added to popmMain show in
    // both.
    trayIcon_.SetIcon(ProgramIcon());
    trayIcon_.PopupMenu = popmMain;

    TKSMain& m = skin.Main;
    BindMover(*imgForm, *this);
    BindMover(*imgCaptionbar, *this);
    const std::pair<THoverImage*, TKSButton*> buttons[] = {
        {imgCloseButton, &m.CloseButton},     {imgMinimizeButton, &m.MinimizeButton},
        {imgRewindButton, &m.RewindButton},   {imgPlayButton, &m.PlayButton},
        {imgPauseButton, &m.PauseButton},     {imgStopButton, &m.StopButton},
        {imgForwardButton, &m.ForwardButton}, {imgEjectButton, &m.EjectButton},
        {imgConfigButton, &m.ConfigButton},
    };
    for (const auto& [control, element] : buttons)
        BindButton(*control, *element);
    // Checkboxes() gives the same pairs that ApplySkin uses, so binding and applying cannot drift
    // apart.
    for (const auto& [control, element] : Checkboxes())
        BindCheckbox(*control, *element);
    BindBar(*imgProgressBar, m.ProgressBar);
    BindBar(*imgVolume, m.Volume);
    BindSeekBar(*imgProgressSeekbarBackground, *imgProgressSeekbarBar, m.ProgressSeekBar);
    BindSeekBar(*imgVolumeSeekbarBackground, *imgVolumeSeekbarBar, m.VolumeSeekBar);
    BindSeekBar(*imgBalanceBackground, *imgBalanceBar, m.Balance);
    // Panel() dereferences panel_ without a check, so nothing may call it before this line. The
    // panel is built only after every control it uses is bound.
    panel_.emplace(skin, m, *this);

    // 45 ms gives about 22 ticks a second. The timer runs from construction, before any skin is
    // loaded, and the tick's own guards make those early ticks do nothing.
    analyzerTimer_.setInterval(45);
    QObject::connect(&analyzerTimer_, &QTimer::timeout, [this] { AnalyzerSLTimerTimer(); });
    analyzerTimer_.start();
}

// The method is const, but it hands out pointers into the skin record that callers can change.
std::vector<std::pair<TKImage*, TKSCheckbox*>> TKSkinnedMain::Checkboxes() const
{
    TKSMain& m = Skin().Main;
    return {
        {imgMuteCheckbox, &m.MuteCheckbox},
        {imgPlaymodeCheckbox, &m.PlaymodeCheckbox},
        {imgAutofullscreenCheckbox, &m.AutofullscreenCheckbox},
        {imgAutoVideoResizeCheckbox, &m.AutoVideoResizeCheckbox},
        {imgPlaylistCheckbox, &m.PlaylistCheckbox},
        {imgEqualizerCheckbox, &m.EqualizerCheckbox},
    };
}

void TKSkinnedMain::ApplySkin()
{
    TKGUI& skin = Skin();
    TKSMain& m = skin.Main;
    SkinApplyForm(skin, *imgForm, m.Form, *this);
    SkinApplyCaptionBar(skin, *imgCaptionbar, m.CaptionBar);
    SkinApplyButton(skin, *imgCloseButton, m.CloseButton);
    SkinApplyButton(skin, *imgMinimizeButton, m.MinimizeButton);
    SkinPlaceAt(*imgAnalyzer, m.Analyzer.FormPos, m.Analyzer.Size);
    // Repaints the analyzer at its new place and size, because placing it alone draws nothing.
    imgAnalyzer->Invalidate();
    SkinApplyImage(skin, *imgScrollabelBackground, m.ScrolllabelBackground);
    SkinApplyScrollLabel(skin, *imgScrolllabel, m.Scrolllabel);
    SkinApplyBar(skin, *imgProgressBar, m.ProgressBar);
    SkinApplySeekBar(skin, *imgProgressSeekbarBackground, *imgProgressSeekbarBar, m.ProgressSeekBar);
    const std::pair<THoverImage*, TKSButton*> transport[] = {
        {imgRewindButton, &m.RewindButton}, {imgPlayButton, &m.PlayButton},       {imgPauseButton, &m.PauseButton},
        {imgStopButton, &m.StopButton},     {imgForwardButton, &m.ForwardButton}, {imgEjectButton, &m.EjectButton},
    };
    for (const auto& [control, element] : transport)
        SkinApplyButton(skin, *control, *element);
    SkinApplyBar(skin, *imgVolume, m.Volume);
    SkinApplySeekBar(skin, *imgVolumeSeekbarBackground, *imgVolumeSeekbarBar, m.VolumeSeekBar);
    SkinApplySeekBar(skin, *imgBalanceBackground, *imgBalanceBar, m.Balance);
    for (const auto& [control, element] : Checkboxes())
        SkinApplyCheckbox(skin, *control, *element);
    SkinApplyButton(skin, *imgConfigButton, m.ConfigButton);
    SkinApplyTime(skin, *imgTime, m.Time);
    // All five status icons are applied to the one imgStatus control.
    for (TKSImage* icon :
         {&m.StatusIconReady, &m.StatusIconStop, &m.StatusIconPlay, &m.StatusIconPause, &m.StatusIconWait})
        SkinApplyStatusIcon(skin, *imgStatus, *icon);
    SkinApplyPopup(skin, *popmMain, m.PopupBackground);
    // Runs after every control is placed, so the tab order follows the applied layout.
    OrderTabStops();
}

void TKSkinnedMain::ShowCaptionActive(bool active)
{
    SkinSetCaptionActive(Skin(), *imgCaptionbar, Skin().Main.CaptionBar, active);
}

// The painter is not owned and may be null, and so may the frame source; PaintAnalyzer falls back
// to the background when either is missing.
void TKSkinnedMain::SetSpectrum(TSpectrum* spectrum, std::function<bool(std::span<float>)> frames)
{
    spectrum_ = spectrum;
    spectrumData_ = std::move(frames);
}

void TKSkinnedMain::SetSpectrumStyle(bool shown, int style)
{
    spectrumShown_ = shown;
    spectrumStyle_ = style;
    // With no painter set, only the window keeps the style.
    if (spectrum_)
        spectrum_->Style = style;
}

QSize TKSkinnedMain::AnalyzerSize() const { return imgAnalyzer->size(); }

void TKSkinnedMain::WakeAnalyzer()
{
    // QTimer::start on a running timer restarts its interval, so the check keeps a wake-up from
    // putting off the next tick.
    if (!analyzerTimer_.isActive())
        analyzerTimer_.start();
}

void TKSkinnedMain::SetFullscreenControl(TKSkinnedFullscreenControl* bar)
{
    // Detaches the old bar first, so its show events stop waking this window. A null bar only
    // detaches.
    if (fullscreenControl_)
        fullscreenControl_->removeEventFilter(this);
    fullscreenControl_ = bar;
    if (bar)
        bar->installEventFilter(this);
}

std::vector<TKTransportPanel*> TKSkinnedMain::Panels()
{
    // This window's panel always comes first; the bar's panel follows only while a bar is set.
    std::vector<TKTransportPanel*> panels{&Panel()};
    if (fullscreenControl_)
        panels.push_back(&fullscreenControl_->Panel());
    return panels;
}

bool TKSkinnedMain::AnalyzerSeen() const
{
    // A minimized main window does not count as seen, but a visible full-screen bar still does.
    return (isVisible() && !isMinimized()) || (fullscreenControl_ && fullscreenControl_->isVisible());
}

void TKSkinnedMain::showEvent(QShowEvent* event)
{
    TKForm::showEvent(event);
    // Restarts the timer even when it is running, which resets its interval.
    analyzerTimer_.start();
}

void TKSkinnedMain::changeEvent(QEvent* event)
{
    TKForm::changeEvent(event);
    // Restoring from the minimized state wakes the timer that the tick stopped while the window
    // could not be seen.
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        WakeAnalyzer();
}

bool TKSkinnedMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fullscreenControl_ && event->type() == QEvent::Show)
        WakeAnalyzer();
    // The event is always passed on to the base, so the bar still gets its show event.
    return TKForm::eventFilter(watched, event);
}

void TKSkinnedMain::AnalyzerSLTimerTimer()
{
    // These guards return without stopping the timer, so it keeps ticking until start-up is done
    // and a skin is loaded.
    if (!AppInitialized || AppKilled || !Skin().Loaded)
        return;
    if (!AnalyzerSeen()) {
        analyzerTimer_.stop();
        return;
    }
    // A label that does not move was drawn when its text was set.
    bool moved = Panel().ScrollStep();
    if (fullscreenControl_ && fullscreenControl_->isVisible())
        moved = fullscreenControl_->Panel().ScrollStep() || moved;
    // Nothing to animate while nothing plays and nothing moves: the last
    // frame stays.
    if (!PaintAnalyzer() && !SysPlayed && !moved)
        analyzerTimer_.stop();
}

bool TKSkinnedMain::PaintAnalyzer()
{
    const TKSAnalyzer& a = Skin().Main.Analyzer;
    gdi::Bitmap& surface = imgAnalyzer->Surface();
    // Zeroed so that a source filling only part of the array leaves no stale values.
    std::array<float, TSpectrum::kValues> values{};
    if (spectrum_ && spectrumShown_ && a.Visible && spectrumData_ && spectrumData_(values)) {
        // With Align 0 the bars run along the width, and with any other value along the height.
        // SpectrumCount turns that extent, the bar width and the style into the number of bars
        // drawn.
        const int extent = a.Align == 0 ? imgAnalyzer->width() : imgAnalyzer->height();
        spectrum_->Draw(surface, values, SpectrumCount(extent, a.BarWidth, spectrumStyle_), a.Align);
    } else {
        // Covers every case where no spectrum is drawn: no painter, analyzer switched off, element
        // hidden, no source, or a source that returned false.
        BlitBitmap(a.Bitmap, surface);
    }
    // Silence, a steady tone and the idle background repeat their frame.
    return imgAnalyzer->InvalidateChanged();
}

} // namespace kolvarin
