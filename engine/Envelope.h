// The envelope stage machine shared by EG1, EG2 (per voice) and EG3 (global).
// Levels are 0..1, rates are level change per frame. Audio thread only.
#pragma once

#include <algorithm>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "TarvikMath.h"
#include "Voice.h"
#include "WideVectors.h"

struct EnvelopeState {
    float level;
    float rate;    // of the current stage
    float target;  // ends the current stage; +-1000 in Sustain
    int32_t stage; // 0 Attack, 1 Decay, 2 Slope, 3 Sustain
    EgPhase phase;
};

constexpr int32_t kSustainStage = 3;

// Attack from wherever the level stands, so a retriggered note does not click.
inline void envelopeStart(EnvelopeState& eg, const EnvelopeSettings& settings) {
    eg.stage = 0;
    eg.rate = settings.rates[0];
    eg.target = settings.targets[0];
    eg.phase = eg.target > eg.level ? Rising : Falling;
}

// The stage that follows a crossed target. Sustain never ends; the check
// also keeps a non-finite level from walking the stage past the settings.
inline void envelopeNextStage(EnvelopeState& eg, const EnvelopeSettings& settings) {
    if (eg.stage >= kSustainStage) return;
    eg.stage += 1;
    if (eg.stage == kSustainStage) {
        eg.rate = 0.0f;
        eg.target = eg.phase == Rising ? 1000.0f : -1000.0f;
        return;
    }
    eg.rate = settings.rates[eg.stage];
    eg.target = settings.targets[eg.stage];
    if (eg.phase == Rising && eg.target < eg.level) eg.phase = Falling;
    else if (eg.phase == Falling && eg.target > eg.level) eg.phase = Rising;
}

// One frame of Rising or Falling. The crossing frame keeps its overshoot.
inline void envelopeAdvance(EnvelopeState& eg, const EnvelopeSettings& settings) {
    bool stageEnds;
    if (eg.phase == Rising) {
        eg.level += eg.rate;
        stageEnds = eg.level >= eg.target;
    } else {
        eg.level -= eg.rate;
        stageEnds = eg.level <= eg.target;
    }
    if (stageEnds) envelopeNextStage(eg, settings);
}

// EG3: the level after the step, in every phase; its release is linear.
inline float filterEnvelopeStep(EnvelopeState& eg, const EnvelopeSettings& settings) {
    if (eg.phase == Releasing) {
        eg.level = eg.level > 0.0f ? eg.level - settings.releaseRate : 0.0f;
        return eg.level;
    }
    envelopeAdvance(eg, settings);
    return eg.level;
}

// EG1/EG2: the gain for this frame. In release the level holds the square
// root of the gain, so the gain falls along a parabola.
inline float amplitudeEnvelopeStep(EnvelopeState& eg, const EnvelopeSettings& settings) {
    if (eg.phase != Releasing) {
        const float gain = eg.level;
        envelopeAdvance(eg, settings);
        return gain;
    }
    if (eg.level > 0.0f) {
        eg.level -= settings.releaseRate;
        return eg.level * eg.level;
    }
    eg.level = 0.0f;
    return 0.0f;
}

// EG1/EG2 enter release with the gain unchanged. A second note-off for a
// releasing voice leaves it alone: its level already holds a square root.
inline void amplitudeEnvelopeRelease(EnvelopeState& eg) {
    if (eg.phase == Releasing) return;
    eg.phase = Releasing;
    eg.level = eg.level > 0.0f ? tmath::sqrtf(eg.level) : 0.0f;
}

// Gains of n frames of a releasing EG1/EG2, as n calls of amplitudeEnvelopeStep.
inline void releaseGains(EnvelopeState& eg, float releaseRate, float* gains, int32_t n) {
    float level = eg.level;
    for (int32_t j = 0; j < n; ++j) {
        if (level > 0.0f) {
            level -= releaseRate;
            gains[j] = level * level;
        } else {
            level = 0.0f;
            gains[j] = 0.0f;
        }
    }
    eg.level = level;
}

// Frames the side-by-side envelope passes take at a time.
constexpr int32_t kSideBySideFrames = 128;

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

// One frame of releaseGains in four lanes: the masked difference is +0
// where the level was not above 0, as the scalar branch sets it.
inline __m128 releaseStep(__m128& level, __m128 releaseRate) {
    level = _mm_and_ps(_mm_cmpgt_ps(level, _mm_setzero_ps()), _mm_sub_ps(level, releaseRate));
    return _mm_mul_ps(level, level);
}
#endif

// releaseGains for `count` envelopes at once (n <= kSideBySideFrames),
// gains[k] receiving those of egs[k]. Each envelope's level is a serial chain;
// four side by side in SSE2 lanes take the same single precision steps as the
// scalar loop, so the gains are bit for bit the same.
inline void releaseGainsSideBySide(EnvelopeState* const* egs, const float* releaseRates, float* const* gains,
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

// Gains of n frames of EG1/EG2, as n calls of amplitudeEnvelopeStep, with
// the running values in locals and one loop per phase. In Sustain the level
// no longer moves once it has taken its first step (a rate of 0 can only turn
// -0 into +0), so the rest of the run is one value.
inline void amplitudeEnvelopeGains(EnvelopeState& eg, const EnvelopeSettings& settings, float* gains, int32_t n) {
    int32_t j = 0;
    while (j < n) {
        if (eg.phase == Releasing) {
            releaseGains(eg, settings.releaseRate, gains + j, n - j);
            return;
        }
        if (eg.stage >= kSustainStage) {
            gains[j++] = amplitudeEnvelopeStep(eg, settings);
            for (; j < n; ++j) gains[j] = eg.level;
            return;
        }
        // Up to the frame that crosses this stage's target.
        float level = eg.level;
        const float rate = eg.rate, target = eg.target;
        bool crossed = false;
        if (eg.phase == Rising) {
            while (j < n && !crossed) {
                gains[j++] = level;
                level += rate;
                crossed = level >= target;
            }
        } else {
            while (j < n && !crossed) {
                gains[j++] = level;
                level -= rate;
                crossed = level <= target;
            }
        }
        eg.level = level;
        if (crossed) envelopeNextStage(eg, settings);
    }
}

// The per-lane values the side-by-side stage passes load into vectors:
// level, the signed rate, the signed target and the sign that turns a
// falling lane's level around. Unused lanes rise toward a target they never
// reach.
template <int kLanes>
struct StageLanes {
    StageLanes(EnvelopeState* const* envelopes, const EnvelopeSettings* const* envelopeSettings, int32_t count)
        : egs(envelopes), settings(envelopeSettings), lanes(count) {
        std::fill_n(bounds, kLanes, 1000.0f);
        for (int32_t k = 0; k < lanes; ++k) {
            levels[k] = egs[k]->level;
            load(k);
        }
    }
    void load(int32_t k) {
        const EnvelopeState& eg = *egs[k];
        const bool rising = eg.phase == Rising;
        steps[k] = rising ? eg.rate : -eg.rate;
        bounds[k] = rising ? eg.target : -eg.target;
        signs[k] = rising ? 0.0f : -0.0f;
    }
    // The lanes in `mask` crossed their targets at levels[]: their next stages.
    void cross(int mask) {
        for (int32_t k = 0; k < lanes; ++k) {
            if ((mask & (1 << k)) == 0) continue;
            egs[k]->level = levels[k];
            envelopeNextStage(*egs[k], *settings[k]);
            load(k);
        }
    }
    void storeLevels() const {
        for (int32_t k = 0; k < lanes; ++k) egs[k]->level = levels[k];
    }

    alignas(32) float levels[kLanes] = {};
    alignas(32) float steps[kLanes] = {};
    alignas(32) float bounds[kLanes];
    alignas(32) float signs[kLanes] = {};
    EnvelopeState* const* egs;
    const EnvelopeSettings* const* settings;
    const int32_t lanes;
};

// Gains of n frames (n <= kSideBySideFrames) of EG1/EG2 for `count`
// envelopes outside release, as amplitudeEnvelopeGains forms them, gains[k]
// receiving those of egs[k]. Each lane takes level + (+-rate), the same IEEE
// result as the scalar += or -=, and checks its target as -level >= -target
// when falling (negation is exact). Sustain is a stage with rate 0 that never
// crosses, which leaves the level as the scalar code does. A crossing is rare:
// four frames that hold one are taken again a frame at a time, with the
// scalar stage machine between frames.
inline void stageGainsSideBySide(EnvelopeState* const* egs, const EnvelopeSettings* const* settings,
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
                const __m128 c0 = carefulFrame(), c1 = carefulFrame(), c2 = carefulFrame(), c3 = carefulFrame();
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

#if defined(TARVIK_AVX2_MIX)
// stageGainsSideBySide eight lanes at a time: the same operations lane for
// lane, so the same gains.
__attribute__((target("avx2"))) inline void stageGainsSideBySideAvx2(EnvelopeState* const* egs,
                                                                     const EnvelopeSettings* const* settings,
                                                                     float* const* gains, int32_t count, int32_t n) {
    int32_t first = 0;
    for (; first + 8 <= count; first += 8) {
        StageLanes<8> v(egs + first, settings + first, 8);
        float* const* rows = gains + first;
        __m256 level = _mm256_load_ps(v.levels), step = _mm256_load_ps(v.steps);
        __m256 bound = _mm256_load_ps(v.bounds), sign = _mm256_load_ps(v.signs);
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
                    int mask = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_xor_ps(level, sign), bound, _CMP_GE_OQ));
                    if (mask == 0) continue;
                    _mm256_store_ps(v.levels, level);
                    v.cross(mask);
                    step = _mm256_load_ps(v.steps);
                    bound = _mm256_load_ps(v.bounds);
                    sign = _mm256_load_ps(v.signs);
                }
            }
            // Transposed in both halves at once: row k holds lane k (low) and lane k + 4 (high).
            const __m256 t0 = _mm256_unpacklo_ps(g[0], g[1]), t1 = _mm256_unpackhi_ps(g[0], g[1]);
            const __m256 t2 = _mm256_unpacklo_ps(g[2], g[3]), t3 = _mm256_unpackhi_ps(g[2], g[3]);
            const __m256 r[4] = {_mm256_shuffle_ps(t0, t2, 0x44), _mm256_shuffle_ps(t0, t2, 0xEE),
                                 _mm256_shuffle_ps(t1, t3, 0x44), _mm256_shuffle_ps(t1, t3, 0xEE)};
            for (int32_t k = 0; k < 4; ++k) {
                _mm_storeu_ps(rows[k] + j, _mm256_castps256_ps128(r[k]));
                _mm_storeu_ps(rows[k + 4] + j, _mm256_extractf128_ps(r[k], 1));
            }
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
