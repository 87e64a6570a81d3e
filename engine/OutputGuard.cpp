#include "OutputGuard.h"

#include <cmath>

#include "WideVectors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace guard {

namespace {

constexpr float kRoom = kGuardCeiling - kGuardKnee;

// The samples of i .. count - 1 of both runs, one at a time.
bool anyBeyondKneeFrom(const float* a, const float* b, int32_t i, int32_t count) {
    bool beyond = false;
    for (; i < count; ++i)
        beyond = beyond || !(std::fabs(a[i]) <= kGuardKnee) || !(std::fabs(b[i]) <= kGuardKnee);
    return beyond;
}

// Whether any sample of the two runs lies beyond the knee or is NaN ("not
// less or equal" holds for NaN too).
bool anyBeyondKnee(const float* a, const float* b, int32_t count) {
    int32_t i = 0;
    bool beyond = false;
#if defined(__SSE2__)
    const __m128 knee = _mm_set1_ps(kGuardKnee);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 flags = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4) {
        flags = _mm_or_ps(flags, _mm_cmpnle_ps(_mm_and_ps(_mm_loadu_ps(a + i), magnitude), knee));
        flags = _mm_or_ps(flags, _mm_cmpnle_ps(_mm_and_ps(_mm_loadu_ps(b + i), magnitude), knee));
    }
    beyond = _mm_movemask_ps(flags) != 0;
#endif
    return beyond || anyBeyondKneeFrom(a, b, i, count);
}

#if defined(TARVIK_AVX2_MIX)
// anyBeyondKnee eight frames at a time.
TARVIK_AVX2 bool anyBeyondKneeAvx2(const float* a, const float* b, int32_t count) {
    int32_t i = 0;
    const __m256 knee = _mm256_set1_ps(kGuardKnee);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    __m256 flags = _mm256_setzero_ps();
    for (; i + 8 <= count; i += 8) {
        const __m256 x = _mm256_and_ps(_mm256_loadu_ps(a + i), magnitude);
        const __m256 y = _mm256_and_ps(_mm256_loadu_ps(b + i), magnitude);
        flags = _mm256_or_ps(flags, _mm256_cmp_ps(x, knee, _CMP_NLE_UQ));
        flags = _mm256_or_ps(flags, _mm256_cmp_ps(y, knee, _CMP_NLE_UQ));
    }
    return _mm256_movemask_ps(flags) != 0 || anyBeyondKneeFrom(a, b, i, count);
}
#endif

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
#if defined(TARVIK_AVX2_MIX)
    const bool beyond =
        wideVectorsInUse() ? anyBeyondKneeAvx2(left, right, count) : anyBeyondKnee(left, right, count);
#else
    const bool beyond = anyBeyondKnee(left, right, count);
#endif
    if (!beyond) return;
    guardSamples(left, count);
    if (right != left) guardSamples(right, count);
}

}  // namespace guard
