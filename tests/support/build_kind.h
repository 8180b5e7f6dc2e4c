#pragma once
// Whether this build runs under a sanitizer, which makes every byte and every thread start slow:
// tests that repeat a step thousands of times repeat it fewer times there.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
