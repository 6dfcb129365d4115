/*
 * Adapts BaseFilter's pin hooks to a one-in, one-out transform by checking which pin is named. The
 * output pin offers and accepts types derived from the input's current type, so the input must
 * connect first. Each sample goes to Transform. An in-place filter forwards it on S_OK, and other
 * filters deliver through Output themselves. End of stream, flushes and new segments are forwarded
 * only when the output is connected. MemAllocator records requested buffer properties with clamped
 * limits.
 */
#include "media/core/transformfilter.h"

#include <algorithm>

namespace kolvarin::media {

HRESULT MemAllocator::SetProperties(const ALLOCATOR_PROPERTIES& request, ALLOCATOR_PROPERTIES* actual)
{
    if (!actual)
        return E_POINTER;
    if (request.cBuffers < 0 || request.cbBuffer < 0)
        return E_INVALIDARG;
    // Alignment and prefix are kept as asked. For example, a request of {0 buffers, 100 MB}
    // becomes {1, 67108864}.
    props_ = request;
    props_.cbBuffer = std::min(request.cbBuffer, 64 << 20);
    props_.cBuffers = std::max(request.cBuffers, 1);
    *actual = props_;
    return S_OK;
}

TransformFilter::TransformFilter(const CLSID& clsid, std::u16string name, bool inPlace)
    : BaseFilter(clsid, std::move(name)), inPlace_(inPlace)
{
    input_ = &AddInputPin(u"In");
    output_ = &AddOutputPin(u"Out");
}

HRESULT TransformFilter::CheckTransform(const AMMediaType& in, const AMMediaType& out)
{
    // By default the format type is not compared, only the major type and subtype.
    return in.majortype == out.majortype && in.subtype == out.subtype ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT TransformFilter::GetOutputType(int position, AMMediaType* type)
{
    if (!input_->IsConnected())
        return E_UNEXPECTED;
    if (position < 0)
        return E_INVALIDARG;
    // Exactly one output type is offered: the input's current type at position 0.
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    *type = input_->CurrentMediaType();
    return S_OK;
}

HRESULT TransformFilter::DecideBufferSize(MemAllocator&, ALLOCATOR_PROPERTIES&) { return S_OK; }
HRESULT TransformFilter::CompleteConnect(PIN_DIRECTION, IPin*) { return S_OK; }
HRESULT TransformFilter::OnEndOfStream() { return output_->IsConnected() ? output_->DeliverEndOfStream() : S_OK; }
HRESULT TransformFilter::OnBeginFlush() { return output_->IsConnected() ? output_->DeliverBeginFlush() : S_OK; }
HRESULT TransformFilter::OnEndFlush() { return output_->IsConnected() ? output_->DeliverEndFlush() : S_OK; }

HRESULT TransformFilter::CheckMediaType(BasePin& pin, const AMMediaType& type)
{
    if (&pin == input_)
        return CheckInputType(type);
    // The output cannot negotiate until the input has a type to derive from.
    if (!input_->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return CheckTransform(input_->CurrentMediaType(), type);
}

HRESULT TransformFilter::GetMediaType(BasePin& pin, int position, AMMediaType* type)
{
    // The input pin proposes no types; it accepts whatever CheckInputType allows.
    if (&pin == input_)
        return VFW_S_NO_MORE_ITEMS;
    return GetOutputType(position, type);
}

HRESULT TransformFilter::CompleteConnect(BasePin& pin, IPin* peer)
{
    if (&pin == output_) {
        ALLOCATOR_PROPERTIES request;
        // The request is default-initialised; a failure from DecideBufferSize refuses the output
        // connection.
        const HRESULT hr = DecideBufferSize(allocator_, request);
        if (Failed(hr))
            return hr;
    }
    return CompleteConnect(&pin == input_ ? PINDIR_INPUT : PINDIR_OUTPUT, peer);
}

HRESULT TransformFilter::Receive(InputPin&, IMediaSample* sample)
{
    const HRESULT hr = Transform(sample);
    // A result other than S_OK, such as S_FALSE, drops the sample and reports S_OK upstream, while
    // failures pass through. Non-in-place filters have already delivered, so S_OK is returned.
    if (hr != S_OK || !inPlace_)
        return Failed(hr) ? hr : S_OK;
    // With no output connection, the transformed sample is discarded.
    return output_->IsConnected() ? output_->Deliver(sample) : S_OK;
}

HRESULT TransformFilter::EndOfStream(InputPin&) { return OnEndOfStream(); }
HRESULT TransformFilter::BeginFlush(InputPin&) { return OnBeginFlush(); }
HRESULT TransformFilter::EndFlush(InputPin&) { return OnEndFlush(); }
HRESULT TransformFilter::NewSegment(InputPin&, REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    return output_->IsConnected() ? output_->DeliverNewSegment(start, stop, rate) : S_OK;
}

} // namespace kolvarin::media
