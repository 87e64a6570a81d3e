// Holds the processor's denormal handling fixed for the length of one audio
// call: flush-to-zero and denormals-are-zero on, whatever the host left set,
// so every build and host renders the same bits. The host's mode is restored
// on return. Audio thread; a no-op where SSE is not the float unit.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <xmmintrin.h>

class DenormalGuard {
public:
    explicit DenormalGuard(bool active = true) : active(active) {
        if (active) {
            saved = _mm_getcsr();
            _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero);
        }
    }
    ~DenormalGuard() {
        if (active) _mm_setcsr(saved);
    }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
    static constexpr unsigned kFlushToZero = 0x8000;       // MXCSR bit 15
    static constexpr unsigned kDenormalsAreZero = 0x0040;  // MXCSR bit 6
    bool active;
    unsigned saved = 0;
};
#else
class DenormalGuard {
public:
    explicit DenormalGuard(bool = true) {}
};
#endif
