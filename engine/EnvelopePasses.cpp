// The side-by-side envelope passes in SSE2 lanes, four envelopes at a time.
#include "EnvelopePasses.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "EnvelopeLanes.h"

namespace {

#if defined(__SSE2__)
// Four lanes' gains of one frame each, stored as four frames of each lane.
inline void storeTransposed(float* const out[4], int32_t j, __m128 g0, __m128 g1, __m128 g2, __m128 g3) {
    _MM_TRANSPOSE4_PS(g0, g1, g2, g3);
    _mm_storeu_ps(out[0] + j, g0);
    _mm_storeu_ps(out[1] + j, g1);
    _mm_storeu_ps(out[2] + j, g2);
    _mm_storeu_ps(out[3] + j, g3);
}

// Output rows of lanes first .. first + 3; lanes past `count` write to `sink`.
inline void laneRows(float* const* gains, int32_t first, int32_t count, float* sink, float* rows[4]) {
    for (int32_t k = 0; k < 4; ++k) rows[k] = first + k < count ? gains[first + k] : sink;
}

// Whether the lanes hold still: a step that leaves every level's bits as they
// are, with no target crossed, repeats for every frame of the run.
inline bool holdsStill(__m128 level, __m128 step, __m128 bound, __m128 sign) {
    const __m128 next = _mm_add_ps(level, step);
    const __m128i same = _mm_cmpeq_epi32(_mm_castps_si128(next), _mm_castps_si128(level));
    return _mm_movemask_epi8(same) == 0xffff &&
           _mm_movemask_ps(_mm_cmpge_ps(_mm_xor_ps(next, sign), bound)) == 0;
}

// One frame of releaseGains in four lanes: the masked difference is +0
// where the level was not above 0, as the scalar branch sets it.
inline __m128 releaseStep(__m128& level, __m128 releaseRate) {
    level = _mm_and_ps(_mm_cmpgt_ps(level, _mm_setzero_ps()), _mm_sub_ps(level, releaseRate));
    return _mm_mul_ps(level, level);
}
#endif

}  // namespace

void releaseGainsSideBySide(EnvelopeState* const* egs, const float* releaseRates, float* const* gains,
                            int32_t count, int32_t n) {
#if defined(__SSE2__)
    alignas(16) float sink[kSideBySideFrames];
    for (int32_t first = 0; first < count; first += 4) {
        alignas(16) float levels[4] = {}, rates[4] = {};  // unused lanes stay at 0
        for (int32_t k = 0; k < 4 && first + k < count; ++k) {
            levels[k] = egs[first + k]->level;
            rates[k] = releaseRates[first + k];
        }
        float* rows[4];
        laneRows(gains, first, count, sink, rows);
        __m128 level = _mm_load_ps(levels);
        const __m128 rate = _mm_load_ps(rates);
        int32_t j = 0;
        for (; j + 4 <= n; j += 4) {
            const __m128 g0 = releaseStep(level, rate), g1 = releaseStep(level, rate);
            const __m128 g2 = releaseStep(level, rate), g3 = releaseStep(level, rate);
            storeTransposed(rows, j, g0, g1, g2, g3);
        }
        for (; j < n; ++j) {
            alignas(16) float g[4];
            _mm_store_ps(g, releaseStep(level, rate));
            for (int32_t k = 0; k < 4; ++k) rows[k][j] = g[k];
        }
        _mm_store_ps(levels, level);
        for (int32_t k = 0; k < 4 && first + k < count; ++k) egs[first + k]->level = levels[k];
    }
#else
    for (int32_t k = 0; k < count; ++k) releaseGains(*egs[k], releaseRates[k], gains[k], n);
#endif
}

void stageGainsSideBySide(EnvelopeState* const* egs, const EnvelopeSettings* const* settings,
                          float* const* gains, int32_t count, int32_t n) {
#if defined(__SSE2__)
    alignas(16) float sink[kSideBySideFrames];
    for (int32_t first = 0; first < count; first += 4) {
        const int32_t lanes = std::min<int32_t>(4, count - first);
        StageLanes<4> v(egs + first, settings + first, lanes);
        float* rows[4];
        laneRows(gains, first, count, sink, rows);
        __m128 level = _mm_load_ps(v.levels), step = _mm_load_ps(v.steps);
        __m128 bound = _mm_load_ps(v.bounds), sign = _mm_load_ps(v.signs);
        if (holdsStill(level, step, bound, sign)) {  // as in Sustain: one gain for the run
            for (int32_t k = 0; k < 4; ++k) std::fill_n(rows[k], n, v.levels[k]);
            continue;
        }
        auto crossed = [&] { return _mm_cmpge_ps(_mm_xor_ps(level, sign), bound); };
        // One frame, with lanes that crossed moved to their next stage.
        auto carefulFrame = [&] {
            const __m128 gain = level;
            level = _mm_add_ps(level, step);
            const int mask = _mm_movemask_ps(crossed());
            if (mask != 0) {
                _mm_store_ps(v.levels, level);
                v.cross(mask);
                step = _mm_load_ps(v.steps);
                bound = _mm_load_ps(v.bounds);
                sign = _mm_load_ps(v.signs);
            }
            return gain;
        };
        int32_t j = 0;
        for (; j + 4 <= n; j += 4) {
            const __m128 before = level;
            const __m128 g0 = level;
            level = _mm_add_ps(level, step);
            __m128 any = crossed();
            const __m128 g1 = level;
            level = _mm_add_ps(level, step);
            any = _mm_or_ps(any, crossed());
            const __m128 g2 = level;
            level = _mm_add_ps(level, step);
            any = _mm_or_ps(any, crossed());
            const __m128 g3 = level;
            level = _mm_add_ps(level, step);
            any = _mm_or_ps(any, crossed());
            if (_mm_movemask_ps(any) == 0) {
                storeTransposed(rows, j, g0, g1, g2, g3);
            } else {
                level = before;
                const __m128 c0 = carefulFrame(), c1 = carefulFrame(), c2 = carefulFrame(),
                             c3 = carefulFrame();
                storeTransposed(rows, j, c0, c1, c2, c3);
            }
        }
        for (; j < n; ++j) {
            alignas(16) float g[4];
            _mm_store_ps(g, carefulFrame());
            for (int32_t k = 0; k < 4; ++k) rows[k][j] = g[k];
        }
        _mm_store_ps(v.levels, level);
        v.storeLevels();
    }
#else
    for (int32_t k = 0; k < count; ++k) amplitudeEnvelopeGains(*egs[k], *settings[k], gains[k], n);
#endif
}
