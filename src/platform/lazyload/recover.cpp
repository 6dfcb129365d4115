#include "lazyload/recover.h"

#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>

#include <errno.h>

namespace kolvarin::lazyload {

namespace {

thread_local sigjmp_buf* t_recovery = nullptr;

// The faults a library's reading of bad data raises, and the handlers they
// had before ours.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE};
struct sigaction g_previous[std::size(kFaults)];

void OnFault(int signal, siginfo_t* info, void* context)
{
    if (sigjmp_buf* point = t_recovery)
        siglongjmp(*point, 1);
    for (size_t i = 0; i < std::size(kFaults); ++i) {
        if (kFaults[i] != signal)
            continue;
        const struct sigaction& previous = g_previous[i];
        if (previous.sa_flags & SA_SIGINFO) {
            previous.sa_sigaction(signal, info, context);
        } else if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) {
            // The faulting instruction runs again, and the fault ends the program.
            ::sigaction(signal, &previous, nullptr);
        } else {
            previous.sa_handler(signal);
        }
    }
}

// Nothing is blocked while the handler runs, so the jump back leaves the
// thread's signal mask as it was; on the thread's alternate stack where it
// has one.
void CatchFaults()
{
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kFaults); ++i)
        ::sigaction(kFaults[i], &action, &g_previous[i]);
}

} // namespace

bool detail::RunRecovering(void (*call)(void*), void* context)
{
    static std::once_flag catching;
    std::call_once(catching, CatchFaults);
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
