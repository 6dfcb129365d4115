#pragma once

// KOLVARIN_ASAN is defined in builds under AddressSanitizer, which runs the
// code several times slower: tests of real-time figures (what a listener
// hears within milliseconds) skip there, and the same paths are checked
// there by the offline clock.
// gcc and clang tell of AddressSanitizer differently.
#if defined(__SANITIZE_ADDRESS__)
#define KOLVARIN_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOLVARIN_ASAN
#endif
#endif

// The first statement of a test whose figures are real-time ones.
#if defined(KOLVARIN_ASAN)
#define KOLVARIN_SKIP_TIMING_UNDER_ASAN()                                                                              \
    GTEST_SKIP() << "a real-time figure; the sanitized build runs too slowly to hold it"
#else
#define KOLVARIN_SKIP_TIMING_UNDER_ASAN() static_cast<void>(0)
#endif
