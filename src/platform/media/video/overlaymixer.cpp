/*
 * A transform filter that accepts only I420 video and leaves each sample as it is, while holding
 * the picture's colour controls for the renderer behind it. The input pin's IMixerPinConfig2 is a
 * nested object that shares the mixer's reference count and writes into the mixer's controls_.
 * After every change, and when the output pin connects, those controls are pushed to the filter
 * that owns the output pin's peer. When the input connects, a callback registered through
 * SetCallbackInterface is told the picture's native size and aspect ratio, which are read from the
 * input media type.
 */
#include "media/video/overlaymixer.h"

#include <algorithm>

#include "media/core/controlif.h"
#include "media/core/filterbase.h"
#include "media/core/transformfilter.h"
#include "media/core/uuids.h"
#include "media/video/pictureconvert.h"

namespace kolvarin::media {
namespace {

constexpr uint32_t kColorKey = 0x100010; // RGB(16, 0, 16)

class OverlayMixer final : public Extend<TransformFilter, IDDrawExclModeVideo> {
public:
    OverlayMixer() : Extend(CLSID_OverlayMixer, u"Overlay Mixer", true) {}

    HRESULT CheckInputType(const AMMediaType& type) override
    {
        return type.majortype == MEDIATYPE_Video && type.subtype == MEDIASUBTYPE_I420 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Nothing is done to the picture here. The colour controls take effect in the renderer this
    // filter feeds.
    HRESULT Transform(IMediaSample*) override { return S_OK; }

    HRESULT CompleteConnect(PIN_DIRECTION dir, IPin* peer) override
    {
        // The output side connecting means a renderer now exists, so controls set before the
        // connection still reach it.
        if (dir == PINDIR_OUTPUT)
            PushControls();
        // When the input connects, its media type carries the format. If GetNativeVideoProps
        // fails, the zeros it started with are reported to the callback unchanged.
        if (dir == PINDIR_INPUT && callback_) {
            uint32_t w = 0, h = 0, ax = 0, ay = 0;
            GetNativeVideoProps(&w, &h, &ax, &ay);
            callback_->OnUpdateSize(w, h, ax, ay);
        }
        (void)peer;
        return S_OK;
    }

    // Only the input pin answers IMixerPinConfig2. Because PinConfig shares the mixer's count, the
    // AddRef is taken on the mixer, and the caller's later Release balances it there.
    HRESULT QueryPinInterface(BasePin& pin, REFIID id, void** out) override
    {
        if (&pin == &Input() && id == IMixerPinConfig2::iid) {
            *out = static_cast<IMixerPinConfig2*>(&config_);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }

    // ---- IDDrawExclModeVideo
    HRESULT GetNativeVideoProps(uint32_t* width, uint32_t* height, uint32_t* aspectX, uint32_t* aspectY) override
    {
        if (!width || !height || !aspectX || !aspectY)
            return E_POINTER;
        auto v = ReadVideoInfo2(Input().CurrentMediaType().formatBytes());
        if (!Input().IsConnected() || !v)
            return VFW_E_NOT_CONNECTED;
        *width = static_cast<uint32_t>(v->bmiHeader.biWidth);
        *height = static_cast<uint32_t>(std::abs(v->bmiHeader.biHeight));
        *aspectX = v->dwPictAspectRatioX ? v->dwPictAspectRatioX : *width;
        *aspectY = v->dwPictAspectRatioY ? v->dwPictAspectRatioY : *height;
        return S_OK;
    }
    HRESULT SetCallbackInterface(IDDrawExclModeVideoCallback* callback, uint32_t) override
    {
        // The second argument is ignored. The callback is only used the next time the input pin
        // connects.
        callback_ = callback;
        return S_OK;
    }

private:
    // The input pin's configuration: shares the mixer's reference count.
    class PinConfig final : public IMixerPinConfig2 {
    public:
        explicit PinConfig(OverlayMixer& mixer) : mixer_(mixer) {}
        // Interface queries go to the input pin, so asking the config for other interfaces gives
        // the same answers as asking the pin.
        HRESULT QueryInterface(REFIID id, void** out) override { return mixer_.Input().QueryInterface(id, out); }
        uint32_t AddRef() override { return mixer_.AddRef(); }
        uint32_t Release() override { return mixer_.Release(); }
        // A requested key is ignored. GetColorKey keeps reporting kColorKey.
        HRESULT SetColorKey(const COLORKEY*) override { return S_OK; }
        HRESULT GetColorKey(COLORKEY* key, uint32_t* color) override
        {
            if (key)
                *key = {1, 0, kColorKey, kColorKey};
            if (color)
                *color = kColorKey;
            return S_OK;
        }
        HRESULT SetAspectRatioMode(AM_ASPECT_RATIO_MODE mode) override
        {
            // Modes are checked against the enum's order, from stretched to crop. The stored mode
            // is only read back by GetAspectRatioMode.
            if (mode < AM_ARMODE_STRETCHED || mode > AM_ARMODE_CROP)
                return E_INVALIDARG;
            mode_ = mode;
            return S_OK;
        }
        HRESULT GetAspectRatioMode(AM_ASPECT_RATIO_MODE* mode) override
        {
            if (!mode)
                return E_POINTER;
            *mode = mode_;
            return S_OK;
        }
        HRESULT SetOverlaySurfaceColorControls(const DDCOLORCONTROL* controls) override
        {
            if (!controls || controls->dwSize != 40)
                return E_INVALIDARG;
            // Only the fields whose flag is set change, and each is clamped first. For example,
            // lHue 200 becomes 180 and lGamma 0 becomes 1. The whole set is then pushed to the
            // renderer.
            const uint32_t f = controls->dwFlags;
            DDCOLORCONTROL& c = mixer_.controls_;
            if (f & DDCOLOR_BRIGHTNESS)
                c.lBrightness = std::clamp(controls->lBrightness, 0, 10000);
            if (f & DDCOLOR_CONTRAST)
                c.lContrast = std::clamp(controls->lContrast, 0, 20000);
            if (f & DDCOLOR_HUE)
                c.lHue = std::clamp(controls->lHue, -180, 180);
            if (f & DDCOLOR_SATURATION)
                c.lSaturation = std::clamp(controls->lSaturation, 0, 20000);
            if (f & DDCOLOR_SHARPNESS)
                c.lSharpness = std::clamp(controls->lSharpness, 0, 10);
            if (f & DDCOLOR_GAMMA)
                c.lGamma = std::clamp(controls->lGamma, 1, 500);
            if (f & DDCOLOR_COLORENABLE)
                c.lColorEnable = controls->lColorEnable ? 1 : 0;
            mixer_.PushControls();
            return S_OK;
        }
        HRESULT GetOverlaySurfaceColorControls(DDCOLORCONTROL* controls) override
        {
            if (!controls || controls->dwSize != 40)
                return E_INVALIDARG;
            *controls = mixer_.controls_;
            return S_OK;
        }

    private:
        OverlayMixer& mixer_;
        AM_ASPECT_RATIO_MODE mode_ = AM_ARMODE_LETTER_BOX;
    };

    // SetRendererColorControls ignores any downstream filter that is not this program's video
    // renderer. With no peer, nothing is sent.
    void PushControls()
    {
        if (auto peer = PeerOf(&Output()))
            if (auto renderer = FilterOfPin(peer.get()))
                SetRendererColorControls(renderer.get(), controls_);
    }

    // config_ holds a reference to this mixer, so it must not outlive it. It is a member and is
    // destroyed together with the mixer.
    PinConfig config_{*this};
    DDCOLORCONTROL controls_ = DefaultColorControls();
    ComPtr<IDDrawExclModeVideoCallback> callback_;
};

} // namespace

ComPtr<IBaseFilter> MakeOverlayMixer()
{
    return ComPtr<IBaseFilter>(static_cast<IBaseFilter*>(MakeCom<OverlayMixer>().get()));
}

} // namespace kolvarin::media
