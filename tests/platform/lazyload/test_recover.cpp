#include <dlfcn.h>

#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "lazyload/recover.h"

// glibc's, which <assert.h> declares only without NDEBUG.
extern "C" __attribute__((__noreturn__)) void __assert_fail(const char* assertion, const char* file, unsigned int line,
                                                            const char* function) noexcept;

namespace kolvarin::lazyload {
namespace {

// A C function with an assertion kept in every build, as a library keeps it.
extern "C" int Halve(int even)
{
    if (even % 2 != 0)
        __assert_fail("even % 2 == 0", "halve.c", 12, "Halve");
    return even / 2;
}

// C functions that fault on bad data, as a library reads through a pointer
// such data left null or divides by a count it read; built as the libraries
// are, without the checks of undefined behaviour.
extern "C" __attribute__((no_sanitize("undefined"))) int Read(const volatile int* value) { return *value; }

extern "C" __attribute__((no_sanitize("undefined"))) int Divide(int dividend, const volatile int* divisor)
{
    return dividend / *divisor;
}

TEST(Recover, AFaultInsideARecoveringCallReturnsToItsCaller)
{
    int read = -1;
    EXPECT_FALSE(CallRecovering(&read, Read, static_cast<const volatile int*>(nullptr)));
    const int zero = 0;
    EXPECT_FALSE(CallRecovering(&read, Divide, 7, &zero));
    EXPECT_EQ(read, -1) << "no result";
    const int seven = 7;
    EXPECT_TRUE(CallRecovering(&read, Read, &seven));
    EXPECT_EQ(read, 7);
    // Outside a recovering call a fault ends the program as it did.
    EXPECT_DEATH(Read(nullptr), "");
}

TEST(Recover, AnAssertionInsideARecoveringCallReturnsToItsCaller)
{
    int half = -1;
    EXPECT_FALSE(CallRecovering(&half, Halve, 3));
    EXPECT_EQ(half, -1) << "no result";
    // The thread goes on, and so do its later calls, recovering or not.
    EXPECT_TRUE(CallRecovering(&half, Halve, 8));
    EXPECT_EQ(half, 4);
    EXPECT_FALSE(CallRecovering(&half, Halve, 5));
    EXPECT_EQ(Halve(10), 5);
}

TEST(Recover, ElsewhereAnAssertionEndsTheProgramWithGlibcsMessage)
{
    EXPECT_EXIT(Halve(3), testing::KilledBySignal(SIGABRT), "halve.c:12: Halve: Assertion `even % 2 == 0' failed.");
    // A recovering call on one thread does not catch another thread's.
    EXPECT_EXIT(
        {
            int half = 0;
            (void)CallRecovering(
                &half,
                +[](int) {
                    std::thread([] { Halve(1); }).join();
                    return 0;
                },
                0);
        },
        testing::KilledBySignal(SIGABRT), "Assertion `even % 2 == 0' failed.");
}

TEST(Recover, LibrariesOpenedLaterBindToTheProgramsAssertionHandler)
{
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "__assert_fail"), reinterpret_cast<void*>(&__assert_fail));
}

} // namespace
} // namespace kolvarin::lazyload
