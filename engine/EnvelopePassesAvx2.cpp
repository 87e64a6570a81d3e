// The side-by-side envelope passes in AVX2 lanes, eight envelopes at a time;
// chosen at run time (WideVectors.h).
#include "EnvelopePasses.h"

#if defined(TARVIK_AVX2_MIX)
#include <algorithm>

#include "EnvelopeLanes.h"

namespace {

// Frames j .. j + 3 of eight lanes, g[f] holding frame j + f, stored as four
// frames of each lane's row. Transposed in both halves at once: row k holds
// lane k (low) and lane k + 4 (high).
TARVIK_AVX2_INLINE void storeTransposed8(float* const* rows, int32_t j, const __m256 g[4]) {
    const __m256 t0 = _mm256_unpacklo_ps(g[0], g[1]), t1 = _mm256_unpackhi_ps(g[0], g[1]);
    const __m256 t2 = _mm256_unpacklo_ps(g[2], g[3]), t3 = _mm256_unpackhi_ps(g[2], g[3]);
    const __m256 r[4] = {_mm256_shuffle_ps(t0, t2, 0x44), _mm256_shuffle_ps(t0, t2, 0xEE),
                         _mm256_shuffle_ps(t1, t3, 0x44), _mm256_shuffle_ps(t1, t3, 0xEE)};
    for (int32_t k = 0; k < 4; ++k) {
        _mm_storeu_ps(rows[k] + j, _mm256_castps256_ps128(r[k]));
        _mm_storeu_ps(rows[k + 4] + j, _mm256_extractf128_ps(r[k], 1));
    }
}

// Whether the eight lanes hold still, as holdsStill in EnvelopePasses.cpp.
TARVIK_AVX2_INLINE bool holdsStill8(__m256 level, __m256 step, __m256 bound, __m256 sign) {
    const __m256 next = _mm256_add_ps(level, step);
    const __m256i same = _mm256_cmpeq_epi32(_mm256_castps_si256(next), _mm256_castps_si256(level));
    return _mm256_movemask_epi8(same) == -1 &&
           _mm256_movemask_ps(_mm256_cmp_ps(_mm256_xor_ps(next, sign), bound, _CMP_GE_OQ)) == 0;
}

}  // namespace

TARVIK_AVX2 void releaseGainsSideBySideAvx2(EnvelopeState* const* egs, const float* releaseRates,
                                            float* const* gains, int32_t count, int32_t n) {
    int32_t first = 0;
    for (; first + 8 <= count; first += 8) {
        alignas(32) float levels[8], rates[8];
        for (int32_t k = 0; k < 8; ++k) {
            levels[k] = egs[first + k]->level;
            rates[k] = releaseRates[first + k];
        }
        float* const* rows = gains + first;
        __m256 level = _mm256_load_ps(levels);
        const __m256 rate = _mm256_load_ps(rates), zero = _mm256_setzero_ps();
        int32_t j = 0;
        for (; j + 4 <= n; j += 4) {
            __m256 g[4];
            for (int32_t f = 0; f < 4; ++f) {
                // As releaseStep: +0 where the level was not above 0 (NaN included).
                level = _mm256_and_ps(_mm256_cmp_ps(level, zero, _CMP_GT_OQ), _mm256_sub_ps(level, rate));
                g[f] = _mm256_mul_ps(level, level);
            }
            storeTransposed8(rows, j, g);
        }
        _mm256_store_ps(levels, level);
        for (int32_t k = 0; k < 8; ++k) egs[first + k]->level = levels[k];
        if (j < n) {
            float* tails[8];
            for (int32_t k = 0; k < 8; ++k) tails[k] = rows[k] + j;
            releaseGainsSideBySide(egs + first, releaseRates + first, tails, 8, n - j);
        }
    }
    if (first < count)
        releaseGainsSideBySide(egs + first, releaseRates + first, gains + first, count - first, n);
}

TARVIK_AVX2 void stageGainsSideBySideAvx2(EnvelopeState* const* egs, const EnvelopeSettings* const* settings,
                                          float* const* gains, int32_t count, int32_t n) {
    int32_t first = 0;
    for (; first + 8 <= count; first += 8) {
        StageLanes<8> v(egs + first, settings + first, 8);
        float* const* rows = gains + first;
        __m256 level = _mm256_load_ps(v.levels), step = _mm256_load_ps(v.steps);
        __m256 bound = _mm256_load_ps(v.bounds), sign = _mm256_load_ps(v.signs);
        if (holdsStill8(level, step, bound, sign)) {  // as in Sustain: one gain for the run
            for (int32_t k = 0; k < 8; ++k) std::fill_n(rows[k], n, v.levels[k]);
            continue;
        }
        int32_t j = 0;
        for (; j + 4 <= n; j += 4) {
            __m256 g[4];
            __m256 any = _mm256_setzero_ps();
            const __m256 before = level;
            for (int32_t f = 0; f < 4; ++f) {
                g[f] = level;
                level = _mm256_add_ps(level, step);
                any = _mm256_or_ps(any, _mm256_cmp_ps(_mm256_xor_ps(level, sign), bound, _CMP_GE_OQ));
            }
            if (_mm256_movemask_ps(any) != 0) {
                // A crossing: these four frames again, one at a time.
                level = before;
                for (int32_t f = 0; f < 4; ++f) {
                    g[f] = level;
                    level = _mm256_add_ps(level, step);
                    int mask =
                        _mm256_movemask_ps(_mm256_cmp_ps(_mm256_xor_ps(level, sign), bound, _CMP_GE_OQ));
                    if (mask == 0) continue;
                    _mm256_store_ps(v.levels, level);
                    v.cross(mask);
                    step = _mm256_load_ps(v.steps);
                    bound = _mm256_load_ps(v.bounds);
                    sign = _mm256_load_ps(v.signs);
                }
            }
            storeTransposed8(rows, j, g);
        }
        _mm256_store_ps(v.levels, level);
        v.storeLevels();
        // The frames past the last four, by the SSE2 pass.
        if (j < n) {
            float* tails[8];
            for (int32_t k = 0; k < 8; ++k) tails[k] = rows[k] + j;
            stageGainsSideBySide(egs + first, settings + first, tails, 8, n - j);
        }
    }
    if (first < count) stageGainsSideBySide(egs + first, settings + first, gains + first, count - first, n);
}
#endif
