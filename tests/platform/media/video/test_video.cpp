/*
 * Tests the video renderer and the overlay mixer: fixtures rendered automatically with their
 * colours, a source rectangle scaled to the window, colour controls applied to the read-back
 * picture, the OpenGL window compared with the software picture, format changes racing with reads,
 * a window outliving its owner, and a right click forwarded to the message drain. FindByClass
 * finds a graph's first filter of a class, and ExpectColour compares one pixel with an 0xRRGGBB
 * colour per channel. PictureType builds 4:3 I420 types, and PictureTypeSource gives the format
 * test a pin for delivering samples straight into a renderer.
 */
#include <atomic>
#include <functional>
#include <thread>

#include <QApplication>
#include <QColor>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include "media/core/controlif.h"
#include "media/core/filterbase.h"
#include "media/core/formatblocks.h"
#include "media/core/graphif.h"
#include "media/core/uuids.h"
#include "media/video/pictureconvert.h"
#include "media/video/videorenderer.h"
#include "media/video/videoview.h"
#include "media_fixtures.h"

using namespace kolvarin::media;
namespace fx = ktest::media;

namespace {

// Returns the first filter of the class in enumeration order, or a null pointer when the graph has
// none.
ComPtr<IBaseFilter> FindByClass(IFilterGraph* g, const CLSID& clsid)
{
    ComPtr<IEnumFilters> e;
    g->EnumFilters(e.put());
    ComPtr<IBaseFilter> f;
    while (e->Next(1, f.put(), nullptr) == S_OK)
        if (ClassIdOf(f.get()) == clsid)
            return f;
    return {};
}

// Each channel within tolerance of the expected colour.
void ExpectColour(const QImage& image, QPoint at, unsigned rgb, int tolerance = 12)
{
    const QColor c = image.pixelColor(at);
    // The colour is 0xRRGGBB; for 0x3366CC the channels are 0x33, 0x66 and 0xCC. The failure
    // message names the point.
    EXPECT_NEAR(c.red(), int(rgb >> 16 & 0xFF), tolerance) << at.x() << "," << at.y();
    EXPECT_NEAR(c.green(), int(rgb >> 8 & 0xFF), tolerance) << at.x() << "," << at.y();
    EXPECT_NEAR(c.blue(), int(rgb & 0xFF), tolerance) << at.x() << "," << at.y();
}

// An I420 picture type of width x 3/4 width.
AMMediaType PictureType(int32_t width)
{
    VIDEOINFOHEADER2 v;
    v.bmiHeader.biWidth = width;
    // Uses integer arithmetic: 64 gives 48 and 128 gives 96, the two sizes the format test
    // accepts.
    v.bmiHeader.biHeight = width * 3 / 4;
    AMMediaType type;
    type.majortype = MEDIATYPE_Video;
    type.subtype = MEDIASUBTYPE_I420;
    type.formattype = FORMAT_VideoInfo2;
    type.format = WriteVideoInfo2(v);
    return type;
}

// One output pin that offers a 64-pixel picture type; the test sends through it.
class PictureTypeSource final : public BaseFilter {
public:
    PictureTypeSource() : BaseFilter(GUID_NULL, u"Picture types") { AddOutputPin(u"Out"); }
    HRESULT CheckMediaType(BasePin&, const AMMediaType&) override { return S_OK; }
    // Offers one 64-pixel type at position 0. Because any type is accepted, a connection may name
    // a different one.
    HRESULT GetMediaType(BasePin&, int position, AMMediaType* type) override
    {
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        *type = PictureType(64);
        return S_OK;
    }
    // The first and only pin is the output pin added in the constructor.
    OutputPin& Out() { return static_cast<OutputPin&>(*Pins()[0]); }
};

} // namespace

// Each fixture must render to both a video and a DirectSound renderer and pause within 3 seconds.
// Its picture must have the fixture's size and left and right colours, and GetVideoSize must
// agree.
TEST(VideoRenderer, EveryFixtureRendersAutomaticallyWithItsColours)
{
    struct Case {
        std::filesystem::path file;
        HRESULT result;
    } cases[] = {
        {fx::MkvFixture(), VFW_S_PARTIAL_RENDER}, // nothing renders the subtitle stream by itself
        {fx::AviFixture(), S_OK},
        {fx::MjpegFixture(), S_OK}, // full-range YUV
        {fx::Mp4Fixture(), S_OK},
    };
    for (const auto& c : cases) {
        auto graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
        ASSERT_EQ(graph->RenderFile(fx::FileName(c.file), {}), c.result) << c.file;
        auto renderer = FindByClass(graph.get(), CLSID_VideoRenderer);
        ASSERT_TRUE(renderer) << c.file;
        ASSERT_TRUE(FindByClass(graph.get(), CLSID_DSoundRender)) << c.file;
        auto control = graph.as<IMediaControl>();
        control->Pause();
        OAFilterState state = 0;
        EXPECT_EQ(control->GetState(3000, &state), S_OK);
        const QImage image = CurrentVideoImage(renderer.get());
        ASSERT_EQ(image.size(), QSize(fx::kWidth, fx::kHeight)) << c.file;
        // The points at x 20 and x 140 on row 60 lie in the left and right colour areas.
        ExpectColour(image, {20, 60}, fx::kLeftColour);
        ExpectColour(image, {140, 60}, fx::kRightColour);
        auto video = graph.as<IBasicVideo>();
        int32_t w = 0, h = 0;
        ASSERT_TRUE(video);
        video->GetVideoSize(&w, &h);
        EXPECT_EQ(w, fx::kWidth);
        EXPECT_EQ(h, fx::kHeight);
        control->Stop();
    }
}

TEST(VideoRenderer, SourceRectangleShowsPartOfThePictureScaledToTheWindow)
{
    auto graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
    ASSERT_TRUE(Succeeded(graph->RenderFile(fx::FileName(fx::Mp4Fixture()), {})));
    auto video = graph.as<IBasicVideo>();
    auto window = graph.as<IVideoWindow>();
    ASSERT_TRUE(video && window);
    // A width one pixel wider than the picture is refused.
    EXPECT_EQ(video->put_SourceWidth(fx::kWidth + 1), E_INVALIDARG);
    // The right half only, stretched over a 200 x 100 window.
    ASSERT_EQ(video->put_SourceWidth(fx::kWidth / 2), S_OK);
    ASSERT_EQ(video->put_SourceLeft(fx::kWidth / 2), S_OK);
    window->SetWindowPosition(0, 0, 200, 100);
    graph.as<IMediaControl>()->Pause();
    OAFilterState state;
    graph.as<IMediaControl>()->GetState(3000, &state);
    const QImage shown = GrabVideoWindow(FindByClass(graph.get(), CLSID_VideoRenderer).get());
    ASSERT_EQ(shown.size(), QSize(200, 100));
    // Points near both edges of the window show the right colour, so the right half fills the
    // whole 200-pixel width.
    ExpectColour(shown, {10, 50}, fx::kRightColour);
    ExpectColour(shown, {190, 50}, fx::kRightColour);
    graph.as<IMediaControl>()->Stop();
}

TEST(OverlayMixer, ColourControlsChangeTheReadBackPixels)
{
    auto graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
    auto mixer = CreateInstance<IBaseFilter>(CLSID_OverlayMixer);
    auto renderer = CreateInstance<IBaseFilter>(CLSID_VideoRenderer);
    graph->AddFilter(renderer.get(), u"Video Renderer");
    graph->AddFilter(mixer.get(), u"Overlay Mixer");
    // The mixer's output needs its input first.
    EXPECT_TRUE(Failed(
        graph->ConnectDirect(PinsOf(mixer.get(), PINDIR_OUTPUT)[0].get(), PinsOf(renderer.get())[0].get(), nullptr)));
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(graph->AddSourceFilter(fx::FileName(fx::Mp4Fixture()), u"Source", source.put()), S_OK);
    auto decoder = CreateInstance<IBaseFilter>(CLSID_FFVideoDecoder);
    graph->AddFilter(decoder.get(), u"Decoder");
    ComPtr<IPin> video;
    source->FindPin(u"Video", video.put());
    ASSERT_EQ(graph->ConnectDirect(video.get(), PinsOf(decoder.get(), PINDIR_INPUT)[0].get(), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(PinsOf(decoder.get(), PINDIR_OUTPUT)[0].get(),
                                   PinsOf(mixer.get(), PINDIR_INPUT)[0].get(), nullptr),
              S_OK);
    ASSERT_EQ(
        graph->ConnectDirect(PinsOf(mixer.get(), PINDIR_OUTPUT)[0].get(), PinsOf(renderer.get())[0].get(), nullptr),
        S_OK);
    // The colour controls are reached through the mixer's input pin, and c keeps the defaults as
    // the base for each case.
    auto config = QueryAs<IMixerPinConfig2>(PinsOf(mixer.get(), PINDIR_INPUT)[0].get());
    ASSERT_TRUE(config);
    DDCOLORCONTROL c;
    ASSERT_EQ(config->GetOverlaySurfaceColorControls(&c), S_OK);
    EXPECT_EQ(c.lBrightness, 750);
    EXPECT_EQ(c.lContrast, 10000);

    struct Case {
        const char* what;
        void (*set)(DDCOLORCONTROL&);
        unsigned left; // expected colour of the left half
    } cases[] = {
        {"neutral", [](DDCOLORCONTROL&) {}, fx::kLeftColour},
        {"colour off", [](DDCOLORCONTROL& k) { k.lColorEnable = 0; }, 0x474747},
        {"full brightness", [](DDCOLORCONTROL& k) { k.lBrightness = 10000; }, 0xFFFFFF},
        {"no contrast, no colour",
         [](DDCOLORCONTROL& k) {
             k.lContrast = 0;
             k.lColorEnable = 0;
         },
         0x828282}, // mid grey
    };
    auto control = graph.as<IMediaControl>();
    for (const auto& k : cases) {
        // Each case starts from the defaults, so no case builds on the one before it.
        DDCOLORCONTROL set = c;
        set.dwFlags = 0x7F;
        k.set(set);
        ASSERT_EQ(config->SetOverlaySurfaceColorControls(&set), S_OK) << k.what;
        control->Pause();
        OAFilterState state;
        control->GetState(3000, &state);
        const QImage image = CurrentVideoImage(renderer.get());
        ASSERT_FALSE(image.isNull()) << k.what;
        SCOPED_TRACE(k.what);
        ExpectColour(image, {20, 60}, k.left, 20);
        // Stopping lets the next case's pause produce a new picture under that case's controls.
        control->Stop();
    }
}

// Runs where the display offers OpenGL (e.g. under Xvfb with
// QT_QPA_PLATFORM=xcb); the offscreen platform has only the software path.
TEST(VideoRenderer, OpenGLWindowShowsWhatTheSoftwarePathShows)
{
    if (!OpenGLVideoAvailable())
        GTEST_SKIP() << "no OpenGL on this display";
    SetVideoOutput(VideoOutput::OpenGL); // a software rasteriser (Xvfb's) would get the software path
    // The destructor puts the output back to Automatic however the test leaves, including after a
    // failed assertion.
    struct Restore {
        ~Restore() { SetVideoOutput(VideoOutput::Automatic); }
    } restore;
    auto graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
    auto mixer = CreateInstance<IBaseFilter>(CLSID_OverlayMixer);
    // The mixer is already in the graph before RenderFile, and the ConnectedTo check below
    // confirms that its input got connected.
    graph->AddFilter(mixer.get(), u"Overlay Mixer");
    ASSERT_TRUE(Succeeded(graph->RenderFile(fx::FileName(fx::AviFixture()), {})));
    auto renderer = FindByClass(graph.get(), CLSID_VideoRenderer);
    ASSERT_TRUE(VideoWindowUsesOpenGL(renderer.get()));
    auto config = QueryAs<IMixerPinConfig2>(PinsOf(mixer.get(), PINDIR_INPUT)[0].get());
    ComPtr<IPin> feed;
    ASSERT_TRUE(config && PinsOf(mixer.get(), PINDIR_INPUT)[0]->ConnectedTo(feed.put()) == S_OK);
    // The window is placed at 10,10 in a shown 400 by 300 owner and measures 240 by 180.
    QWidget owner;
    owner.resize(400, 300);
    auto window = graph.as<IVideoWindow>();
    window->put_Owner(&owner);
    window->SetWindowPosition(10, 10, 240, 180);
    owner.show();
    auto control = graph.as<IMediaControl>();
    const std::function<void(DDCOLORCONTROL&)> settings[] = {
        [](DDCOLORCONTROL&) {},
        [](DDCOLORCONTROL& k) {
            k.lHue = 60;
            k.lSaturation = 15000;
        },
        [](DDCOLORCONTROL& k) {
            k.lBrightness = 2000;
            k.lContrast = 14000;
            k.lGamma = 200;
            k.lSharpness = 10;
        },
    };
    for (const auto& set : settings) {
        // Each setting starts from the defaults. The first changes nothing, the second changes hue
        // and saturation, and the third changes brightness, contrast, gamma and sharpness.
        DDCOLORCONTROL c = DefaultColorControls();
        set(c);
        ASSERT_EQ(config->SetOverlaySurfaceColorControls(&c), S_OK);
        control->Pause();
        OAFilterState state;
        control->GetState(3000, &state);
        // Pending events are processed so the window has drawn the paused picture before it is
        // grabbed.
        QApplication::processEvents();
        const QImage shown = GrabVideoWindow(renderer.get());
        // The renderer's own picture, scaled to the window, is the reference; at four points the
        // OpenGL window must match it within 6 levels per channel.
        const QImage reference = CurrentVideoImage(renderer.get()).scaled(shown.size());
        ASSERT_EQ(shown.size(), QSize(240, 180));
        for (QPoint at : {QPoint(30, 90), QPoint(90, 40), QPoint(150, 140), QPoint(210, 90)}) {
            const QColor expected = reference.pixelColor(at);
            ExpectColour(shown, at, unsigned(expected.red()) << 16 | expected.green() << 8 | expected.blue(), 6);
        }
        control->Stop();
    }
}

// The streaming thread changes the picture's format with a sample while the
// main thread reads it and narrows the source rectangle: every answer is of
// one format or the other. (ThreadSanitizer builds see the reads.)
TEST(VideoRenderer, FormatChangesOnTheStreamingThreadReachTheMainThreadWhole)
{
    auto renderer = CreateInstance<IBaseFilter>(CLSID_VideoRenderer);
    auto source = MakeCom<PictureTypeSource>();
    const AMMediaType first = PictureType(64);
    // The pin connects with the 64-pixel type before the renderer pauses and then runs from time
    // 0.
    ASSERT_EQ(source->Out().Connect(PinsOf(renderer.get())[0].get(), &first), S_OK);
    ASSERT_EQ(renderer->Pause(), S_OK);
    ASSERT_EQ(renderer->Run(0), S_OK);
    auto video = QueryAs<IBasicVideo2>(renderer.get());
    ASSERT_TRUE(video);
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread streaming([&] {
        for (int i = 0; !stop; ++i) {
            auto sample = MakeCom<MediaSample>(0);
            // Odd samples carry the 64-pixel type and even samples carry 128. The very first
            // sample therefore changes the format, and each sample after it switches the format
            // back.
            const AMMediaType type = PictureType(i % 2 ? 64 : 128);
            sample->SetMediaType(&type);
            source->Out().Deliver(sample.get());
            ++sent;
        }
    });
    // The main thread keeps reading until 2000 samples have been sent, so reads race with many
    // changes.
    while (sent < 2000) {
        int32_t width = 0, height = 0, sourceWidth = 0;
        EXPECT_EQ(video->GetVideoSize(&width, &height), S_OK);
        // A size must come whole from one format, 64 by 48 or 128 by 96, never a mix such as 64 by
        // 96.
        EXPECT_TRUE((width == 64 && height == 48) || (width == 128 && height == 96)) << width << "x" << height;
        EXPECT_EQ(video->get_VideoWidth(&width), S_OK);
        EXPECT_TRUE(width == 64 || width == 128) << width;
        // Inside either format: the rest of the rectangle is read with it.
        EXPECT_EQ(video->put_SourceWidth(32), S_OK);
        EXPECT_EQ(video->get_SourceWidth(&sourceWidth), S_OK);
        // The source width read back is either the 32 just set or the full width of one of the two
        // formats.
        EXPECT_TRUE(sourceWidth == 32 || sourceWidth == 64 || sourceWidth == 128) << sourceWidth;
    }
    stop = true;
    streaming.join();
    renderer->Stop();
}

TEST(VideoRenderer, AnOwnerDeletedFirstTakesTheWindowAlong)
{
    auto renderer = CreateInstance<IBaseFilter>(CLSID_VideoRenderer);
    auto window = QueryAs<IVideoWindow>(renderer.get());
    ASSERT_TRUE(window);
    {
        // The owner is destroyed at the end of this block, before the renderer.
        QWidget owner;
        ASSERT_EQ(window->put_Owner(&owner), S_OK);
        EXPECT_EQ(window->SetWindowPosition(0, 0, 32, 24), S_OK);
    }
    // After that, the window's calls fail with E_UNEXPECTED, and grabbing the window yields a null
    // image.
    EXPECT_EQ(window->SetWindowPosition(0, 0, 32, 24), E_UNEXPECTED);
    EXPECT_EQ(window->HideCursor(true), E_UNEXPECTED);
    EXPECT_TRUE(GrabVideoWindow(renderer.get()).isNull());
}

TEST(VideoRenderer, ARightClickOnThePictureAsksTheDrainForItsMenu)
{
    // The drain sits beside the picture, not below it, so the event does
    // not reach it by passing up the parents.
    auto renderer = CreateInstance<IBaseFilter>(CLSID_VideoRenderer);
    auto window = QueryAs<IVideoWindow>(renderer.get());
    ASSERT_TRUE(window);
    QWidget owner;
    owner.resize(200, 150);
    auto* drain = new QWidget(&owner);
    drain->setGeometry(owner.rect());
    // With the custom policy, a context menu request on the drain is emitted as
    // customContextMenuRequested, with the position in the drain's coordinates.
    drain->setContextMenuPolicy(Qt::CustomContextMenu);
    QPoint asked(-1, -1);
    QObject::connect(drain, &QWidget::customContextMenuRequested, [&asked](const QPoint& at) { asked = at; });
    window->put_Owner(&owner);
    window->put_MessageDrain(drain);
    window->SetWindowPosition(20, 10, 100, 80);
    owner.show();
    // The picture widget is found among the owner's children by its object name.
    QWidget* picture = owner.findChild<QWidget*>(QStringLiteral("VideoRenderer"));
    ASSERT_TRUE(picture);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 6), picture->mapToGlobal(QPoint(5, 6)));
    // sendEvent delivers the event at once, so asked is already set when it is checked.
    QCoreApplication::sendEvent(picture, &click);
    // The picture sits at 20,10 in the owner and the drain at the owner's origin, so the click at
    // 5,6 in the picture becomes 25,16 in the drain.
    EXPECT_EQ(asked, QPoint(25, 16));
}
