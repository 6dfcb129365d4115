/*
 * Provides the graph's fallback reference clock. SystemClock answers GetTime with MonotonicNow and
 * reports CLSID_SystemClock through IPersist. Each call to MakeSystemClock makes a new instance
 * and returns its first reference.
 */
#include "media/core/clock.h"

#include <chrono>

#include "media/core/uuids.h"

namespace kolvarin::media {
namespace {

class SystemClock : public ComObject<SystemClock, IReferenceClock, IPersist> {
public:
    HRESULT GetTime(REFERENCE_TIME* time) override
    {
        if (!time)
            return E_POINTER;
        *time = MonotonicNow();
        return S_OK;
    }
    HRESULT GetClassID(CLSID* id) override
    {
        if (!id)
            return E_POINTER;
        *id = CLSID_SystemClock;
        return S_OK;
    }
};

} // namespace

REFERENCE_TIME MonotonicNow()
{
    using namespace std::chrono;
    // steady_clock's epoch is unspecified, so only differences between readings mean anything.
    // Integer division truncates: 1'234'567 ns becomes 12'345 units.
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}

ComPtr<IReferenceClock> MakeSystemClock() { return MakeCom<SystemClock>(); }

} // namespace kolvarin::media
