#pragma once
// Whether this build runs under AddressSanitizer (scripts/test --sanitize
// builds under it and UndefinedBehaviorSanitizer together). gcc defines
// __SANITIZE_ADDRESS__; clang defines nothing and answers __has_feature.

#if defined(__SANITIZE_ADDRESS__)
#define RORIZARUR_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RORIZARUR_SANITIZED_BUILD 1
#endif
#endif

namespace platform {
#ifdef RORIZARUR_SANITIZED_BUILD
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
}  // namespace platform
