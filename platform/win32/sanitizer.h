// Whether this build runs under AddressSanitizer: its allocator stands in for
// the C library's, sees a buffer's bounds only in blocks of its own, and runs
// the pixel loops many times slower.
#pragma once

namespace orvo {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace orvo
