// Which sanitizer the build runs under, for the code that has to tell it
// (the task switch's fiber annotations, the arena's poisoning, the shapes
// the rasterizer compiles): VT_ASAN and VT_TSAN are 1 when it does. GCC
// says so with __SANITIZE_ADDRESS__ / __SANITIZE_THREAD__, clang only
// through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VT_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__)
#define VT_TSAN 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(VT_ASAN)
#define VT_ASAN 1
#endif
#if __has_feature(thread_sanitizer) && !defined(VT_TSAN)
#define VT_TSAN 1
#endif
#endif
