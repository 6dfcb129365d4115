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
