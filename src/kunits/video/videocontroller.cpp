/*
 * Carries out the video window's non-window work. Most calls read through display_ to the graph it
 * renders and to its renderer filter, keep their results in the private State, and announce mode
 * changes through ModeChanged. The window is reached only via TKVideoView, for mode moves, client
 * sizing and on-screen text. The constructor wires the display's rectangle callback and sets up
 * the equalizer and spectrum; AttachDSP routes a DSP filter's audio into them, and the destructor
 * undoes both wirings while State still exists.
 */
#include "video/videocontroller.h"

#include <algorithm>
#include <stdexcept>

#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kerrors.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "media/core/controlif.h"
#include "media/core/graphif.h"
#include "playback/ksystem.h"
#include "video/dseventtext.h"
#include "video/dskitcolorcontrol.h"
#include "video/dskitfiltergraph.h"
#include "video/dskitvideowindow.h"
#include "video/videocontroller_p.h"
#include "video/videogeometry.h"

namespace kolvarin::video {

namespace {

// Status texts (from 1).
constexpr int kTextFullscreenMode = 26, kTextDesktopMode = 27, kTextWindowMode = 28, kTextScreenshotSaved = 31;

} // namespace

TKVideoController::TKVideoController(TDSVideoWindowEx2& display, TKVideoView& view)
    : display_(display), view_(view), state_(std::make_unique<State>())
{
    // VideoRect is in the display's own coordinates (its rect starts at 0,0); shifting by pos()
    // gives coordinates relative to the display's parent. Returning false tells the display there
    // is no rectangle.
    display_.OnGetVideoRect = [this](QRect& r) {
        const std::optional<QRect> rect = VideoRect();
        if (rect)
            r = rect->translated(display_.pos());
        return rect.has_value();
    };

    dsp::TQxEqualizer& equalizer = state_->Equalizer;
    equalizer.SetSeperate(false);
    equalizer.SetEnabled(true);
    equalizer.SetProcessMessages(false);
    equalizer.SetSampleSize(8192);
    equalizer.SetFFTSize(dsp::TQxFFTSize::fts512);

    dsp::TQxSpectrum& spectrum = state_->Spectrum;
    spectrum.SetMinY(0);
    spectrum.SetMaxY(100);
    spectrum.SetMixChannels(true);
    spectrum.SetFFTSize(dsp::TQxFFTSize::fts512);
    spectrum.SetPreEmphesis(90);
    spectrum.SetPreEmphesisEnabled(true);
    spectrum.SetSampleSkip(1);
    spectrum.SetWindowMode(dsp::TWindowMode::wmRectangular);
    spectrum.SetLogarithmic(true);
    // With mixed channels the mix sits in bands[0]; only the first 512 values (the size of
    // SpectrumData) are kept for GetSpectrumData.
    spectrum.OnSpectrumData = [this](dsp::TQxSpectrum&, const dsp::TVisualBuffer& bands, int, int, int, int) {
        std::copy_n(bands[0].begin(), state_->SpectrumData.size(), state_->SpectrumData.begin());
    };
}

TKVideoController::~TKVideoController()
{
    // Detaching first restores the filter's own media-type handler and drops the handlers that
    // reference State, before State is freed.
    AttachDSP(nullptr);
    display_.OnGetVideoRect = nullptr;
    if (TFilterGraph* graph = FilterGraph()) {
        graph->OnDSEvent = nullptr;
        graph->OnDVDChapterStart = nullptr;
        graph->OnDVDTitleChange = nullptr;
        graph->OnDVDCurrentHMSFTime = nullptr;
    }
}

// --- the graph -------------------------------------------------------------------

TFilterGraph* TKVideoController::FilterGraph() const { return display_.FilterGraph(); }

bool TKVideoController::GraphActive() const { return FilterGraph() && FilterGraph()->Active(); }

void TKVideoController::LogGraph(bool debug)
{
    // Debugging on sets the log path in the user folder; off sets an empty name.
    if (TFilterGraph* graph = FilterGraph())
        graph->SetLogFile(debug ? FileNameToUtf16(UserPath + "dxlog.txt") : std::u16string());
}

void TKVideoController::WriteGraphLog()
{
    const char* proc = "TfrmVideo.WriteFilterGraphToLog";
    Log(proc, "Enter");
    // An inactive graph is passed as null, so the log lines describe no graph instead of a
    // half-built one.
    const auto graph = GraphActive() ? FilterGraph()->Query<media::IFilterGraph>() : nullptr;
    for (const std::string& line : FilterGraphLogLines(graph.get()))
        Log(proc, line);
}

void TKVideoController::GraphEvent(int32_t code)
{
    const std::string text = DSEventText(code);
    Log("TfrmVideo.FilterGraphDSEvent", "Graph Event: " + text);
    // Config can be null; the event shows on screen only while debugging is enabled and the system
    // is active.
    if (Config && Config->DebugEnabled && SysActive)
        view_.ShowText(Utf8ToUtf16(text), 5000);
}

void TKVideoController::Reset()
{
    state_->Filters = {};
    state_->Modes.Display = vdmNone;
    ModeChanged.Emit(state_->Modes);
}

// --- how the picture shows ---------------------------------------------------------

const TKVideoModes& TKVideoController::Modes() const { return state_->Modes; }

bool TKVideoController::SetMode(uint8_t mode)
{
    // Indexed by mode: vdmWindow (1) gives text 28, vdmFullscreen 26, vdmDesktop 27; slot 0 is
    // never used because vdmNone is rejected below.
    static constexpr int kTexts[] = {0, kTextWindowMode, kTextFullscreenMode, kTextDesktopMode};
    if (!GraphActive() || mode < vdmWindow || mode > vdmDesktop)
        return false;
    // The view moves first, so ApplyRatio computes the rectangle for the display's new size.
    view_.ShowMode(mode);
    state_->Modes.Display = mode;
    ModeChanged.Emit(state_->Modes);
    ApplyRatio();
    view_.ShowText(Language.Text(TLanguageSection::Status, kTexts[mode]), 2000);
    return true;
}

QSize TKVideoController::VideoSize() const
{
    const auto renderer = display_.GetFilter();
    const auto video = renderer ? renderer.as<media::IBasicVideo>() : media::ComPtr<media::IBasicVideo>();
    int32_t width = 0, height = 0;
    // Any failure returns a default QSize, which is empty, so callers test isEmpty or height() >
    // 0.
    if (!video || media::Failed(video->get_VideoWidth(&width)) || media::Failed(video->get_VideoHeight(&height)))
        return {};
    return {width, height};
}

QSize TKVideoController::PictureShape() const
{
    const QSize size = VideoSize();
    const auto renderer = display_.GetFilter();
    const auto video = renderer ? renderer.as<media::IBasicVideo2>() : media::ComPtr<media::IBasicVideo2>();
    int32_t x = 0, y = 0;
    // A 720 x 576 picture with a 16:9 preferred ratio gives {16, 9}; without a usable ratio the
    // pixel size itself is the shape.
    if (size.isEmpty() || !video || media::Failed(video->GetPreferredAspectRatio(&x, &y)) || x <= 0 || y <= 0)
        return size;
    return {x, y};
}

void TKVideoController::SetWindowZoom(int percent, bool force)
{
    // The zoom is stored and emitted even when no resize follows.
    state_->Modes.WindowZoom = percent;
    ModeChanged.Emit(state_->Modes);
    const QSize video = VideoSize();
    if (video.height() > 0 && (ConfigOrDefaults().AutoVideoResize || force))
        view_.SizeClient(WindowZoomSize(video, percent));
}

void TKVideoController::SetDigitalZoom(int value)
{
    display_.SetDigitalZoom(value);
    state_->Modes.DigitalZoom = value;
    ModeChanged.Emit(state_->Modes);
}

std::optional<QRect> TKVideoController::VideoRect() const
{
    const TKConfig& c = ConfigOrDefaults();
    // The display rectangle, the picture shape and the user's X:Y ratio decide the result; no
    // rectangle makes ApplyRatio fail and OnGetVideoRect return false.
    return AspectRatioRect(c.Ratio.Mode, display_.rect(), PictureShape(), c.Ratio.User.X, c.Ratio.User.Y);
}

bool TKVideoController::ApplyRatio()
{
    // Stretched: the display no longer fits the picture itself; the
    // rectangle comes from VideoRect through OnGetVideoRect.
    display_.SetAspectRatio(TRatioModes::rmStretched);
    if (!VideoRect())
        return false;
    // A stored mode beyond the table ticks the last ratio item.
    state_->Modes.Ratio = std::min<int>(ConfigOrDefaults().Ratio.Mode, kRatioModeCount - 1);
    ModeChanged.Emit(state_->Modes);
    return true;
}

void TKVideoController::SetRatio(uint8_t mode)
{
    // Without Config the mode is not stored, and ApplyRatio uses the defaults' ratio instead.
    if (Config)
        Config->Ratio.Mode = mode;
    ApplyRatio();
}

void TKVideoController::ApplyColorControls()
{
    if (!Config)
        return;
    const auto& c = Config->VideoColorControls;
    TColorControl& colours = display_.ColorControl();
    // All six setters share one try, so a throw stops the sequence at that control, and the
    // controls after it keep their values too.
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

void TKVideoController::SetBrightness(int brightness)
{
    try {
        display_.ColorControl().SetBrightness(brightness);
    } catch (const std::runtime_error&) {
        // Out of range: the control keeps its value.
    }
}

// --- screenshots -------------------------------------------------------------------

void TKVideoController::Screenshot(TKScreenshotMode mode)
{
    // Pause is called a second time afterwards to resume, but only when playback was running
    // before.
    const bool wasPaused = SysPaused;
    if (!wasPaused && PlaySystem)
        PlaySystem->Pause();
    TKScreenshotSource source;
    source.MediaFile = PlaySystem ? PlaySystem->CurrentEntry().FileName : std::u16string();
    // Without seeking, Position and Duration keep their defaults.
    if (const auto seeking = FilterGraph() ? FilterGraph()->Query<media::IMediaSeeking>() : nullptr) {
        seeking->GetCurrentPosition(&source.Position);
        seeking->GetDuration(&source.Duration);
    }
    source.DisplaySize = display_.size();
    source.Folder = UserPath + "data/images/";
    std::u16string fileName;
    const TKScreenshotResult result = WriteScreenshot(source, mode, fileName);
    if (result == TKScreenshotResult::WriteFailed)
        ShowError(TKErrorCode::ImageCapture, u"VIZorud", fileName, false);
    if (!wasPaused && PlaySystem)
        PlaySystem->Pause();
    // Only a written file is announced; any other result shows nothing beyond the error above.
    if (result == TKScreenshotResult::Written)
        view_.ShowText(Language.Format(TLanguageSection::Status, kTextScreenshotSaved, fileName), 3000);
}

// --- the sound of the video ----------------------------------------------------------

void TKVideoController::AttachDSP(TDSKitQxDSPFilter* filter)
{
    QPointer<TDSKitQxDSPFilter>& dsp = state_->Dsp;
    // QPointer: a filter destroyed meanwhile reads as null, so only a live previous filter is
    // unhooked and given back its own media-type handler.
    if (dsp) {
        dsp->OnPCMData = nullptr;
        dsp->OnVisualData = nullptr;
        dsp->OnFlush = nullptr;
        dsp->OnMediaTypeChanged = state_->SideMediaTypeChanged;
    }
    dsp = filter;
    if (!dsp)
        return;
    dsp::TQxEqualizer& equalizer = state_->Equalizer;
    // The equalizer works in place, so the output size always equals the input size.
    dsp->OnPCMData = [&equalizer](void* buffer, int size, int& newSize, PDSStream stream) {
        newSize = size;
        // Compressed pass-through (AC3, DTS) must reach the output untouched.
        if (!stream->AC3 && !stream->DTS)
            equalizer.Process(buffer, size, static_cast<uint8_t>(stream->Bits), static_cast<uint8_t>(stream->Channels),
                              stream->Float != 0);
    };
    dsp->OnVisualData = [&spectrum = state_->Spectrum](const void* buffer, int size, PDSStream stream) {
        spectrum.Process(buffer, size, static_cast<uint8_t>(stream->Bits), static_cast<uint8_t>(stream->Channels),
                         stream->Float != 0);
    };
    dsp->OnFlush = [&equalizer] { equalizer.Flush(); };
    // The detach above already restored the filter's own handler, so re-attaching the same filter
    // saves that handler again rather than chaining a chained one. The saved handler runs after
    // every equalizer flush.
    state_->SideMediaTypeChanged = dsp->OnMediaTypeChanged.Current();
    dsp->OnMediaTypeChanged = [&equalizer, side = state_->SideMediaTypeChanged](PDSStream stream) {
        equalizer.Flush();
        if (side)
            side(stream);
    };
}

dsp::TQxEqualizer& TKVideoController::Equalizer() { return state_->Equalizer; }

bool TKVideoController::GetSpectrumData(std::span<float> values) const
{
    const std::array<int, 512>& data = state_->SpectrumData;
    const size_t count = std::min(values.size(), data.size());
    for (size_t i = 0; i < count; ++i)
        values[i] = data[i] > 0 ? static_cast<float>(data[i]) / 1000.0f : 0.0f;
    return true;
}

} // namespace kolvarin::video
