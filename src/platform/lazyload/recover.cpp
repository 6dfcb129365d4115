#include "lazyload/recover.h"

#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <mutex>
#include <string_view>
#include <vector>

#include <errno.h>
#include <link.h>
#include <ucontext.h>
#include <unistd.h>

namespace kolvarin::lazyload {

namespace {

thread_local sigjmp_buf* t_recovery = nullptr;

// The faults a library's reading of bad data raises, and the handlers they
// had before ours.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE};
struct sigaction g_previous[std::size(kFaults)];

// A call that has kept the processor this long is taken for a loop the
// library's data led it into (waiting for a slow drive takes none), and
// interrupted by the signal of a spent processor time limit; where the
// thread runs code that may hold a lock of the process, the C library's or
// the program's own (the sanitizers' allocators are there), it is tried
// again a little later.
constexpr int kInterrupt = SIGXCPU;
constexpr itimerspec kCallLimit{{0, 0}, {2, 0}}, kRetry{{0, 0}, {0, 10'000'000}}, kDisarmed{};

struct CodeRange {
    uintptr_t begin, end;
};
// Written once before the handlers are installed, read only after.
std::vector<CodeRange> g_lockingCode;

// The calling thread's processor time timer, made on its first recovering
// call and deleted when it ends.
thread_local timer_t t_timer;
thread_local bool t_timed = false;
struct TimerOwner {
    ~TimerOwner()
    {
        if (t_timed)
            timer_delete(t_timer);
    }
};
thread_local TimerOwner t_timerOwner;

uintptr_t ProgramCounter(const void* context)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0; // unknown: every place counts as one that may hold a lock
#endif
}

bool MayHoldLock(uintptr_t pc)
{
    if (pc == 0)
        return true;
    for (const CodeRange& r : g_lockingCode)
        if (pc >= r.begin && pc < r.end)
            return true;
    return false;
}

void FindLockingCode()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            const bool locking = name.empty() || name.find("/libc.so") != name.npos ||
                                 name.find("/ld-linux") != name.npos || name.find("linux-vdso") != name.npos ||
                                 name.find("/libstdc++") != name.npos || name.find("/libgcc_s") != name.npos;
            for (int i = 0; locking && i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& p = info->dlpi_phdr[i];
                if (p.p_type == PT_LOAD && (p.p_flags & PF_X))
                    g_lockingCode.push_back({info->dlpi_addr + p.p_vaddr, info->dlpi_addr + p.p_vaddr + p.p_memsz});
            }
            return 0;
        },
        nullptr);
}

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

struct sigaction g_previousInterrupt;

void OnInterrupt(int signal, siginfo_t* info, void* context)
{
    if (info->si_code != SI_TIMER) { // the process's own processor time limit: as before us
        ::sigaction(signal, &g_previousInterrupt, nullptr);
        raise(signal);
        return;
    }
    sigjmp_buf* point = t_recovery;
    if (!point || !t_timed)
        return; // the call ended meanwhile
    if (!MayHoldLock(ProgramCounter(context)))
        siglongjmp(*point, 1);
    const int saved = errno;
    timer_settime(t_timer, 0, &kRetry, nullptr);
    errno = saved;
}

// On the thread's alternate stack where it has one. Ours block nothing, but
// a sanitizer's handler in front of ours may block every signal, so the
// jump back restores the mask the call began with.
void Install()
{
    FindLockingCode();
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kFaults); ++i)
        ::sigaction(kFaults[i], &action, &g_previous[i]);
    action.sa_sigaction = OnInterrupt;
    action.sa_flags |= SA_RESTART;
    ::sigaction(kInterrupt, &action, &g_previousInterrupt);
}

void Arm(const itimerspec& when)
{
    if (!t_timed) {
        static_cast<void>(&t_timerOwner); // deletes the timer with the thread
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = kInterrupt;
        event._sigev_un._tid = static_cast<pid_t>(gettid());
        t_timed = timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &t_timer) == 0;
    }
    if (t_timed)
        timer_settime(t_timer, 0, &when, nullptr);
}

} // namespace

bool detail::RunRecovering(void (*call)(void*), void* context)
{
    static std::once_flag installed;
    std::call_once(installed, Install);
    sigjmp_buf point;
    Arm(kCallLimit);
    t_recovery = &point;
    if (sigsetjmp(point, 1) != 0) {
        t_recovery = nullptr;
        Arm(kDisarmed);
        return false;
    }
    call(context);
    t_recovery = nullptr;
    Arm(kDisarmed);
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
