// Where the render may take a run-time-selected AVX2 path: x86-64 with GCC or
// Clang outside Windows (where 32-byte stack alignment of AVX locals is not
// assured). Such functions carry __attribute__((target("avx2"))) and run only
// when allowWideVectors says so; they never use FMA, so they round as the
// SSE2 paths do.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define TARVIK_AVX2_MIX 1
#include <immintrin.h>
#endif
