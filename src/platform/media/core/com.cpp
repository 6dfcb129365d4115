/*
 * Decides object identity by comparing the IUnknown pointers the two objects return for the
 * IUnknown query.
 */
#include "media/core/com.h"

namespace kolvarin::media {

bool SameObject(IUnknown* a, IUnknown* b)
{
    if (a == b)
        return true;
    // Two nulls already matched above, so only a single null reaches this point, and it never
    // matches.
    if (!a || !b)
        return false;
    ComPtr<IUnknown> ua = QueryAs<IUnknown>(a);
    ComPtr<IUnknown> ub = QueryAs<IUnknown>(b);
    return ua.get() == ub.get();
}

} // namespace kolvarin::media
