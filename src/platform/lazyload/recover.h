#pragma once

// Recovery from a C library's failed assertion, fault or endless loop. Some
// libraries keep their assertions in release builds and let the data they
// read break them (libdvdnav's virtual machine runs a disc's own navigation
// commands), read through a pointer such data left null, or follow such
// data round for ever: the whole program ends or hangs. The program defines
// __assert_fail itself, exported so that the libraries it opens bind to it,
// and handles SIGSEGV, SIGBUS and SIGFPE from the first recovering call on:
// inside a call made through CallRecovering both return to that call's
// caller, and so does a call that has used 2 seconds of the processor, once
// the thread is found in the library's own code (not in the C library's or
// the program's, which may hold a lock of the process). Elsewhere an assertion
// prints glibc's message and aborts, as glibc does, and a fault goes to the
// handler before ours. Recovering calls do not nest.
//
// A call that failed stopped where the library stood, its locks held and its
// objects half changed: what it was called on must never be used again, nor
// freed. Between the recovery point and the library there is no frame with
// objects to destroy, so the library's own function must be the one called,
// with no callback of ours on the way.

#include <tuple>
#include <type_traits>

namespace kolvarin::lazyload {

namespace detail {
// Runs call(context) under a recovery point of the calling thread; false
// when it was left early (see above).
bool RunRecovering(void (*call)(void*), void* context);
} // namespace detail

// *result = function(args...) and true; false, *result untouched, when the
// library failed one of its assertions, faulted or ran out of time inside
// the call.
template <class R, class... P>
[[nodiscard]] bool CallRecovering(R* result, R (*function)(P...), std::type_identity_t<P>... args)
{
    static_assert((std::is_trivially_destructible_v<P> && ...), "a C function's parameters");
    struct Call {
        R* result;
        R (*function)(P...);
        std::tuple<P...> args;
    } call{result, function, {args...}};
    return detail::RunRecovering(
        [](void* context) {
            auto* c = static_cast<Call*>(context);
            *c->result = std::apply(c->function, c->args);
        },
        &call);
}

} // namespace kolvarin::lazyload
