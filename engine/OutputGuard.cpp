#include "OutputGuard.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace guard {

namespace {

constexpr float kRoom = kGuardCeiling - kGuardKnee;

// Whether any sample of the two runs lies beyond the knee or is NaN.
bool anyBeyondKnee(const float* a, const float* b, int32_t count) {
    int32_t i = 0;
    bool beyond = false;
#if defined(__SSE2__)
    const __m128 knee = _mm_set1_ps(kGuardKnee);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 flags = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4) {  // "not less or equal" holds for NaN too
        const __m128 x = _mm_and_ps(_mm_loadu_ps(a + i), magnitude);
        const __m128 y = _mm_and_ps(_mm_loadu_ps(b + i), magnitude);
        flags = _mm_or_ps(flags, _mm_cmpnle_ps(_mm_max_ps(x, y), knee));
        flags = _mm_or_ps(flags, _mm_cmpunord_ps(x, y));  // max would drop a NaN of one side
    }
    beyond = _mm_movemask_ps(flags) != 0;
#endif
    for (; i < count; ++i)
        beyond = beyond || !(std::fabs(a[i]) <= kGuardKnee) || !(std::fabs(b[i]) <= kGuardKnee);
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
    if (!anyBeyondKnee(samples, samples, count)) return;
    for (int32_t i = 0; i < count; ++i) samples[i] = guardSample(samples[i]);
}

void guardChannels(float* left, float* right, int32_t count) {
    if (!anyBeyondKnee(left, right, count)) return;
    guardSamples(left, count);
    if (right != left) guardSamples(right, count);
}

}  // namespace guard
