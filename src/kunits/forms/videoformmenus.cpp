// The video window's part of preparing a medium: its menus of streams,
// filters and monitors, the defaults, the stepping hot keys and the
// on-screen text.
#include <QGuiApplication>
#include <QScreen>

#include "core/desktop/kshellutils.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kglobals.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "forms/useractions.h"
#include "forms/videoform.h"
#include "forms/videogeometry.h"
#include "forms/videoosd.h"
#include "gdi/canvas.h"
#include "media/core/controlif.h"
#include "playback/ksystem.h"
#include "skin/kskinapply.h"
#include "video/kdirectshowside.h"

namespace kolvarin {

namespace {

// Status texts (from 1).
constexpr int kTextAudiostream = 33, kTextSubtitlestream = 34, kTextMonitor = 45, kTextPrimaryMonitor = 46,
              kTextAspectRatio = 47;
// The subtitle menu's "off" item (VideoPopupMenu_Subtitles).
constexpr int kTextSubtitlesOff = 2;

// Without a play system the type is None, so every type-gated routine does nothing.
TSystemType CurrentType() { return PlaySystem ? PlaySystem->SystemType() : TSystemType::None; }

// True only for the two DirectX file and stream types; DVD is tested separately by callers.
bool FileOrStream(TSystemType type) { return type == TSystemType::DirectXVideo || type == TSystemType::DirectXStream; }

// Accepts null, so callers can pass a lookup that found nothing without checking it first.
void Click(QAction* item)
{
    if (item)
        item->trigger();
}

} // namespace

// --- the video side's calls ------------------------------------------------------

void TfrmVideo::ApplyColorControls()
{
    // Without Config, the display keeps its current colours.
    if (!Config)
        return;
    const auto& c = Config->VideoColorControls;
    video::TColorControl& colours = DSVideoWindowEx->ColorControl();
    // The setters run in order, and the first one that throws ends the block. So one out-of-range
    // value also leaves every later control, for example gamma after a bad hue, at its current
    // value.
    try {
        colours.SetBrightness(c.Brightness);
        colours.SetContrast(c.Contrast);
        colours.SetHue(c.Hue);
        colours.SetSaturation(c.Saturation);
        colours.SetSharpness(c.Sharpness);
        colours.SetGamma(c.Gamma);
    } catch (const std::runtime_error&) {
        // A stored value out of range leaves the control's own.
    }
}

void TfrmVideo::VideoPrepared(TKPlayerView& view, bool hasVideo, bool dvd)
{
    const char* proc = "TKSystem.PrepareVideo";
    // The spectrum starts at zero so the analyser shows no leftover bands from the previous
    // medium.
    VideoSpectrumData.fill(0);
    if (video::TFilterGraph* graph = FilterGraph())
        graph->OnDSEvent = [this](int32_t code, intptr_t, intptr_t) { FilterGraphDSEvent(code); };
    // streams_ must be found before GetMediaProperties, the DVD commands and the stream clicks use
    // it. A missing graph gives FindGraphFilters a null graph.
    streams_ = FindGraphFilters(FilterGraph() ? FilterGraph()->Query<media::IFilterGraph>().get() : nullptr);
    Log(proc, "Clear audio streams in menuitem");
    // The stream, jump and monitor menus are emptied for every medium. GetMediaProperties refills
    // the stream menus only for files and streams; for a DVD, chapter-start events fill them
    // later.
    Menu.Audio1->clear();
    Log(proc, "Clear subtitle streams in menuitem");
    Menu.Subtitles1->clear();
    Log(proc, "Clear jump to in menuitem");
    Menu.Jumpto1->clear();
    Log(proc, "Clear monitor output menuitem");
    Menu.MonitorOutput1->clear();
    bool hasAudio = false, hasSubtitles = false;
    Log(proc, "Get directshow media properties...");
    GetMediaProperties(hasAudio, hasSubtitles);
    Log(proc, "Set video color control...");
    ApplyColorControls();
    video::DisablePlayerMenus(view);
    // PrepareDvd resets the DVD state and hooks the chapter, title and time events before the
    // display mode is entered.
    if (dvd)
        PrepareDvd();
    Log(proc, "Check if video is present...");
    if (!hasVideo) {
        Log(proc, "Check if video is present failed!");
        Log(proc, "Disable video window");
        hide();
        Log(proc, "-- Video disabled");
    } else {
        ShowVideo(view, dvd, hasAudio, hasSubtitles);
    }
    Log(proc, "Get filters from graph...");
    BuildFilterMenu();
    LogMediaProperties();
    if (streams_.Subtitles)
        streams_.Subtitles->put_HideSubtitles(true);
    // The on-screen text timer starts even when the window was hidden, so PaintOSD keeps clearing
    // or drawing the text.
    OSDTimer.start();
}

void TfrmVideo::ShowVideo(TKPlayerView& view, bool dvd, bool hasAudio, bool hasSubtitles)
{
    const char* proc = "TKSystem.PrepareVideo";
    Log(proc, "Show video window...");
    Log(proc, "Set window zoom...");
    // Passing false means the window is resized only when AutoVideoResize is on.
    SetWindowZoom(100, false);
    Log(proc, dvd ? "DVD mode, assign menu image" : "Media mode, assign menu image");
    SkinApplyPopup(Skin(), *Menu.popmVideo, dvd ? Skin().Video.DVDPopupBackground : Skin().Video.VideoPopupBackground);
    video::EnablePlayerVideoMenu(view);
    Log(proc, "Refresh output monitors...");
    RefreshOutputMonitors();
    Log(proc, "Set video menu...");
    UpdateVideoMenu();
    const bool autoFullscreen = Config && Config->AutoFullscreen;
    // With no kept mode, AutoFullscreen picks full screen or window, and only here is digital zoom
    // reset to 0. AutoFullscreen otherwise overrides a kept mode. Without it, the kept mode is
    // re-entered: for example, desktop stays desktop.
    if (VideoDisplayMode == vdmNone) {
        Log(proc, "Videomode is none");
        Log(proc, autoFullscreen ? "-- Autofullscreen active" : "-- Autofullscreen inactive");
        autoFullscreen ? Fullscreen1Click() : Windowmode1Click();
        Log(proc, "Disable digital zoom...");
        SetDigitalZoom(0);
    } else if (autoFullscreen) {
        Fullscreen1Click();
    } else {
        Log(proc, "Handle video mode...");
        if (VideoDisplayMode == vdmFullscreen)
            Fullscreen1Click();
        else
            VideoDisplayMode == vdmDesktop ? Desktopmode1Click() : Windowmode1Click();
    }
    Log(proc, "Set video menu states...");
    Menu.Showmenu1->menuAction()->setVisible(dvd);
    Menu.Jumpto1->menuAction()->setVisible(dvd);
    Menu.N8->setVisible(dvd);
    // For a DVD the audio and subtitle menus are shown even while empty, since chapter start fills
    // them.
    Menu.Audio1->menuAction()->setVisible(dvd || hasAudio);
    Menu.Subtitles1->menuAction()->setVisible(dvd || hasSubtitles);
    Log(proc, "-- Video enabled");
}

void TfrmVideo::VideoReset(bool fullStop)
{
    // A reset that is not a full stop keeps the window, the timer and the display mode.
    if (!fullStop)
        return;
    // The timer is stopped before the text is cleared, so PaintOSD cannot draw it again. The
    // screen saver hold is released.
    OSDTimer.stop();
    screensaverInhibit_.Release();
    osdLabel_->ShowText({}, {}, {}, {}, {}, 0);
    if (DSVideoWindowEx->FullScreen() || DSVideoWindowEx->DesktopPlayback()) {
        DSVideoWindowEx->LeaveFullScreen();
        // After leaving full screen or desktop, the display goes back to filling pnlVideo.
        DSVideoWindowEx->setGeometry(pnlVideo->rect());
    }
    hide();
    // Dropping streams_ leaves the DVD commands without a control. vdmNone makes the next
    // ShowVideo take its first branch.
    streams_ = {};
    VideoDisplayMode = vdmNone;
}

// The new width and height are not used here; the ratio is reapplied by SetAspectRatio.
void TfrmVideo::VideoSizeChanged(int, int) { SetAspectRatio(); }

void TfrmVideo::ToForeground()
{
    // A hidden window, one without video, is never brought forward.
    if (!isVisible())
        return;
    raise();
    activateWindow();
}

bool TfrmVideo::ChooseScript(const std::vector<std::string>& candidates, std::string& chosen, bool& dontAskAgain)
{
    std::vector<std::u16string> items;
    for (const std::string& name : candidates)
        items.push_back(Utf8ToUtf16(name));
    std::u16string choice;
    // A cancelled dialog returns false and leaves chosen untouched. The UTF-8 names are converted
    // to UTF-16 for the dialog and back for the result.
    if (!ShowDontAskAgainDialog(u"Choose video filter script", u"Filterscript:", items, choice, dontAskAgain))
        return false;
    chosen = Utf16ToUtf8(choice);
    return true;
}

// --- stream menus ------------------------------------------------------------------

void TfrmVideo::GetMediaProperties(bool& hasAudio, bool& hasSubtitles)
{
    // Both flags are cleared first, so DVDs and other types report no audio or subtitle menu from
    // here.
    hasAudio = hasSubtitles = false;
    if (!FileOrStream(CurrentType()))
        return;
    FillAudioStreamMenu(*Menu.Audio1, GetAudioStreamEntries(streams_.Splitter.get()));
    FillSubtitleStreamMenu(*Menu.Subtitles1,
                           GetSubtitleStreamEntries(streams_.Splitter.get(), streams_.Subtitles.get()),
                           Language.Text(TLanguageSection::VideoPopupMenu_Subtitles, kTextSubtitlesOff));
    for (QAction* item : Menu.Audio1->actions())
        QObject::connect(item, &QAction::triggered, this, [this, item] { AudioStreamClick(item); });
    for (QAction* item : MenuItems(*Menu.Subtitles1))
        QObject::connect(item, &QAction::triggered, this, [this, item] { SubtitleStreamClick(item); });
    // The flags come from the menus' contents, not from the stream counts directly.
    hasAudio = !Menu.Audio1->isEmpty();
    hasSubtitles = !Menu.Subtitles1->isEmpty();
}

void TfrmVideo::LogMediaProperties()
{
    const char* proc = "TKSystem.PrepareVideo";
    Log(proc, "Get video size");
    int width = 0, height = 0;
    if (PlaySystem)
        PlaySystem->GetVideoSize(width, height);
    Log(proc, "-- Video width: " + std::to_string(width));
    Log(proc, "-- Video height: " + std::to_string(height));
    const std::vector<QAction*> audio = MenuItems(*Menu.Audio1);
    Log(proc, "-- Audio streams (" + std::to_string(audio.size()) + ")");
    for (size_t i = 0; i < audio.size(); ++i)
        Log(proc, "-- Audio [" + std::to_string(i) + "]: " + audio[i]->text().toStdString());
    // The first two items are the "off" entry and its separator.
    const QList<QAction*> subtitles = Menu.Subtitles1->actions();
    Log(proc, "-- Subtitle streams:");
    // Logged indices are menu positions, so the first subtitle stream appears as [2].
    for (qsizetype i = 2; i < subtitles.size(); ++i)
        Log(proc, "-- Subtitle [" + std::to_string(i) + "]: " + subtitles[i]->text().toStdString());
}

void TfrmVideo::SetVideoDefaults()
{
    if (!FileOrStream(CurrentType()))
        return;
    // Without Config, the defaults of a freshly built TKConfig are used.
    const TKConfig defaults;
    const auto& d = Config ? Config->VidDefault : defaults.VidDefault;
    // Triggering the item runs the handler GetMediaProperties connected, so the stream is switched
    // and announced. When no item matches, Click gets null and nothing happens.
    Click(DefaultAudioItem(*Menu.Audio1, AnsiToUtf16(d.Language)));
    Click(DefaultSubtitleItem(*Menu.Subtitles1, AnsiToUtf16(d.Subtitle), d.SubtitleFailed));
}

void TfrmVideo::AudioStreamClick(QAction* item)
{
    // The 2000 ms notice is shown only when the selection succeeded.
    if (SelectAudioStream(*Menu.Audio1, item, streams_))
        Notify(Language.Format(TLanguageSection::Status, kTextAudiostream, StreamName(item)), 2000);
}

void TfrmVideo::SubtitleStreamClick(QAction* item)
{
    if (SelectSubtitleStream(*Menu.Subtitles1, item, streams_))
        Notify(Language.Format(TLanguageSection::Status, kTextSubtitlestream, StreamName(item)), 2000);
}

// --- filter and monitor menus ------------------------------------------------------

void TfrmVideo::BuildFilterMenu()
{
    // The menu is cleared first so a rebuild adds no duplicates; with no graph or a failed
    // enumeration it stays empty.
    Menu.Filter1->clear();
    const auto graph = FilterGraph() ? FilterGraph()->Query<media::IFilterGraph>() : nullptr;
    media::ComPtr<media::IEnumFilters> filters;
    if (!graph || media::Failed(graph->EnumFilters(filters.put())))
        return;
    media::ComPtr<media::IBaseFilter> filter;
    while (filters->Next(1, filter.put(), nullptr) == media::S_OK) {
        QAction* item = Menu.Filter1->addAction(QString::fromStdU16String(media::FilterName(filter.get())));
        item->setCheckable(true);
        // The tick is true exactly when the filter answers the property-page interface.
        item->setChecked(static_cast<bool>(filter.as<media::ISpecifyPropertyPages>()));
        // No property frame exists here: a click only keeps the tick.
        QObject::connect(item, &QAction::triggered, item, [item](bool checked) { item->setChecked(!checked); });
    }
}

void TfrmVideo::RefreshOutputMonitors()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Both this window's monitor menu and, when set, the main window's are rebuilt identically.
    // Each item is tagged with its screen index, and the primary screen gets its own text.
    for (QMenu* menu : MonitorMenus()) {
        menu->clear();
        for (int i = 0; i < screens.size(); ++i) {
            const QRect r = screens[i]->geometry();
            const int text = screens[i] == QGuiApplication::primaryScreen() ? kTextPrimaryMonitor : kTextMonitor;
            QAction* item = menu->addAction(
                QString::fromStdU16String(Language.Format(TLanguageSection::Status, text, i, r.width(), r.height())));
            item->setCheckable(true);
            SetItemTag(item, i);
            QObject::connect(item, &QAction::triggered, this, [this, i] { SelectMonitorOutput(i); });
        }
    }
    CheckMonitorOutputs();
}

void TfrmVideo::SelectMonitorOutput(int monitor)
{
    // The chosen index is stored as the forced full-screen display. Leaving and re-entering full
    // screen moves the picture there; with an inactive graph only the setting changes.
    if (Config)
        Config->VideoFSForceDisplay = static_cast<int8_t>(monitor);
    Windowmode1Click();
    Fullscreen1Click();
}

void TfrmVideo::UpdateVideoMenu()
{
    const TSystemType type = CurrentType();
    const bool dvd = type == TSystemType::DVD;
    // Only files, streams and DVDs update the menu; other types leave it as it was.
    if (!FileOrStream(type) && !dvd)
        return;
    Menu.PreviosChapter1->setVisible(dvd);
    Menu.Previous1->setVisible(!dvd);
    for (QMenu* menu : {Menu.Mode1, Menu.Ratio1, Menu.DigitalZoom1})
        menu->setEnabled(true);
    Menu.Stop1->setEnabled(true);
    // Pause and Play mirror SysPaused: while paused only Play is enabled, otherwise only Pause.
    Menu.Pause1->setEnabled(!SysPaused);
    Menu.Play1->setEnabled(SysPaused);
    Menu.Next1->setVisible(!dvd);
    Menu.NextChapter1->setVisible(dvd);
    for (QMenu* menu : {Menu.Forwardspeed1, Menu.Backwardspeed1, Menu.Showmenu1})
        menu->menuAction()->setVisible(dvd);
    Menu.N1->setVisible(dvd);
}

// --- stepping hot keys ---------------------------------------------------------------

void TfrmVideo::NextAspectRatio()
{
    // Without a video size, nothing is stepped.
    if (GetVideoSize().isEmpty())
        return;
    QAction* next = NextChecked(*Menu.Ratio1);
    if (!next)
        return;
    next->trigger();
    // The notice names the newly triggered ratio item, shown for 2000 ms.
    Notify(Language.Format(TLanguageSection::Status, kTextAspectRatio, StreamName(next)), 2000);
}

void TfrmVideo::NextAudioStream() { Click(NextChecked(*Menu.Audio1)); }

void TfrmVideo::NextSubtitleStream() { Click(NextChecked(*Menu.Subtitles1)); }

void TfrmVideo::NextMonitorOutput()
{
    const std::vector<QAction*> items = MenuItems(*Menu.MonitorOutput1);
    if (GetVideoSize().isEmpty() || items.empty())
        return;
    QAction* next = NextChecked(*Menu.MonitorOutput1);
    // When NextChecked gives no item, the first monitor is chosen.
    Click(next ? next : items.front());
}

// --- on-screen text ------------------------------------------------------------------

void TfrmVideo::PaintOSD()
{
    const TSystemType type = CurrentType();
    // Text is drawn only with Config, OSD enabled, OSDShown and a file, stream or DVD playing.
    const bool applies = Config && Config->OSD.Enabled && OSDShown && (FileOrStream(type) || type == TSystemType::DVD);
    QWidget* owner = DSVideoWindowEx->parentWidget();
    if (!applies || !owner) {
        // Empty text with 0 ms removes any text still shown.
        osdLabel_->ShowText({}, {}, {}, {}, {}, 0);
        return;
    }
    // The label is moved to the display's parent so it lies over the video.
    if (osdLabel_->parentWidget() != owner)
        osdLabel_->setParent(owner);
    const bool windowed = !DSVideoWindowEx->FullScreen() && !DSVideoWindowEx->DesktopPlayback();
    const QScreen* monitor = DSVideoWindowEx->Monitor();
    // The font scales with the window's height when windowed or without a monitor, otherwise with
    // the monitor's height. std::max keeps the size at least 1.
    const int height = windowed || !monitor ? this->height() : monitor->geometry().height();
    const QFont font = gdi::ToQFont(
        {.name = AnsiToUtf16(Config->OSD.Font.Name), .size = std::max(1, OSDFontSize(height, Config->OSD.Font.Size))});
    const TColor c = Config->OSD.Font.Color; // 0x00BBGGRR
    // Bytes are taken low first as red, green, blue. Example: 0x00FF8000 gives red 0x00, green
    // 0x80, blue 0xFF.
    osdLabel_->ShowText(OSDText, font, QColor(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF),
                        DSVideoWindowEx->palette().color(QPalette::Window), DSVideoWindowEx->geometry(),
                        Config->OSD.Position);
}

} // namespace kolvarin
