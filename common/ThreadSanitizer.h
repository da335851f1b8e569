#pragma once

// Defines OMBRY_THREAD_SANITIZER when this translation unit is built with ThreadSanitizer (GCC
// says so with __SANITIZE_THREAD__, Clang through __has_feature).
#if defined(__SANITIZE_THREAD__)
#define OMBRY_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OMBRY_THREAD_SANITIZER 1
#endif
#endif
