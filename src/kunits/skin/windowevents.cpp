/*
 * Hands out one TKWindowEvents, made on first call and kept until exit.
 */
#include "skin/windowevents.h"

namespace kolvarin {

TKWindowEvents& WindowEvents()
{
    static TKWindowEvents events;
    return events;
}

} // namespace kolvarin
