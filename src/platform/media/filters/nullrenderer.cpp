/*
 * Builds a renderer that accepts every media type and counts each sample it is given, discarding
 * it at once; MakeNullRenderer hands it out as an IBaseFilter.
 */
#include "media/filters/nullrenderer.h"

#include <atomic>

#include "media/core/renderer.h"
#include "media/core/uuids.h"

namespace kolvarin::media {
namespace {

class NullRenderer final : public Renderer {
public:
    NullRenderer() : Renderer(CLSID_NullRenderer, u"Null Renderer") {}
    HRESULT CheckInputType(const AMMediaType&) override { return S_OK; }
    void Render(IMediaSample*) override { ++rendered_; }
    // Not scheduled, so no sample waits for its time.
    bool Scheduled() const override { return false; }

private:
    std::atomic<int64_t> rendered_{0};
};

} // namespace

ComPtr<IBaseFilter> MakeNullRenderer() { return ComPtr<IBaseFilter>(MakeCom<NullRenderer>().get()); }

} // namespace kolvarin::media
