#include "lazyload/recover.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <errno.h>

namespace kolvarin::lazyload {

namespace {
thread_local sigjmp_buf* t_recovery = nullptr;
} // namespace

bool detail::RunRecovering(void (*call)(void*), void* context)
{
    sigjmp_buf point;
    sigjmp_buf* const outer = t_recovery;
    t_recovery = &point;
    if (sigsetjmp(point, 0) != 0) {
        t_recovery = outer;
        return false;
    }
    call(context);
    t_recovery = outer;
    return true;
}

} // namespace kolvarin::lazyload

// glibc's, with the same message, but inside CallRecovering. Declared as
// glibc declares it.
extern "C" __attribute__((__noreturn__)) void __assert_fail(const char* assertion, const char* file, unsigned int line,
                                                            const char* function) noexcept
{
    if (sigjmp_buf* point = kolvarin::lazyload::t_recovery)
        siglongjmp(*point, 1);
    const char* program = program_invocation_short_name;
    std::fprintf(stderr, "%s%s%s:%u: %s%sAssertion `%s' failed.\n", program, *program ? ": " : "", file, line,
                 function ? function : "", function ? ": " : "", assertion);
    std::fflush(stderr);
    std::abort();
}
