/*
 * Wraps a filter graph as the play system's video side, playing through a host video window or,
 * without one, through a window of its own. The constructor creates the graph, DSP filter, filter
 * libraries, equalizer and graph builder, and ties the display and DSP filter to the graph. The
 * play system drives the graph through the TKVideoSide overrides: init, fetch, build, prepare,
 * run, poll, stop. Graph events arrive through handlers that defer ending the medium with a zero
 * timer. `bandGains_` and `sampleRate_` are shared with the streaming thread that runs the
 * equalizer.
 */
#include "video/kdirectshowside.h"

#include <algorithm>
#include <functional>

#include <QScreen>
#include <QTimer>

#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kerrors.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"
#include "http/fetcher.h"
#include "media/core/graphif.h"
#include "media/core/uuids.h"
#include "media/filters/subtitlefilter.h"
#include "playback/ksystem.h"
#include "video/asxplaylist.h"
#include "video/dskitcolorcontrol.h"
#include "video/dskitdspfilter.h"
#include "video/dskitfiltergraph.h"
#include "video/dskitvideowindow.h"
#include "video/filterlibrary.h"
#include "video/graphbuilder.h"
#include "video/kvideohost.h"
#include "video/videoequalizer.h"

namespace kolvarin::video {

using namespace media;

// Defined null here; the start-up sequence sets it.
TKDirectShowSide* VideoSide = nullptr;

// The graph and DSP filter are made in the initializer list, but the builder only in the body,
// because it takes `Display()`, which needs a host or an own window first.
TKDirectShowSide::TKDirectShowSide(TKVideoHost* host)
    : host_(host),
      graph_(std::make_unique<TFilterGraph>()),
      dsp_(std::make_unique<TDSKitQxDSPFilter>()),
      libraries_(std::make_unique<TFilterLibraries>()),
      equalizer_(std::make_unique<dsp::TQxEqualizer>())
{
    // Without a host, `Display()` dereferences `ownDisplay_`, so the window must exist before
    // anything below calls it.
    if (!host_)
        MakeOwnDisplay();
    builder_ = std::make_unique<TKGraphBuilder>(*graph_, Display(), *dsp_, host_, libraries_.get());
    Display().SetFilterGraph(graph_.get());
    dsp_->SetFilterGraph(graph_.get());
    AttachGraphHandlers();
    graph_->Loaded();
}

// The dynamic filters are cleared and the graph deactivated before the display and DSP filter are
// detached from it; the members are then destroyed in reverse declaration order.
TKDirectShowSide::~TKDirectShowSide()
{
    builder_->DynFilters.Clear();
    graph_->SetActive(false);
    Display().SetFilterGraph(nullptr);
    dsp_->SetFilterGraph(nullptr);
    libraries_->UnregisterAll();
}

void TKDirectShowSide::MakeOwnDisplay()
{
    // The own window starts hidden; only `Prepare` shows it, and only when the medium has video.
    ownDisplay_ = std::make_unique<TDSVideoWindowEx2>();
    ownDisplay_->setWindowTitle("Kolvarin Media Player");
    ownDisplay_->resize(640, 360);
}

void TKDirectShowSide::SetHost(TKVideoHost* host)
{
    // Detached first, because `Display()` changes target as soon as `host_` changes, and the old
    // display must not keep the graph.
    Display().SetFilterGraph(nullptr);
    host_ = host;
    // With a host, the own window is dropped; without one, it is made if missing, keeping
    // `Display()` valid.
    if (host_)
        ownDisplay_.reset();
    else if (!ownDisplay_)
        MakeOwnDisplay();
    Display().SetFilterGraph(graph_.get());
    builder_->SetHost(host_, Display());
}

// Relies on `ownDisplay_` existing whenever `host_` is null, which the constructor and `SetHost`
// keep.
TDSVideoWindowEx2& TKDirectShowSide::Display() { return host_ ? host_->VideoDisplay() : *ownDisplay_; }

void TKDirectShowSide::AttachGraphHandlers()
{
    // Streaming thread, inside the DSP component's lock.
    dsp_->OnPCMData = [this](void* buffer, int size, int&, PDSStream stream) {
        // Streams flagged AC3 or DTS pass untouched; other sample data is equalized with the
        // stream's bit depth, channel count and float flag.
        if (equalizer_->Enabled() && !stream->AC3 && !stream->DTS)
            equalizer_->Process(buffer, size, static_cast<uint8_t>(stream->Bits),
                                static_cast<uint8_t>(stream->Channels), stream->Float != 0);
    };
    dsp_->OnMediaTypeChanged = [this](PDSStream stream) {
        // A zero or unchanged rate leaves the bands alone; a new rate recomputes all ten, since
        // each band's gain is set for a given rate.
        if (stream->SampleRate > 0 && stream->SampleRate != sampleRate_) {
            sampleRate_ = stream->SampleRate;
            ApplyEqualizerBands();
        }
    };
    graph_->OnGraphComplete = [this](HRESULT, IBaseFilter*) {
        // The play system tears the graph down: not from inside its own event loop.
        QTimer::singleShot(0, &Display(), [this] { GraphComplete(); });
    };
    // A graph aborted by an error plays no further and never completes: the
    // medium ends there, or the player would wait on it for ever.
    graph_->OnGraphErrorAbort = [this](HRESULT) { QTimer::singleShot(0, &Display(), [this] { GraphComplete(); }); };
    // A disc whose navigation broke plays no further: it is reported as a
    // disc that cannot be played, and its end of stream ends the medium.
    graph_->OnDVDErrorUnexpected = [this] {
        // Acts only while the system is active and playing a DVD; any other medium ignores the
        // event.
        if (!SysActive || !system_ || system_->SystemType() != TSystemType::DVD)
            return;
        Log("TKSystem.Play.Play_DVD", "DVD navigation failed");
        // The file name is captured now, so the report names the entry that failed even if the
        // current entry changes before the timer fires.
        QTimer::singleShot(0, &Display(), [this, name = system_->CurrentEntry().FileName] {
            system_->ShowMediaProblem(TKErrorCode::DirectShowInit, name, 0);
        });
    };
    graph_->OnGraphVideoSizeChanged = [this](uint16_t width, uint16_t height) {
        // Only a host hears of size changes; the own window ignores them.
        if (host_)
            host_->VideoSizeChanged(width, height);
    };
}

void TKDirectShowSide::GraphComplete()
{
    const TSystemType type = system_ ? system_->SystemType() : TSystemType::None;
    // The range test relies on the DirectShow types lying between `DirectXVideo` and `DVD` in the
    // enum; a completion arriving after a switch to another system type does nothing.
    if (!SysActive || type < TSystemType::DirectXVideo || type > TSystemType::DVD)
        return;
    system_->VideoIsFinished();
}

// Any step that throws skips the rest; the error is logged and the call returns false.
// Deactivating before activating makes each init start from an inactive graph.
bool TKDirectShowSide::InitEngine(bool dvd)
{
    const char* proc = "TKSystem.Play.InitVideoEngine";
    Log(proc, "Initialize video engine...");
    try {
        Log(proc, "Clear filtergraph...");
        graph_->ClearGraph();
        Log(proc, "Set filtergraph edit");
        // Graph editing is on only when a configuration exists and debugging is enabled.
        graph_->SetGraphEdit(Config && Config->DebugEnabled);
        Log(proc, dvd ? "Set filtergraph dvd mode" : "Set filtergraph normal mode");
        graph_->SetMode(dvd ? TGraphMode::gmDVD : TGraphMode::gmNormal);
        Log(proc, "Deactivate filtergraph...");
        graph_->SetActive(false);
        Log(proc, "Activate filtergraph...");
        graph_->SetActive(true);
        Log(proc, "Clear filtergraph volume");
        graph_->SetVolume(0);
    } catch (const std::exception& e) {
        Log(proc, std::string("Initialize video engine failed: ") + e.what());
        return false;
    }
    Log(proc, "Initialize video engine ok");
    return true;
}

void TKDirectShowSide::InitDSP(bool active)
{
    // One flag switches DSP, visualization and equalizer together; `Equalizer()` picks the host's
    // or the own one.
    dsp_->SetDSPEnabled(active);
    dsp_->SetVisualEnabled(active);
    Equalizer().SetEnabled(active);
}

bool TKDirectShowSide::FetchStream(const std::u16string& fileName, TKStreamFetched done)
{
    // False tells the caller the name is no ASX list to fetch; true means `done` is called later
    // with the first reference or an error.
    if (!IsAsxUrl(fileName))
        return false;
    if (!fetcher_)
        fetcher_ = std::make_unique<http::Fetcher>(&fetchContext_);
    // Pending requests are cancelled before the new one is sent.
    fetcher_->cancelAll();
    const std::string url = Utf16ToUtf8(fileName);
    // The URL is copied into the callback for the reference lookup, and `done` is moved into it;
    // the stream passed on may be empty, with the reason in `error`.
    fetcher_->get(AsxListRequest(url), [url, done = std::move(done)](const http::HttpResult& result) {
        std::string error;
        const std::string stream = FirstAsxReference(result, url, error);
        done(Utf8ToUtf16(stream), error);
    });
    return true;
}

void TKDirectShowSide::CancelFetch()
{
    if (fetcher_)
        fetcher_->cancelAll();
}

void TKDirectShowSide::RefreshGraphTypes() { builder_->RefreshFilterGraphTypes(); }

bool TKDirectShowSide::BuildGraph(TKSystem& system, const std::u16string& fileName, bool dvd)
{
    // `system_` is kept for later callbacks and `CopyStreamInfos`.
    system_ = &system;
    // A list that gave nothing leaves no address to play.
    const bool built = dvd ? builder_->PlayDVD(fileName) : !fileName.empty() && builder_->PlayVideo(fileName);
    // Copied even when building failed, so the play system sees whatever streams the builder
    // found.
    CopyStreamInfos();
    return built;
}

void TKDirectShowSide::CopyStreamInfos()
{
    auto& infos = system_->StreamInfos();
    // The play system's list is replaced, not appended to.
    infos.clear();
    for (const TKStreamInfo& s : builder_->StreamInfos()) {
        // A pin left unconnected found nothing to decode it: what it offered
        // describes the stream.
        const TKStreamFormat* shown = &s.Format;
        // A connected pin shows its connection format; an unconnected one shows its first offered
        // format when it offers any.
        if (!s.Connected && !s.Formats.empty())
            shown = &s.Formats.front();
        const TKMediaFormat& m = shown->MediaFormat;
        kolvarin::TKStreamInfo info;
        // `Valid` means the pin was connected.
        info.Valid = s.Connected;
        info.Kind = static_cast<uint8_t>(shown->Kind);
        info.Codec = m.Codec;
        info.SampleRateKHz = m.SampleRate;
        info.Channels = m.Channels;
        info.BitrateKbps = m.BitRate;
        info.Width = m.Width;
        info.Height = m.Height;
        info.BitDepth = m.BitCount;
        info.Language = m.LanguageCode;
        info.TrackName = m.TrackName;
        // Every offered format of an unconnected pin is listed as a missing decoder by kind and
        // codec; a pin offering none adds no entry.
        if (!s.Connected)
            for (const TKStreamFormat& offered : s.Formats)
                info.MissingDecoders.push_back({static_cast<uint8_t>(offered.Kind), offered.MediaFormat.Codec});
        infos.push_back(std::move(info));
    }
}

bool TKDirectShowSide::Prepare(TKSystem& system, bool dvd, int index)
{
    const char* proc = "TKSystem.PrepareVideo";
    system_ = &system;
    Log(proc, "Enter with DVD " + Quoted(dvd ? "true" : "false") + ", Index=" + Quoted(std::to_string(index)));
    Log(proc, "Check system type...");
    const TSystemType type = system.SystemType();
    // Only DirectShow system types are prepared; any other fails before touching the graph.
    if (type < TSystemType::DirectXVideo || type > TSystemType::DVD) {
        Log(proc, "Check system type failed!");
        return false;
    }
    Log(proc, "Query video interfaces...");
    // The splitter and subtitle filter are looked up only for the `DirectXVideo` type; for the
    // others both are cleared.
    QueryVideoInterfaces(type == TSystemType::DirectXVideo);
    const bool hasVideo = graph_->Active() && HasVideoStream(builder_->StreamInfos());
    // The bands lie at the sound's own rate.
    for (const TKStreamInfo& info : builder_->StreamInfos())
        if (info.Format.Kind == TKStreamKind::Audio && info.Format.MediaFormat.SampleRate > 0) {
            // Stream rates are in kHz, the equalizer's in Hz: 44.1 gives 44100. The first audio
            // stream with a rate decides.
            sampleRate_ = static_cast<int>(info.Format.MediaFormat.SampleRate * 1000);
            ApplyEqualizerBands();
            break;
        }
    // A host decides what to show; otherwise menus are disabled and the own window is shown only
    // when video is present.
    if (host_) {
        host_->VideoPrepared(system, hasVideo, dvd);
    } else {
        DisablePlayerMenus(system);
        Log(proc, "Check if video is present...");
        if (hasVideo) {
            Log(proc, "Show video window...");
            ownDisplay_->show();
            EnablePlayerVideoMenu(system);
            Log(proc, "-- Video enabled");
        } else {
            Log(proc, "Check if video is present failed!");
            Log(proc, "Disable video window");
            ownDisplay_->hide();
            Log(proc, "-- Video disabled");
        }
    }
    // Subtitles start hidden; without a subtitle filter the query yields nothing.
    if (auto vobsub = QueryAs<IDirectVobSub>(subtitleFilter_.get())) {
        Log(proc, "DirectVobSub found.");
        Log(proc, "Hide subtitles");
        vobsub->put_HideSubtitles(true);
    }
    return hasVideo;
}

bool TKDirectShowSide::Duration(int64_t& length)
{
    auto seeking = graph_->Query<IMediaSeeking>();
    // Zeroed first, so a caller ignoring the result still reads 0.
    length = 0;
    return seeking && Succeeded(seeking->GetDuration(&length));
}

bool TKDirectShowSide::Run(std::string& message)
{
    try {
        if (graph_->Play())
            return true;
        // A graph that neither runs nor throws gets a fixed message; an exception supplies its own
        // text.
        message = "The filter graph does not run.";
    } catch (const std::exception& e) {
        message = e.what();
    }
    return false;
}

uint32_t TKDirectShowSide::SeekingCaps()
{
    uint32_t caps = 0;
    auto seeking = graph_->Query<IMediaSeeking>();
    // No seeking interface or a failed query gives 0, no capabilities.
    if (!seeking || Failed(seeking->GetCapabilities(&caps)))
        return 0;
    return caps;
}

void TKDirectShowSide::Started() { SetVideoColorControl(); }

bool TKDirectShowSide::Visible() { return host_ ? host_->Visible() : ownDisplay_->isVisible(); }

void TKDirectShowSide::ToForeground()
{
    if (host_)
        host_->ToForeground();
    else
        ownDisplay_->raise();
}

void TKDirectShowSide::SetAspectRatio()
{
    if (host_)
        host_->CalculateVideoRatio();
}

void TKDirectShowSide::SetVideoDefaults()
{
    if (host_)
        host_->SetVideoDefaults();
}

void TKDirectShowSide::SetVideoColorControl()
{
    // The mixer that carries the controls is set up when the graph starts.
    TColorControl& colors = Display().ColorControl();
    if (!Config || !colors.ColorEnable())
        return;
    const char* proc = "TKSystem.PrepareVideo.SetVideoColorControl";
    Log(proc, "Enable video color control");
    const auto& c = Config->VideoColorControls;
    // Each setting has its own try block, so one that throws is logged and the rest are still
    // applied; the lambdas capture by reference and run only in the loop below.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"brightness", [&] { colors.SetBrightness(c.Brightness); }},
        {"contrast", [&] { colors.SetContrast(c.Contrast); }},
        {"hue", [&] { colors.SetHue(c.Hue); }},
        {"saturation", [&] { colors.SetSaturation(c.Saturation); }},
        {"sharpness", [&] { colors.SetSharpness(c.Sharpness); }},
        {"gamma", [&] { colors.SetGamma(c.Gamma); }},
    };
    for (const auto& [name, set] : steps) {
        Log(proc, std::string("Set video color ") + name);
        try {
            set();
        } catch (const std::exception& e) {
            Log(proc, e.what());
        }
    }
}

// Returns the first match in the graph's enumeration order; the loop ends when `Next` yields
// anything but `S_OK`.
ComPtr<IBaseFilter> TKDirectShowSide::FindFilterByClassID(const CLSID& clsid)
{
    auto graph = graph_->Query<IFilterGraph>();
    ComPtr<IEnumFilters> filters;
    if (!graph || Failed(graph->EnumFilters(filters.put())))
        return {};
    ComPtr<IBaseFilter> f;
    while (filters->Next(1, f.put(), nullptr) == S_OK)
        if (ClassIdOf(f.get()) == clsid)
            return f;
    return {};
}

void TKDirectShowSide::QueryVideoInterfaces(bool videoFile)
{
    // Cleared first, so filters of an earlier graph never survive into an audio medium or an
    // inactive graph.
    splitter_ = nullptr;
    subtitleFilter_ = nullptr;
    if (!videoFile || !graph_->Active())
        return;
    static constexpr CLSID kOtherSplitter{0x564FD788, 0x86C9, 0x4444, {0x97, 0x1E, 0xCC, 0x4A, 0x24, 0x3D, 0xA1, 0x50}};
    // The framework splitter is preferred; the second class is tried only when it is absent.
    splitter_ = FindFilterByClassID(CLSID_MediaSplitter);
    if (!splitter_)
        splitter_ = FindFilterByClassID(kOtherSplitter);
    subtitleFilter_ = FindFilterByClassID(CLSID_SubtitleFilter);
    if (!subtitleFilter_)
        return;
    const auto inputs = PinsOf(subtitleFilter_.get(), PINDIR_INPUT);
    // The filter counts as fed when any input pin has a peer; unfed or without the interface, it
    // stays recorded but unconfigured.
    const bool fed = std::any_of(inputs.begin(), inputs.end(), [](const auto& pin) { return PeerOf(pin.get()); });
    auto vobsub = QueryAs<IDirectVobSub>(subtitleFilter_.get());
    if (!fed || !vobsub)
        return;
    // The on-screen display is on only in debug mode; subtitles start hidden, as in `Prepare`.
    vobsub->put_OSD(Config && Config->DebugEnabled);
    vobsub->put_PreBuffering(true);
    vobsub->put_VobSubSettings(true, false, false);
    vobsub->put_LoadSettings(0, false, false, false);
    vobsub->put_HideSubtitles(true);
}

// Each step that can throw is logged and the teardown continues. DVD interfaces, filter references
// and dynamic filters are dropped before the graph is cleared, and the registrations are cleared
// last, so the next build starts empty.
void TKDirectShowSide::Stop()
{
    const char* proc = "TKSystem.StopDirectX";
    try {
        graph_->Stop();
    } catch (const std::exception& e) {
        Log(proc, std::string("Stopping filter graph failed: ") + e.what());
    }
    builder_->DvdControl = nullptr;
    builder_->DvdInfo = nullptr;
    splitter_ = nullptr;
    subtitleFilter_ = nullptr;
    builder_->DynFilters.Clear();
    try {
        graph_->ClearGraph();
    } catch (const std::exception& e) {
        Log(proc, std::string("Clear filter graph failed: ") + e.what());
    }
    Log(proc, "Deactivate filter graph...");
    graph_->SetActive(false);
    Log(proc, "Unregister reg history...");
    libraries_->UnregisterAll();
    builder_->RegisteredFiles.clear();
    builder_->SubtitleSource = nullptr;
}

void TKDirectShowSide::Reset(bool fullStop)
{
    // Only a full stop hides or resets the window.
    if (!fullStop)
        return;
    if (host_)
        host_->VideoReset(true);
    else
        ownDisplay_->hide();
}

bool TKDirectShowSide::Pause()
{
    try {
        // An exception is logged and reported as false, like a failed pause.
        return graph_->Pause();
    } catch (const std::exception& e) {
        Log("TKSystem.Pause", std::string("Pause filtergraph failed: ") + e.what());
        return false;
    }
}

bool TKDirectShowSide::Resume()
{
    try {
        return graph_->Play();
    } catch (const std::exception& e) {
        Log("TKSystem.Pause", std::string("Play filtergraph failed: ") + e.what());
        return false;
    }
}

void TKDirectShowSide::UpdateVideoMenu()
{
    if (host_)
        host_->UpdateVideoMenu();
}

// 0 while the graph is inactive; otherwise the graph's own state value.
int TKDirectShowSide::GraphState() { return graph_->Active() ? graph_->GetState() : 0; }

bool TKDirectShowSide::Position(int64_t& position)
{
    auto seeking = graph_->Query<IMediaSeeking>();
    int64_t current = 0;
    if (!seeking || Failed(seeking->GetCurrentPosition(&current)))
        return false;
    // `position` is left unchanged on failure.
    position = current;
    return true;
}

void TKDirectShowSide::SetPosition(int64_t position)
{
    // Absolute seek that leaves the stop position unchanged; without a seeking interface, nothing
    // happens.
    if (auto seeking = graph_->Query<IMediaSeeking>())
        seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

// DVD only: needs an active graph and the builder's DVD control.
void TKDirectShowSide::PlayAtTime(int hours, int minutes, int seconds)
{
    if (!graph_->Active() || !builder_->DvdControl)
        return;
    DVD_HMSF_TIMECODE time;
    // Out-of-range parts are clamped: 300 h gives 255, 75 min gives 59, -5 s gives 0.
    time.bHours = static_cast<uint8_t>(std::clamp(hours, 0, 255));
    time.bMinutes = static_cast<uint8_t>(std::clamp(minutes, 0, 59));
    time.bSeconds = static_cast<uint8_t>(std::clamp(seconds, 0, 59));
    builder_->DvdControl->PlayAtTime(&time, 0);
}

void TKDirectShowSide::SetVolume(int volume)
{
    // Volume, balance and rate are ignored while the graph is inactive.
    if (graph_->Active())
        graph_->SetVolume(volume);
}

void TKDirectShowSide::SetBalance(int balance)
{
    if (graph_->Active())
        graph_->SetBalance(balance);
}

void TKDirectShowSide::SetRate(double rate)
{
    if (graph_->Active())
        graph_->SetRate(rate);
}

void TKDirectShowSide::SetEqualizerBand(int band, int gain)
{
    // With ten bands, 0 to 9 are taken and 10 is ignored; the gain is stored so a later rate
    // change can reapply it.
    if (band < 0 || band >= static_cast<int>(bandGains_.size()))
        return;
    bandGains_[band] = gain;
    SetEqualizerBandGain(Equalizer(), band, gain, sampleRate_);
}

void TKDirectShowSide::ApplyEqualizerBands()
{
    // Reapplies every stored gain at the current rate; it is also called from the streaming thread
    // when the format changes.
    for (size_t band = 0; band < bandGains_.size(); ++band)
        SetEqualizerBandGain(Equalizer(), static_cast<int>(band), bandGains_[band], sampleRate_);
}

bool TKDirectShowSide::GetSpectrumData(std::span<float> values) { return host_ && host_->GetSpectrumData(values); }

dsp::TQxEqualizer& TKDirectShowSide::Equalizer()
{
    // The host's equalizer when it has one, else the side's own.
    dsp::TQxEqualizer* windows = host_ ? host_->Equalizer() : nullptr;
    return windows ? *windows : *equalizer_;
}

} // namespace kolvarin::video
