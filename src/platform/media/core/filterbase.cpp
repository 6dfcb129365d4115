/*
 * Base pins, filters and media samples for the graph, plus helpers that read filters and pins
 * through their enumerators. A BaseFilter owns its pins. Every pin hands connection, type, sample,
 * flush and segment events to virtual hooks on its filter; the defaults shown here offer no types
 * and accept connections, samples and stream events. A connection runs from OutputPin::Connect
 * through the receiver's ReceiveConnection, then AttemptConnection on each side. Samples go from
 * Deliver to the peer's IMemInputPin. State, start time and clock are kept under stateLock_, and
 * waiters on stateChanged_ are woken before each state hook runs.
 */
#include "media/core/filterbase.h"

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
}

#include "media/core/enumerators.h"
#include "media/core/uuids.h"

namespace kolvarin::media {

// Names are reported cut to their first 127 UTF-16 code units; shorter names come back whole.
std::u16string TruncatedName(const std::u16string& name) { return name.substr(0, 127); }

HRESULT GetMediaTimeFormat(GUID* format)
{
    if (!format)
        return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

// Media time is the only format; every other GUID is refused.
HRESULT SetMediaTimeFormat(const GUID& format) { return format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG; }

HRESULT CheckSeekingCapabilities(uint32_t have, uint32_t* caps)
{
    if (!caps)
        return E_POINTER;
    // Example: wanted 0b0111 and have 0b0101 leave 0b0101, which gives S_FALSE. have 0b1000 leaves
    // 0, which gives E_FAIL. Asking for nothing (0) gives S_OK.
    const uint32_t wanted = *caps;
    *caps &= have;
    return *caps == wanted ? S_OK : *caps ? S_FALSE : E_FAIL;
}

HRESULT CheckPassedPictureType(const BasePin& pin, const BasePin& picture, const BasePin& output,
                               const AMMediaType& type)
{
    // Only video I420 passes. On the output pin the picture pin must also be connected, since the
    // output offers the picture pin's own type.
    const bool i420 = type.majortype == MEDIATYPE_Video && type.subtype == MEDIASUBTYPE_I420;
    if (&pin == &output)
        return i420 && picture.IsConnected() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    return i420 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT GetPassedPictureType(const BasePin& pin, const BasePin& picture, const BasePin& output, int position,
                             AMMediaType* type)
{
    // Only the output pin offers a type, and only while the picture pin is connected. Any position
    // above 0 ends the list, so exactly one type is enumerated.
    if (&pin != &output || !picture.IsConnected() || position > 0)
        return VFW_S_NO_MORE_ITEMS;
    *type = picture.CurrentMediaType();
    return S_OK;
}

// ---- BasePin

BasePin::BasePin(BaseFilter& filter, PIN_DIRECTION dir, std::u16string name)
    : filter_(filter), dir_(dir), name_(std::move(name))
{}

BasePin::~BasePin() = default;

HRESULT BasePin::QueryInterface(REFIID id, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The pin answers IUnknown and IPin itself, so it has its own identity apart from the
    // filter's. Every other identifier is left to the filter's QueryPinInterface, which by default
    // answers E_NOINTERFACE.
    if (id == IUnknown::iid || id == IPin::iid) {
        *out = static_cast<IPin*>(this);
        AddRef();
        return S_OK;
    }
    return filter_.QueryPinInterface(*this, id, out);
}

// A pin has no count of its own. A reference to a pin is a reference to its filter, which owns the
// pin in pins_.
uint32_t BasePin::AddRef() { return filter_.AddRef(); }
uint32_t BasePin::Release() { return filter_.Release(); }

HRESULT BasePin::Disconnect()
{
    // Connections change only while the filter is stopped. Only this side is cleared; the peer
    // keeps its own connection until it is disconnected itself.
    if (filter_.State() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    if (!peer_)
        return S_FALSE;
    // BreakConnect runs while peer_ and mt_ still hold the connection, so the hook can still read
    // them.
    filter_.BreakConnect(*this);
    peer_.reset();
    mt_ = {};
    return S_OK;
}

HRESULT BasePin::ConnectedTo(IPin** pin)
{
    if (!pin)
        return E_POINTER;
    *pin = nullptr;
    if (!peer_)
        return VFW_E_NOT_CONNECTED;
    *pin = ComPtr<IPin>(peer_).detach();
    return S_OK;
}

HRESULT BasePin::ConnectionMediaType(AMMediaType* type)
{
    if (!type)
        return E_POINTER;
    if (!peer_) {
        *type = {};
        return VFW_E_NOT_CONNECTED;
    }
    *type = mt_;
    return S_OK;
}

HRESULT BasePin::QueryPinInfo(PIN_INFO* info)
{
    if (!info)
        return E_POINTER;
    // pFilter holds a reference to the filter, which it releases when info is destroyed.
    info->pFilter = ComPtr<IBaseFilter>(&filter_);
    info->dir = dir_;
    info->achName = TruncatedName(name_);
    return S_OK;
}

HRESULT BasePin::QueryDirection(PIN_DIRECTION* dir)
{
    if (!dir)
        return E_POINTER;
    *dir = dir_;
    return S_OK;
}

HRESULT BasePin::QueryId(std::u16string* id)
{
    if (!id)
        return E_POINTER;
    *id = name_;
    return S_OK;
}

HRESULT BasePin::QueryAccept(const AMMediaType* type)
{
    if (!type)
        return E_POINTER;
    // Any answer other than S_OK from the filter, failure or success code alike, becomes S_FALSE.
    return filter_.CheckMediaType(*this, *type) == S_OK ? S_OK : S_FALSE;
}

HRESULT BasePin::EnumMediaTypes(IEnumMediaTypes** types)
{
    if (!types)
        return E_POINTER;
    std::vector<AMMediaType> list;
    // Types are asked for by position from 0 until the first answer other than S_OK, at most 256.
    // The enumerator keeps this snapshot, so later changes are not seen.
    for (int i = 0; i < 256; ++i) {
        AMMediaType mt;
        if (filter_.GetMediaType(*this, i, &mt) != S_OK)
            break;
        list.push_back(std::move(mt));
    }
    *types = MakeCom<MediaTypeEnumerator>(std::move(list)).detach();
    return S_OK;
}

HRESULT BasePin::CheckType(const AMMediaType& type)
{
    const HRESULT hr = filter_.CheckMediaType(*this, type);
    // Failure codes pass through unchanged, and other success codes such as S_FALSE become
    // VFW_E_TYPE_NOT_ACCEPTED.
    return hr == S_OK ? S_OK : Failed(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT BasePin::AttemptConnection(IPin* peer, const AMMediaType& type)
{
    // peer_ and mt_ are set before CompleteConnect so the hook sees the connection it is judging.
    // On failure they are cleared again after BreakConnect.
    peer_ = peer;
    mt_ = type;
    const HRESULT hr = filter_.CompleteConnect(*this, peer);
    if (Failed(hr)) {
        filter_.BreakConnect(*this);
        peer_.reset();
        mt_ = {};
    }
    return hr;
}

// ---- InputPin

HRESULT InputPin::QueryInterface(REFIID id, void** out)
{
    // A null out falls through to BasePin, which returns E_POINTER.
    if (out && id == IMemInputPin::iid) {
        *out = static_cast<IMemInputPin*>(this);
        AddRef();
        return S_OK;
    }
    return BasePin::QueryInterface(id, out);
}

HRESULT InputPin::ReceiveConnection(IPin* connector, const AMMediaType* type)
{
    if (!connector || !type)
        return E_POINTER;
    // Checked in this order: pointers, an existing connection, the stopped state, then the type.
    // The first failure is the one returned.
    if (peer_)
        return VFW_E_ALREADY_CONNECTED;
    if (filter_.State() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    const HRESULT hr = CheckType(*type);
    if (hr != S_OK)
        return hr;
    return AttemptConnection(connector, *type);
}

HRESULT InputPin::EndOfStream()
{
    // End of stream is dropped with S_FALSE while a flush is in progress.
    if (flushing_)
        return S_FALSE;
    return filter_.EndOfStream(*this);
}

HRESULT InputPin::BeginFlush()
{
    // The flag is set before the filter's hook, so samples arriving during BeginFlush are already
    // refused.
    flushing_ = true;
    return filter_.BeginFlush(*this);
}

HRESULT InputPin::EndFlush()
{
    const HRESULT hr = filter_.EndFlush(*this);
    // The flag is cleared only after the filter has finished EndFlush, so no sample gets in while
    // the hook is still running.
    flushing_ = false;
    return hr;
}

HRESULT InputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    return filter_.NewSegment(*this, start, stop, rate);
}

HRESULT InputPin::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    // Samples are accepted while paused or running; while stopped or flushing they are dropped
    // with S_FALSE.
    if (flushing_ || filter_.State() == State_Stopped)
        return S_FALSE;
    return filter_.Receive(*this, sample);
}

// ---- OutputPin

HRESULT OutputPin::TryType(IPin* receivePin, const AMMediaType& type)
{
    // Our own check comes first. Then the receiver accepts, then it must offer IMemInputPin, and
    // only then is our side connected. Each later failure disconnects the receiver again, so both
    // sides stay unconnected.
    if (CheckType(type) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    HRESULT hr = receivePin->ReceiveConnection(this, &type);
    if (Failed(hr))
        return hr;
    input_ = QueryAs<IMemInputPin>(receivePin);
    if (!input_) {
        receivePin->Disconnect();
        return VFW_E_NO_TRANSPORT;
    }
    hr = AttemptConnection(receivePin, type);
    if (Failed(hr)) {
        receivePin->Disconnect();
        input_.reset();
    }
    return hr;
}

HRESULT OutputPin::Connect(IPin* receivePin, const AMMediaType* type)
{
    if (!receivePin)
        return E_POINTER;
    if (peer_)
        return VFW_E_ALREADY_CONNECTED;
    if (filter_.State() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    PIN_DIRECTION dir;
    // Only an input pin can be connected to. A failed direction query counts as a wrong direction.
    if (Failed(receivePin->QueryDirection(&dir)) || dir != PINDIR_INPUT)
        return E_INVALIDARG;
    // A type is full only when its major type, subtype and format type are all set. A full type is
    // tried alone, with no fallback.
    const bool full =
        type && type->majortype != GUID_NULL && type->subtype != GUID_NULL && type->formattype != GUID_NULL;
    if (full)
        return TryType(receivePin, *type);
    // Our types first, then the receiver's.
    std::vector<AMMediaType> candidates;
    // Candidates are our types first, up to 256, then the receiver's, up to 1024 through
    // MediaTypesOf. The first one that connects wins.
    for (int i = 0; i < 256; ++i) {
        AMMediaType mt;
        if (filter_.GetMediaType(*this, i, &mt) != S_OK)
            break;
        candidates.push_back(std::move(mt));
    }
    for (auto& mt : MediaTypesOf(receivePin))
        candidates.push_back(std::move(mt));
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    for (const auto& mt : candidates) {
        // A partial type acts as a filter: a candidate is tried only when it agrees with the
        // fields that are set.
        if (type && !MediaTypeMatchesPartial(mt, *type))
            continue;
        const HRESULT hr = TryType(receivePin, mt);
        if (Succeeded(hr))
            return hr;
        last = hr;
    }
    // Example: if every candidate was rejected by type, or there were none, the result is
    // VFW_E_NO_ACCEPTABLE_TYPES. Otherwise it is the last other error, such as VFW_E_NO_TRANSPORT.
    return last == VFW_E_TYPE_NOT_ACCEPTED ? VFW_E_NO_ACCEPTABLE_TYPES : last;
}

HRESULT OutputPin::Disconnect()
{
    const HRESULT hr = BasePin::Disconnect();
    // The transport is dropped only when the base actually disconnected; it is not touched when
    // the pin is not stopped.
    if (hr == S_OK)
        input_.reset();
    return hr;
}

HRESULT OutputPin::Deliver(IMediaSample* sample)
{
    if (!input_)
        return VFW_E_NOT_CONNECTED;
    // Samples go through the receiver's IMemInputPin; end of stream, flushes and segments below go
    // through its IPin.
    return input_->Receive(sample);
}

HRESULT OutputPin::DeliverEndOfStream() { return peer_ ? peer_->EndOfStream() : VFW_E_NOT_CONNECTED; }
HRESULT OutputPin::DeliverBeginFlush() { return peer_ ? peer_->BeginFlush() : VFW_E_NOT_CONNECTED; }
HRESULT OutputPin::DeliverEndFlush() { return peer_ ? peer_->EndFlush() : VFW_E_NOT_CONNECTED; }
HRESULT OutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    return peer_ ? peer_->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

// ---- BaseFilter

BaseFilter::BaseFilter(const CLSID& clsid, std::u16string defaultName) : clsid_(clsid), name_(std::move(defaultName)) {}

HRESULT BaseFilter::GetClassID(CLSID* id)
{
    if (!id)
        return E_POINTER;
    *id = clsid_;
    return S_OK;
}

FILTER_STATE BaseFilter::State() const
{
    MutexLock lock(stateLock_);
    return state_;
}

HRESULT BaseFilter::Stop()
{
    {
        MutexLock lock(stateLock_);
        if (state_ == State_Stopped)
            return S_OK;
        // The state is set under the lock, but OnStop runs after the lock is released, so the hook
        // may call State() or Clock(). A second Stop returns at once without running OnStop.
        state_ = State_Stopped;
    }
    stateChanged_.notify_all();
    OnStop();
    return S_OK;
}

HRESULT BaseFilter::Pause()
{
    FILTER_STATE from;
    {
        MutexLock lock(stateLock_);
        from = state_;
        if (from == State_Paused)
            return S_OK;
        state_ = State_Paused;
    }
    stateChanged_.notify_all();
    // OnPause learns whether the filter was stopped or running.
    OnPause(from);
    return S_OK;
}

HRESULT BaseFilter::Run(REFERENCE_TIME start)
{
    FILTER_STATE from;
    {
        MutexLock lock(stateLock_);
        from = state_;
    }
    // Starting from stopped passes through Pause first, so OnPause(State_Stopped) runs before
    // OnRun. Run while already running sets the new start time and calls OnRun again.
    if (from == State_Stopped)
        Pause();
    {
        MutexLock lock(stateLock_);
        state_ = State_Running;
        start_ = start;
    }
    stateChanged_.notify_all();
    OnRun(start);
    return S_OK;
}

HRESULT BaseFilter::GetState(uint32_t, FILTER_STATE* state)
{
    if (!state)
        return E_POINTER;
    *state = State();
    // The timeout argument is ignored. A paused filter that reports Intermediate() answers
    // VFW_S_STATE_INTERMEDIATE.
    return *state == State_Paused && Intermediate() ? VFW_S_STATE_INTERMEDIATE : S_OK;
}

HRESULT BaseFilter::SetSyncSource(IReferenceClock* clock)
{
    MutexLock lock(stateLock_);
    // nullptr is stored too, which leaves the filter with no clock.
    clock_ = clock;
    return S_OK;
}

HRESULT BaseFilter::GetSyncSource(IReferenceClock** clock)
{
    if (!clock)
        return E_POINTER;
    *clock = Clock().detach();
    return S_OK;
}

ComPtr<IReferenceClock> BaseFilter::Clock() const
{
    MutexLock lock(stateLock_);
    return clock_;
}

HRESULT BaseFilter::EnumPins(IEnumPins** pins)
{
    if (!pins)
        return E_POINTER;
    std::vector<ComPtr<IPin>> list;
    // This is a snapshot of the pins now; pins added or removed later are not seen by the
    // enumerator.
    for (auto& p : pins_)
        list.emplace_back(p.get());
    *pins = MakeCom<RefEnumerator<IEnumPins, IPin>>(std::move(list)).detach();
    return S_OK;
}

HRESULT BaseFilter::FindPin(const std::u16string& id, IPin** pin)
{
    if (!pin)
        return E_POINTER;
    *pin = nullptr;
    // Names are compared exactly, and the first pin with the name is returned.
    for (auto& p : pins_)
        if (p->Name() == id) {
            *pin = ComPtr<IPin>(p.get()).detach();
            return S_OK;
        }
    return VFW_E_NOT_FOUND;
}

HRESULT BaseFilter::QueryFilterInfo(FILTER_INFO* info)
{
    if (!info)
        return E_POINTER;
    // The graph's name is reported, cut like pin names.
    info->achName = TruncatedName(name_);
    info->pGraph = graph_;
    return S_OK;
}

HRESULT BaseFilter::JoinFilterGraph(IFilterGraph* graph, const std::u16string& name)
{
    graph_ = graph;
    // Leaving a graph (nullptr) keeps the last name; joining one takes the name the graph gives.
    if (graph)
        name_ = name;
    return S_OK;
}

HRESULT BaseFilter::GetMediaType(BasePin&, int, AMMediaType*) { return VFW_S_NO_MORE_ITEMS; }
HRESULT BaseFilter::CompleteConnect(BasePin&, IPin*) { return S_OK; }
void BaseFilter::BreakConnect(BasePin&) {}
HRESULT BaseFilter::Receive(InputPin&, IMediaSample*) { return S_OK; }
HRESULT BaseFilter::EndOfStream(InputPin&) { return S_OK; }
HRESULT BaseFilter::BeginFlush(InputPin&) { return S_OK; }
HRESULT BaseFilter::EndFlush(InputPin&) { return S_OK; }
HRESULT BaseFilter::NewSegment(InputPin&, REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }
HRESULT BaseFilter::QueryPinInterface(BasePin&, REFIID, void**) { return E_NOINTERFACE; }

void BaseFilter::NotifyEvent(int32_t code, intptr_t param1, intptr_t param2)
{
    // Nothing happens outside a graph, or when the graph offers no IMediaEventSink.
    if (auto sink = QueryAs<IMediaEventSink>(graph_))
        sink->Notify(code, param1, param2);
}

InputPin& BaseFilter::AddInputPin(std::u16string name)
{
    pins_.push_back(std::make_unique<InputPin>(*this, std::move(name)));
    // Each pin lives on the heap, so the returned reference stays valid as more pins are added,
    // until RemovePin or the filter's destruction.
    return static_cast<InputPin&>(*pins_.back());
}

OutputPin& BaseFilter::AddOutputPin(std::u16string name)
{
    pins_.push_back(std::make_unique<OutputPin>(*this, std::move(name)));
    return static_cast<OutputPin&>(*pins_.back());
}

void BaseFilter::RemovePin(BasePin& pin)
{
    // The matching pin is destroyed here; a pin this filter does not own leaves the list
    // unchanged.
    std::erase_if(pins_, [&](const auto& p) { return p.get() == &pin; });
}

// ---- MediaSample

MediaSample::MediaSample(int32_t size) : buffer_(static_cast<size_t>(std::max(size, 0))) {}

// Frees the frame attached by AttachFrame, if any.
MediaSample::~MediaSample() { av_frame_free(&frame_); }

HRESULT MediaSample::GetPointer(uint8_t** buffer)
{
    if (!buffer)
        return E_POINTER;
    *buffer = buffer_.data();
    return S_OK;
}

HRESULT MediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop)
{
    if (!start || !stop)
        return E_POINTER;
    if (!timeValid_)
        return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = start_;
    *stop = stopValid_ ? stop_ : start_ + 1;
    return stopValid_ ? S_OK : VFW_S_NO_STOP_TIME;
}

HRESULT MediaSample::SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* stop)
{
    // A null start clears both times, so a stop given without a start is ignored. Example: start
    // 100 with stop nullptr makes GetTime report 100..101.
    timeValid_ = start != nullptr;
    stopValid_ = start && stop;
    start_ = start ? *start : 0;
    stop_ = stopValid_ ? *stop : 0;
    return S_OK;
}

HRESULT MediaSample::SetSyncPoint(bool sync)
{
    sync_ = sync;
    return S_OK;
}

HRESULT MediaSample::SetPreroll(bool preroll)
{
    preroll_ = preroll;
    return S_OK;
}

HRESULT MediaSample::SetActualDataLength(int32_t length)
{
    // The length may run from 0 up to the buffer's size, inclusive.
    if (length < 0 || length > GetSize())
        return E_INVALIDARG;
    length_ = length;
    return S_OK;
}

HRESULT MediaSample::GetMediaType(AMMediaType* type)
{
    if (!type)
        return E_POINTER;
    if (!type_)
        return S_FALSE;
    *type = *type_;
    return S_OK;
}

HRESULT MediaSample::SetMediaType(const AMMediaType* type)
{
    // The sample keeps its own copy of the type; nullptr removes it, and GetMediaType then answers
    // S_FALSE.
    type_ = type ? std::make_unique<AMMediaType>(*type) : nullptr;
    return S_OK;
}

HRESULT MediaSample::SetDiscontinuity(bool discontinuity)
{
    discontinuity_ = discontinuity;
    return S_OK;
}

HRESULT MediaSample::GetMediaTime(int64_t* start, int64_t* stop)
{
    if (!start || !stop)
        return E_POINTER;
    if (!mediaTimeValid_)
        return VFW_E_MEDIA_TIME_NOT_SET;
    *start = mediaStart_;
    *stop = mediaStop_;
    return S_OK;
}

HRESULT MediaSample::SetMediaTime(const int64_t* start, const int64_t* stop)
{
    // Media times count as set only when both are given.
    mediaTimeValid_ = start && stop;
    mediaStart_ = start ? *start : 0;
    mediaStop_ = stop ? *stop : 0;
    return S_OK;
}

void MediaSample::AttachFrame(const AVFrame* frame)
{
    // The old frame is freed first. The sample then keeps its own clone, a new frame referring to
    // the same data; nullptr only detaches.
    av_frame_free(&frame_);
    frame_ = frame ? av_frame_clone(frame) : nullptr;
}

const AVFrame* FrameOf(IMediaSample* sample)
{
    // Only samples made by this class carry a frame; any other IMediaSample gives nullptr.
    auto* s = dynamic_cast<MediaSample*>(sample);
    return s ? s->Frame() : nullptr;
}

// ---- helpers over the enumerators

std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter)
{
    std::vector<ComPtr<IPin>> pins;
    ComPtr<IEnumPins> e;
    // Returns an empty list when the filter is null or cannot enumerate. Pins are read one at a
    // time until Next stops answering S_OK.
    if (!filter || Failed(filter->EnumPins(e.put())) || !e)
        return pins;
    ComPtr<IPin> pin;
    // put() releases the previous pin before each fetch; the copy pushed into the vector keeps its
    // own reference.
    while (e->Next(1, pin.put(), nullptr) == S_OK)
        pins.push_back(pin);
    return pins;
}

std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION dir)
{
    auto pins = PinsOf(filter);
    std::erase_if(pins, [dir](const ComPtr<IPin>& p) {
        PIN_DIRECTION d;
        // Pins whose direction cannot be read are dropped along with those of the other direction.
        return Failed(p->QueryDirection(&d)) || d != dir;
    });
    return pins;
}

std::vector<AMMediaType> MediaTypesOf(IPin* pin)
{
    std::vector<AMMediaType> types;
    ComPtr<IEnumMediaTypes> e;
    if (!pin || Failed(pin->EnumMediaTypes(e.put())) || !e)
        return types;
    AMMediaType mt;
    // Stops after 1024 types, even when the pin offers more.
    while (e->Next(1, &mt, nullptr) == S_OK && types.size() < 1024)
        types.push_back(mt);
    return types;
}

CLSID ClassIdOf(IUnknown* object)
{
    CLSID id{};
    // Without IPersist the result is the value-initialised CLSID{}.
    if (auto p = QueryAs<IPersist>(object))
        p->GetClassID(&id);
    return id;
}

std::u16string PinName(IPin* pin)
{
    PIN_INFO info;
    if (pin && Succeeded(pin->QueryPinInfo(&info)))
        return info.achName;
    return {};
}

std::u16string FilterName(IBaseFilter* filter)
{
    FILTER_INFO info;
    if (filter && Succeeded(filter->QueryFilterInfo(&info)))
        return info.achName;
    return {};
}

ComPtr<IBaseFilter> FilterOfPin(IPin* pin)
{
    PIN_INFO info;
    // The returned pointer keeps the reference that info.pFilter held.
    if (pin && Succeeded(pin->QueryPinInfo(&info)))
        return info.pFilter;
    return {};
}

ComPtr<IPin> PeerOf(IPin* pin)
{
    ComPtr<IPin> peer;
    // Returns an empty pointer when the pin is null or not connected.
    if (pin)
        pin->ConnectedTo(peer.put());
    return peer;
}

} // namespace kolvarin::media
