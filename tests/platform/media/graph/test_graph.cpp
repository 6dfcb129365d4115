/*
 * Tests the filter graph: a renderer waiting for due samples through state changes, completion
 * counted over all renderers, playback rate, cleanup after failing files, connecting by hand,
 * audio with and without a device, seeking, stream selection and device enumeration. Filters and
 * Add list and add filters, and WaitForEvent drains a graph's events until a wanted code or a
 * time-out. TimesSink keeps the latest stop time it received and DueSink counts rendered samples;
 * both build on the shared Renderer base. SilentSource offers a video and an audio pin but never
 * streams, so completion can be driven by hand.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "audio/output.h"
#include "media/core/clock.h"
#include "media/core/controlif.h"
#include "media/core/graphif.h"
#include "media/core/renderer.h"
#include "media/core/uuids.h"
#include "media/filters/locale.h"
#include "media/graph/devenum.h"
#include "media_fixtures.h"
#include "temphome.h"

using namespace kolvarin::media;
namespace fx = ktest::media;

namespace {

// Collects the graph's filters in enumeration order; the audio playback test relies on this order
// to find the renderer last.
std::vector<ComPtr<IBaseFilter>> Filters(IFilterGraph* g)
{
    std::vector<ComPtr<IBaseFilter>> list;
    ComPtr<IEnumFilters> e;
    g->EnumFilters(e.put());
    ComPtr<IBaseFilter> f;
    while (e->Next(1, f.put(), nullptr) == S_OK)
        list.push_back(f);
    return list;
}

// Failures are recorded, not fatal, so the filter is returned even if creating or adding it
// failed.
ComPtr<IBaseFilter> Add(IFilterGraph* g, const CLSID& clsid, const std::u16string& name)
{
    auto f = CreateInstance<IBaseFilter>(clsid);
    EXPECT_TRUE(f);
    EXPECT_TRUE(Succeeded(g->AddFilter(f.get(), name)));
    return f;
}

// Waits for one of the codes; false after the time-out.
bool WaitForEvent(IMediaEvent* events, int32_t wanted, int ms, std::vector<int32_t>* seen = nullptr)
{
    // Polls with waits of up to 50 milliseconds until the deadline, so a call can run up to one
    // wait past ms. Every event taken is freed and, when seen is given, recorded in order. Events
    // other than the wanted one are consumed as well.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        int32_t code;
        intptr_t a, b;
        if (events->GetEvent(&code, &a, &b, 50) == S_OK) {
            events->FreeEventParams(code, a, b);
            if (seen)
                seen->push_back(code);
            if (code == wanted)
                return true;
        }
    }
    return false;
}

// Takes samples of one major type as they come and keeps the end of the
// last one.
class TimesSink final : public Renderer {
public:
    explicit TimesSink(const GUID& major) : Renderer(GUID_NULL, u"Times"), major_(major) {}
    HRESULT CheckInputType(const AMMediaType& type) override
    {
        return type.majortype == major_ ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    bool Scheduled() const override { return false; }
    void Render(IMediaSample* sample) override
    {
        REFERENCE_TIME start = 0, stop = 0;
        // Samples without times are skipped. Taking the maximum keeps the latest end even when
        // samples arrive out of order. Last reads the value from the test thread, hence the
        // atomic.
        if (Succeeded(sample->GetTime(&start, &stop)))
            last_ = std::max(last_.load(), stop);
    }
    REFERENCE_TIME Last() const { return last_; }

private:
    GUID major_;
    std::atomic<REFERENCE_TIME> last_{0};
};

// Takes samples when they are due; counts what it rendered.
class DueSink final : public Renderer {
public:
    DueSink() : Renderer(GUID_NULL, u"Due") {}
    HRESULT CheckInputType(const AMMediaType&) override { return S_OK; }
    void Render(IMediaSample*) override { ++rendered_; }
    int Rendered() const { return rendered_; }

private:
    // Counted on the streaming thread and polled by the test thread.
    std::atomic<int> rendered_{0};
};

// Offers one pin of each major type and never sends anything.
class SilentSource final : public BaseFilter {
public:
    SilentSource() : BaseFilter(GUID_NULL, u"Silent")
    {
        AddOutputPin(u"Video");
        AddOutputPin(u"Audio");
    }
    HRESULT CheckMediaType(BasePin&, const AMMediaType&) override { return S_OK; }
    HRESULT GetMediaType(BasePin& pin, int position, AMMediaType* type) override
    {
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        // Pin 0 offers video and pin 1 offers audio, each as a single type with PCM subtype and no
        // format block; any position past 0 ends the list.
        type->majortype = &pin == Pins()[0].get() ? MEDIATYPE_Video : MEDIATYPE_Audio;
        type->subtype = MEDIASUBTYPE_PCM;
        type->formattype = FORMAT_None;
        return S_OK;
    }
};

} // namespace

// A sample waits on the streaming thread for its time, reading the state and
// the run's start, while the main thread pauses and runs again from new
// starts; a stop ends the wait. (ThreadSanitizer builds see the reads.) A
// first sample is the paused renderer's preroll, so the one that waits is
// never taken for a preroll by a pause that comes before it.
TEST(Graph, ARendererWaitsForItsTimeThroughPausesAndNewRuns)
{
    // The system clock gives the renderer a time to wait for, and pausing before any sample makes
    // the first sample the preroll.
    auto sink = MakeCom<DueSink>();
    ASSERT_EQ(sink->SetSyncSource(MakeSystemClock().get()), S_OK);
    ASSERT_EQ(sink->Pause(), S_OK);
    auto preroll = MakeCom<MediaSample>(0), sample = MakeCom<MediaSample>(0);
    const REFERENCE_TIME first = 0, firstStop = 1;
    preroll->SetTime(&first, &firstStop);
    // The start is 1000 hours in 100-nanosecond units, or 3.6e13, well within 64 bits, so the
    // sample never becomes due during the test.
    const REFERENCE_TIME start = REFERENCE_TIME(1000) * 3600 * 10'000'000, stop = start + 1; // hours ahead
    sample->SetTime(&start, &stop);
    // prerolled starts at E_FAIL to mark that Receive has not yet returned. received starts at
    // S_OK, so an S_FALSE can only have come from Receive.
    std::atomic<HRESULT> prerolled{E_FAIL}, received{S_OK};
    std::thread streaming([&] {
        prerolled = sink->Receive(sink->Input(), preroll.get());
        received = sink->Receive(sink->Input(), sample.get());
    });
    // Running only after the preroll has been rendered keeps the run from coming before the
    // preroll arrives.
    while (sink->Rendered() == 0)
        std::this_thread::yield();
    ASSERT_EQ(sink->Run(0), S_OK);
    // Once the preroll's Receive has returned, the sample after it is the one that waits through
    // the cycles.
    while (prerolled == E_FAIL)
        std::this_thread::yield();
    // Each cycle pauses and runs again from a new start between 1 and 5000, so the state and the
    // start change many times under the waiting sample.
    for (REFERENCE_TIME run = 1; run <= 5000; ++run) {
        sink->Pause();
        sink->Run(run);
    }
    sink->Stop();
    streaming.join();
    EXPECT_EQ(prerolled, S_OK);
    // S_FALSE shows that the stop ended the wait before the sample was due, so only the preroll
    // was rendered.
    EXPECT_EQ(received, S_FALSE);
    EXPECT_EQ(sink->Rendered(), 1);
}

// Renderers report their end on their streaming threads while the main
// thread changes the graph's state, which counts the renderers anew.
TEST(Graph, OneOfTwoRenderersEndingNeverCompletesTheGraph)
{
    auto graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
    auto source = MakeCom<SilentSource>();
    auto pictures = MakeCom<TimesSink>(MEDIATYPE_Video), sound = MakeCom<TimesSink>(MEDIATYPE_Audio);
    ASSERT_EQ(graph->AddFilter(source.get(), u"Source"), S_OK);
    ASSERT_EQ(graph->AddFilter(pictures.get(), u"Pictures"), S_OK);
    ASSERT_EQ(graph->AddFilter(sound.get(), u"Sound"), S_OK);
    ASSERT_EQ(graph->ConnectDirect(source->Pins()[0].get(), PinsOf(pictures.get())[0].get(), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(source->Pins()[1].get(), PinsOf(sound.get())[0].get(), nullptr), S_OK);

    auto control = graph.as<IMediaControl>();
    ASSERT_EQ(control->Pause(), S_OK);
    auto sink = graph.as<IMediaEventSink>();
    // started is set only after the first notification, so the state changes below overlap the
    // notifications.
    std::atomic<bool> started{false}, stop{false};
    std::thread ending([&] {
        // The notification carries the picture renderer as its IBaseFilter pointer, naming it as
        // the renderer that ended; the sound renderer never reports an end.
        const auto renderer = reinterpret_cast<intptr_t>(static_cast<IBaseFilter*>(pictures.get()));
        while (!stop) {
            sink->Notify(EC_COMPLETE, S_OK, renderer);
            started = true;
        }
    });
    while (!started)
        std::this_thread::yield();
    // Each stop and pause makes the graph count its renderers anew while notifications keep
    // arriving.
    for (int i = 0; i < 5000; ++i) {
        control->Stop();
        control->Pause();
    }
    stop = true;
    ending.join();
    auto events = graph.as<IMediaEvent>();
    int completions = 0;
    int32_t code;
    intptr_t a, b;
    // A zero time-out drains whatever is queued; any EC_COMPLETE would mean that one renderer's
    // end completed the graph.
    while (events->GetEvent(&code, &a, &b, 0) == S_OK) {
        completions += code == EC_COMPLETE;
        events->FreeEventParams(code, a, b);
    }
    EXPECT_EQ(completions, 0);
}

TEST(Graph, AtTwiceTheRateAClipsSamplesTakeHalfItsTime)
{
    auto graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(graph->AddSourceFilter(fx::FileName(fx::Mp4Fixture()), u"Source", source.put()), S_OK);
    auto pictures = MakeCom<TimesSink>(MEDIATYPE_Video), sound = MakeCom<TimesSink>(MEDIATYPE_Audio);
    ASSERT_EQ(graph->AddFilter(pictures.get(), u"Pictures"), S_OK);
    ASSERT_EQ(graph->AddFilter(sound.get(), u"Sound"), S_OK);
    // Each source pin gets its own decoder, which is connected directly to the pin and then to the
    // matching sink.
    for (const auto& [pin, decoder, sink] : {std::tuple{u"Video", CLSID_FFVideoDecoder, pictures.get()},
                                             std::tuple{u"Audio", CLSID_FFAudioDecoder, sound.get()}}) {
        ComPtr<IPin> out;
        ASSERT_EQ(source->FindPin(pin, out.put()), S_OK);
        auto d = Add(graph.get(), decoder, u"Decoder");
        ASSERT_EQ(graph->ConnectDirect(out.get(), PinsOf(d.get(), PINDIR_INPUT)[0].get(), nullptr), S_OK);
        ASSERT_EQ(graph->ConnectDirect(PinsOf(d.get(), PINDIR_OUTPUT)[0].get(), PinsOf(sink)[0].get(), nullptr), S_OK);
    }
    auto seeking = graph.as<IMediaSeeking>();
    // A rate of 0 is refused, while 2.0 is accepted and read back unchanged.
    EXPECT_EQ(seeking->SetRate(0), E_INVALIDARG);
    ASSERT_EQ(seeking->SetRate(2.0), S_OK);
    double rate = 0;
    seeking->GetRate(&rate);
    EXPECT_EQ(rate, 2.0);
    ASSERT_EQ(graph.as<IMediaControl>()->Run(), S_OK);
    EXPECT_TRUE(WaitForEvent(graph.as<IMediaEvent>().get(), EC_COMPLETE, 5000));
    graph.as<IMediaControl>()->Stop();
    // The two-second clip, pictures and sound alike, in one second.
    EXPECT_NEAR(pictures->Last(), 10000000, 1000000);
    EXPECT_NEAR(sound->Last(), 10000000, 1000000);
}

TEST(Graph, BadFilesFailAndLeaveNoFilterBehind)
{
    // Each case gets a fresh graph: a missing file, an empty file, and 4096 copies of one byte.
    // Each must fail with its code and leave the graph empty.
    struct Case {
        std::filesystem::path file;
        HRESULT expected;
    } cases[] = {
        {"/nonexistent/clip.mkv", E_FILE_NOT_FOUND},
        {fx::WriteFile("empty.avi", ""), VFW_E_UNKNOWN_FILE_TYPE},
        {fx::WriteFile("garbage.mp4", std::string(4096, '\x5A')), VFW_E_UNKNOWN_FILE_TYPE},
    };
    for (const auto& c : cases) {
        auto graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
        ASSERT_TRUE(graph);
        EXPECT_EQ(graph->RenderFile(fx::FileName(c.file), {}), c.expected) << c.file;
        EXPECT_TRUE(Filters(graph.get()).empty()) << c.file;
    }
    // A truncated file: whatever opens must not crash or hang, and a failure leaves nothing.
    const std::string whole = ktest::readFile(fx::Mp4Fixture());
    auto graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
    // Uses the first third of the mp4 fixture. RenderFile may succeed or fail here, and only a
    // failure is checked for an empty graph.
    const HRESULT hr = graph->RenderFile(fx::FileName(fx::WriteFile("cut.mp4", whole.substr(0, whole.size() / 3))), {});
    if (Failed(hr)) {
        EXPECT_TRUE(Filters(graph.get()).empty());
    }
}

TEST(Graph, ByHandDecodesToTheEndAndCompletes)
{
    auto graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(graph->AddSourceFilter(fx::FileName(fx::Mp4Fixture()), u"Source", source.put()), S_OK);
    auto decoder = Add(graph.get(), CLSID_FFVideoDecoder, u"Decoder");
    auto sink = Add(graph.get(), CLSID_NullRenderer, u"Sink");
    ComPtr<IPin> video;
    ASSERT_EQ(source->FindPin(u"Video", video.put()), S_OK);
    // A pin cannot go straight to a wrong-direction pin, and a connected pin is refused.
    auto decoderIn = PinsOf(decoder.get(), PINDIR_INPUT)[0];
    auto decoderOut = PinsOf(decoder.get(), PINDIR_OUTPUT)[0];
    // The decoder's output pin has the same direction as the source's output, so the direct
    // connection is refused.
    EXPECT_TRUE(Failed(graph->ConnectDirect(video.get(), decoderOut.get(), nullptr)));
    ASSERT_EQ(graph->ConnectDirect(video.get(), decoderIn.get(), nullptr), S_OK);
    // Connecting the same pins a second time fails with VFW_E_ALREADY_CONNECTED instead of
    // reconnecting them.
    EXPECT_EQ(graph->ConnectDirect(video.get(), decoderIn.get(), nullptr), VFW_E_ALREADY_CONNECTED);
    ASSERT_EQ(graph->ConnectDirect(decoderOut.get(), PinsOf(sink.get())[0].get(), nullptr), S_OK);
    AMMediaType mt;
    ASSERT_EQ(decoderOut->ConnectionMediaType(&mt), S_OK);
    // The decoder's output type is I420 with a VideoInfo2 format whose width matches the fixture.
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_I420);
    EXPECT_EQ(ReadVideoInfo2(mt.formatBytes())->bmiHeader.biWidth, fx::kWidth);

    auto control = graph.as<IMediaControl>();
    auto events = graph.as<IMediaEvent>();
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_TRUE(WaitForEvent(events.get(), EC_COMPLETE, 5000));
    EXPECT_EQ(control->Stop(), S_OK);
}

TEST(Graph, AudioFilePlaysThroughTheAudioRendererInRealTime)
{
    auto graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
    ASSERT_EQ(graph->RenderFile(fx::FileName(fx::AudioFixture()), {}), S_OK);
    const auto filters = Filters(graph.get());
    // RenderFile adds exactly three filters, and the renderer is the last one enumerated.
    ASSERT_EQ(filters.size(), 3u); // source, decoder, renderer
    EXPECT_EQ(ClassIdOf(filters.back().get()), CLSID_DSoundRender);
    auto audio = graph.as<IBasicAudio>();
    ASSERT_TRUE(audio);
    // IBasicAudio volume is in hundredths of a decibel with 0 as full volume, so 1 is out of range
    // and -600 means 6 dB down.
    EXPECT_EQ(audio->put_Volume(1), E_INVALIDARG);
    EXPECT_EQ(audio->put_Volume(-600), S_OK);
    int64_t duration = 0;
    ASSERT_EQ(graph.as<IMediaSeeking>()->GetDuration(&duration), S_OK);
    // The fixture lasts one second; 300000 units allow 30 milliseconds either way.
    EXPECT_NEAR(duration, 10000000, 300000);
    const auto started = std::chrono::steady_clock::now();
    graph.as<IMediaControl>()->Run();
    EXPECT_TRUE(WaitForEvent(graph.as<IMediaEvent>().get(), EC_COMPLETE, 5000));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GT(took, std::chrono::milliseconds(800)); // played at its own pace
    graph.as<IMediaControl>()->Stop();
}

// SDL's dummy driver opens one device at a time: with it taken, the audio
// renderer has none, and the file still plays to its end on system time.
TEST(Graph, AudioWithoutADeviceStillPlaysToTheEnd)
{
    auto taken = kolvarin::audio::makeSdlOutput("");
    int error = 0;
    // Opens the dummy device first, at 44100 Hz in stereo, with a callback that writes silence.
    // held appears only in the failure message.
    const bool held = taken->open(
        44100, 2, 20, [](float* out, int frames, int channels) { std::fill(out, out + frames * channels, 0.0f); },
        error);
    auto graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
    ASSERT_EQ(graph->RenderFile(fx::FileName(fx::AudioFixture()), {}), S_OK);
    graph.as<IMediaControl>()->Run();
    EXPECT_TRUE(WaitForEvent(graph.as<IMediaEvent>().get(), EC_COMPLETE, 10000)) << "device held: " << held;
    graph.as<IMediaControl>()->Stop();
    taken->close();
}

TEST(Graph, SeekingMovesThePositionAndPlaysOn)
{
    auto graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
    ASSERT_TRUE(Succeeded(graph->RenderFile(fx::FileName(fx::AudioFixture()), {})));
    auto seeking = graph.as<IMediaSeeking>();
    uint32_t caps = 0;
    seeking->GetCapabilities(&caps);
    // Absolute seeking must be offered. Asking for it together with a bit no filter offers returns
    // S_FALSE and clears that bit from asked. Asking only for that bit fails with E_FAIL, and a
    // null pointer gives E_POINTER.
    EXPECT_TRUE(caps & AM_SEEKING_CanSeekAbsolute);
    constexpr uint32_t kNobodyHasIt = 0x40000000;
    uint32_t asked = AM_SEEKING_CanSeekAbsolute | kNobodyHasIt;
    EXPECT_EQ(seeking->CheckCapabilities(&asked), S_FALSE);
    EXPECT_EQ(asked, uint32_t{AM_SEEKING_CanSeekAbsolute});
    asked = kNobodyHasIt;
    EXPECT_EQ(seeking->CheckCapabilities(&asked), E_FAIL);
    EXPECT_EQ(seeking->CheckCapabilities(nullptr), E_POINTER);
    auto control = graph.as<IMediaControl>();
    control->Run();
    // Playing for 100 milliseconds first makes the seek below happen while the graph is running.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The rate it plays at already needs no seek.
    const auto logPath = fx::MediaFolder() / "seeking-graph.log";
    // From here on the graph logs to this file, which is read back after the stop to count the
    // seeks.
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(log, 0);
    graph->SetLogFile(log);
    EXPECT_EQ(seeking->SetRate(1.0), S_OK);
    // The target is 0.7 seconds into the one-second clip, and the position read back must lie
    // between 0.65 and 0.8 seconds.
    int64_t target = 7000000;
    ASSERT_EQ(seeking->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
    int64_t now = 0;
    seeking->GetCurrentPosition(&now);
    EXPECT_GE(now, target - 500000);
    EXPECT_LE(now, target + 1000000);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitForEvent(graph.as<IMediaEvent>().get(), EC_COMPLETE, 3000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900)); // only the rest played
    control->Stop();
    // Logging is switched off before the descriptor is closed.
    graph->SetLogFile(0);
    ::close(log);
    const std::string logged = ktest::readFile(logPath);
    // Exactly one "Seek to" line must appear: the one that SetPositions asked for, and none from
    // SetRate.
    const size_t seek = logged.find("Seek to");
    EXPECT_TRUE(seek != std::string::npos && logged.find("Seek to", seek + 1) == std::string::npos)
        << "only the one seek asked for:\n"
        << logged;
}

TEST(Graph, SplitterSelectsStreamsWithLanguagesAndNames)
{
    auto graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(graph->AddSourceFilter(fx::FileName(fx::MkvFixture()), u"Source", source.put()), S_OK);
    // The mkv fixture opens through the splitter, which must offer four selectable streams.
    EXPECT_EQ(ClassIdOf(source.get()), CLSID_MediaSplitter);
    auto select = source.as<IAMStreamSelect>();
    ASSERT_TRUE(select);
    uint32_t count = 0;
    select->Count(&count);
    ASSERT_EQ(count, 4u);
    // Gives, for each stream, the major type, the locale id, the name and whether the stream is
    // enabled. 0x0409 and 0x0407 are the locale ids of English and German.
    struct Expect {
        GUID major;
        LCID lcid;
        std::u16string name;
        bool enabled;
    } expected[] = {
        {MEDIATYPE_Video, 0, u"", true},
        {MEDIATYPE_Audio, 0x0409, u"Main", true},
        {MEDIATYPE_Audio, 0x0407, u"Комментарий", false},
        {MEDIATYPE_Subtitle, 0x0409, u"", true},
    };
    for (int i = 0; i < 4; ++i) {
        AMMediaType mt;
        uint32_t flags = 0;
        LCID lcid = 0;
        std::u16string name;
        ASSERT_EQ(select->Info(i, &mt, &flags, &lcid, nullptr, &name, nullptr, nullptr), S_OK);
        EXPECT_EQ(mt.majortype, expected[i].major) << i;
        EXPECT_EQ(lcid, expected[i].lcid) << i;
        EXPECT_EQ(name, expected[i].name) << i;
        // An enabled stream reports flags equal to AMSTREAMSELECTINFO_ENABLED exactly.
        EXPECT_EQ(flags == AMSTREAMSELECTINFO_ENABLED, expected[i].enabled) << i;
    }
    EXPECT_EQ(EnglishLanguageName(0x0407), u"German");
    // Enabling the second audio stream disables the first, as both streams' flags show afterwards.
    ASSERT_EQ(select->Enable(2, AMSTREAMSELECTENABLE_ENABLE), S_OK);
    uint32_t flags = 0;
    select->Info(1, nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(flags, 0u);
    select->Info(2, nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(flags, AMSTREAMSELECTINFO_ENABLED);
    // Index 9 lies past the four streams.
    EXPECT_EQ(select->Enable(9, AMSTREAMSELECTENABLE_ENABLE), E_INVALIDARG);
}

TEST(Graph, DeviceEnumeratorListsCategoriesAndCreatesFilters)
{
    auto devices = CreateInstance<ICreateDevEnum>(CLSID_SystemDeviceEnum);
    ASSERT_TRUE(devices);
    ComPtr<IEnumMoniker> e;
    // The audio renderer category lists the default device first, with its friendly name and class
    // id in a property bag.
    ASSERT_EQ(devices->CreateClassEnumerator(CLSID_AudioRendererCategory, e.put(), 0), S_OK);
    ComPtr<IMoniker> m;
    ASSERT_EQ(e->Next(1, m.put(), nullptr), S_OK);
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(m->BindToStorage(IPropertyBag::iid, bag.putVoid()), S_OK);
    std::u16string name, clsid;
    bag->Read(u"FriendlyName", &name);
    bag->Read(u"CLSID", &clsid);
    EXPECT_EQ(name, u"Default DirectSound Device");
    EXPECT_EQ(clsid, u"{79376820-07D0-11CF-A24D-0020AFD79767}");
    ComPtr<IBaseFilter> f;
    // Binding the moniker creates the DirectSound renderer that it describes.
    ASSERT_EQ(m->BindToObject(IBaseFilter::iid, f.putVoid()), S_OK);
    EXPECT_EQ(ClassIdOf(f.get()), CLSID_DSoundRender);
    std::vector<DmoEntry> dmos;
    // No DMOs are registered, so the enumeration succeeds with an empty list.
    EXPECT_EQ(DMOEnum(GUID_NULL, &dmos), S_OK);
    EXPECT_TRUE(dmos.empty());
    // A null class id is not registered.
    EXPECT_EQ(CoCreateInstance(GUID_NULL, IUnknown::iid, f.putVoid()), REGDB_E_CLASSNOTREG);
}
