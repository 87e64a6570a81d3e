// Where the render may take a run-time-selected AVX2 path: 32- and 64-bit x86
// with GCC or Clang, Linux and Windows alike. Such functions carry
// TARVIK_AVX2 and run only when allowWideVectors says so; they never use FMA,
// so they round as the SSE2 paths do. Their helpers are TARVIK_AVX2_INLINE, so
// no vector value crosses a call: the 64-bit Windows convention passes vector
// arguments through the stack, which holds only 16-byte alignment there.
#pragma once

#if (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))) && defined(__GNUC__)
#define TARVIK_AVX2_MIX 1
#define TARVIK_AVX2 __attribute__((target("avx2")))
#define TARVIK_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#include <immintrin.h>
#endif

// Lets the render use AVX2 where the processor has it (the default) or keeps
// it to SSE2; both give the same output. Returns whether AVX2 is now in use.
// Any thread; takes effect from the next run of frames.
bool allowWideVectors(bool allowed);
// Whether the render uses AVX2 now. Any thread.
bool wideVectorsInUse();
