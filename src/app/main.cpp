#include <cstdio>

#include <unistd.h>

#include "kapp.h"
#include "kopenglprobe.h"
#include "kplatform.h"

// The leak checker of sanitizer builds, absent from others.
extern "C" __attribute__((weak)) void __lsan_do_leak_check();

int main(int argc, char** argv)
{
    if (kolvarin::OpenGLProbeRequested())
        return kolvarin::RunOpenGLProbe(argc, argv);
    kolvarin::ChooseWindowPlatform();
    const int code = kolvarin::KolvarinMain(argc, argv);
    // Every save is on disk, the log closed and the lock let go: the
    // libraries' own teardown would only free what the process gives back
    // as it ends (a tenth of the time from SIGTERM to the end). Sanitizer
    // builds go through it: their leak check runs after it.
    if (__lsan_do_leak_check)
        return code;
    std::fflush(nullptr);
    _exit(code);
}
