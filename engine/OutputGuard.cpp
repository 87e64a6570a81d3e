#include "OutputGuard.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace guard {

namespace {

constexpr float kRoom = kGuardCeiling - kGuardKnee;

// Whether any of the samples lies beyond the knee or is NaN.
bool anyBeyondKnee(const float* samples, int32_t count) {
    int32_t i = 0;
    bool beyond = false;
#if defined(__SSE2__)
    const __m128 knee = _mm_set1_ps(kGuardKnee);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 flags = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4)  // "not less or equal" holds for NaN too
        flags = _mm_or_ps(flags, _mm_cmpnle_ps(_mm_and_ps(_mm_loadu_ps(samples + i), magnitude), knee));
    beyond = _mm_movemask_ps(flags) != 0;
#endif
    for (; i < count; ++i) beyond = beyond || !(std::fabs(samples[i]) <= kGuardKnee);
    return beyond;
}

}  // namespace

float guardSample(float x) {
    const float a = std::fabs(x);
    if (a <= kGuardKnee) return x;
    if (std::isnan(x)) return 0.0f;
    // knee + d / (1 + d / room): slope 1 at the knee, the ceiling as d grows.
    const double d = static_cast<double>(a) - kGuardKnee;
    const float shaped =
        std::isinf(a) ? kGuardCeiling : static_cast<float>(kGuardKnee + d / (1.0 + d / kRoom));
    return std::signbit(x) ? -shaped : shaped;
}

void guardSamples(float* samples, int32_t count) {
    if (!anyBeyondKnee(samples, count)) return;
    for (int32_t i = 0; i < count; ++i) samples[i] = guardSample(samples[i]);
}

}  // namespace guard
