// The filter classes built into the framework, and object creation by class.

#include "media/core/uuids.h"
#include "media/dvd/dvdnavigator.h"
#include "media/dvd/dvdsubpicture.h"
#include "media/filters/audiorenderer.h"
#include "media/filters/decoders.h"
#include "media/filters/mediadet.h"
#include "media/filters/nullrenderer.h"
#include "media/filters/splitter.h"
#include "media/filters/subtitlefilter.h"
#include "media/graph/devenum.h"
#include "media/graph/graph.h"
#include "media/video/overlaymixer.h"
#include "media/video/videorenderer.h"

namespace kolvarin::media {

// Used only by CoCreateInstance below to answer CLSID_SystemDeviceEnum.
ComPtr<ICreateDevEnum> MakeDeviceEnumerator(); // devenum.cpp

// The registry copies these in this order on first use, and RegisteredFilterClasses keeps that
// order within equal merit. Automatic rendering skips every class at MERIT_DO_NOT_USE or below, so
// those are created only by class identifier or added explicitly.
std::vector<FilterTemplate> BuiltinFilters()
{
    // TemplateTakes treats GUID_NULL as a wildcard in either field, so {MEDIATYPE_Video, any}
    // accepts every video subtype and {any, any} accepts every type.
    const GUID any = GUID_NULL;
    return {
        FilterTemplate{CLSID_MediaSplitter,
                       u"Media Splitter",
                       MERIT_NORMAL,
                       CLSID_LegacyAmFilterCategory,
                       {{MEDIATYPE_Stream, any}},
                       MakeMediaSplitter},
        FilterTemplate{
            CLSID_DVDNavigator, u"DVD Navigator", MERIT_DO_NOT_USE, CLSID_LegacyAmFilterCategory, {}, MakeDvdNavigator},
        FilterTemplate{CLSID_DvdSubpictureMixer,
                       u"DVD Subpicture Mixer",
                       MERIT_DO_NOT_USE,
                       CLSID_LegacyAmFilterCategory,
                       {{MEDIATYPE_Video, MEDIASUBTYPE_I420}, {MEDIATYPE_Subtitle, GUID_NULL}},
                       MakeDvdSubpictureMixer},
        FilterTemplate{CLSID_FFVideoDecoder,
                       u"Video Decoder",
                       MERIT_NORMAL,
                       CLSID_LegacyAmFilterCategory,
                       {{MEDIATYPE_Video, any}},
                       MakeVideoDecoder},
        FilterTemplate{CLSID_FFAudioDecoder,
                       u"Audio Decoder",
                       MERIT_NORMAL,
                       CLSID_LegacyAmFilterCategory,
                       {{MEDIATYPE_Audio, any}},
                       MakeAudioDecoder},
        FilterTemplate{CLSID_DSoundRender,
                       u"Default DirectSound Device",
                       MERIT_PREFERRED,
                       CLSID_AudioRendererCategory,
                       {{MEDIATYPE_Audio, MEDIASUBTYPE_IEEE_FLOAT}, {MEDIATYPE_Audio, MEDIASUBTYPE_PCM}},
                       MakeAudioRenderer},
        FilterTemplate{CLSID_NullRenderer,
                       u"Null Renderer",
                       MERIT_DO_NOT_USE,
                       CLSID_LegacyAmFilterCategory,
                       {{any, any}},
                       MakeNullRenderer},
        FilterTemplate{CLSID_VideoRenderer,
                       u"Video Renderer",
                       MERIT_PREFERRED,
                       CLSID_LegacyAmFilterCategory,
                       {{MEDIATYPE_Video, MEDIASUBTYPE_I420}},
                       MakeVideoRenderer},
        FilterTemplate{CLSID_OverlayMixer,
                       u"Overlay Mixer",
                       MERIT_DO_NOT_USE,
                       CLSID_LegacyAmFilterCategory,
                       {{MEDIATYPE_Video, MEDIASUBTYPE_I420}},
                       MakeOverlayMixer},
        FilterTemplate{CLSID_SubtitleFilter,
                       u"DirectVobSub",
                       MERIT_DO_NOT_USE,
                       CLSID_LegacyAmFilterCategory,
                       {{MEDIATYPE_Video, MEDIASUBTYPE_I420}, {MEDIATYPE_Subtitle, GUID_NULL}},
                       MakeSubtitleFilter},
    };
}

// The graph, the media detector and the device enumerator are answered before the registry is
// consulted, so registering one of their class identifiers has no effect here.
HRESULT CoCreateInstance(REFCLSID clsid, REFIID id, void** out)
{
    // Cleared first, so each early failure leaves the caller's pointer null.
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (clsid == CLSID_FilterGraph)
        return MakeFilterGraph()->QueryInterface(id, out);
    if (clsid == CLSID_MediaDet)
        return MakeMediaDet()->QueryInterface(id, out);
    if (clsid == CLSID_SystemDeviceEnum)
        return MakeDeviceEnumerator()->QueryInterface(id, out);
    // A copy is taken, so its create function stays callable even if another thread replaces or
    // removes the class at the same moment.
    const std::optional<FilterTemplate> t = FindFilterClass(clsid);
    // A template registered without a create function is reported the same way as a class that is
    // not registered.
    if (!t || !t->create)
        return REGDB_E_CLASSNOTREG;
    ComPtr<IBaseFilter> f = t->create();
    // A create function that returns null is reported as E_OUTOFMEMORY.
    return f ? f->QueryInterface(id, out) : E_OUTOFMEMORY;
}

} // namespace kolvarin::media
