// The envelope stage machine shared by EG1, EG2 (per voice) and EG3 (global).
// Levels are 0..1, rates are level change per frame. Audio thread only.
#pragma once

#include <algorithm>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "TarvikMath.h"
#include "Voice.h"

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

#if defined(__SSE2__)
// One frame of releaseGains in four lanes: the masked difference is +0
// where the level was not above 0, as the scalar branch sets it.
inline __m128 releaseStep(__m128& level, __m128 releaseRate) {
    level = _mm_and_ps(_mm_cmpgt_ps(level, _mm_setzero_ps()), _mm_sub_ps(level, releaseRate));
    return _mm_mul_ps(level, level);
}
#endif

// releaseGains for `count` envelopes at once, gains[k] receiving those of
// egs[k]. Each envelope's level is a serial chain; sixteen of them side by
// side in SSE2 lanes overlap, and every lane takes the same single precision
// steps as the scalar loop, so the gains are bit for bit the same.
inline void releaseGainsSideBySide(EnvelopeState* const* egs, const float* releaseRates, float* const* gains,
                                   int32_t count, int32_t n) {
#if defined(__SSE2__)
    constexpr int32_t kLanes = 16, kVectors = kLanes / 4;
    for (int32_t first = 0; first < count; first += kLanes) {
        const int32_t lanes = std::min<int32_t>(kLanes, count - first);
        float* const* out = gains + first;
        alignas(16) float levels[kLanes] = {}, rates[kLanes] = {};  // unused lanes stay at 0
        for (int32_t k = 0; k < lanes; ++k) {
            levels[k] = egs[first + k]->level;
            rates[k] = releaseRates[first + k];
        }
        __m128 level[kVectors], rate[kVectors];
        for (int32_t v = 0; v < kVectors; ++v) {
            level[v] = _mm_load_ps(levels + 4 * v);
            rate[v] = _mm_load_ps(rates + 4 * v);
        }
        int32_t j = 0;
        for (; j + 4 <= n; j += 4) {
            // Four frames of four lanes at a time, turned into four frames per lane.
            for (int32_t v = 0; v < kVectors; ++v) {
                __m128 g0 = releaseStep(level[v], rate[v]), g1 = releaseStep(level[v], rate[v]);
                __m128 g2 = releaseStep(level[v], rate[v]), g3 = releaseStep(level[v], rate[v]);
                _MM_TRANSPOSE4_PS(g0, g1, g2, g3);
                const int32_t k = 4 * v;
                if (k < lanes) _mm_storeu_ps(out[k] + j, g0);
                if (k + 1 < lanes) _mm_storeu_ps(out[k + 1] + j, g1);
                if (k + 2 < lanes) _mm_storeu_ps(out[k + 2] + j, g2);
                if (k + 3 < lanes) _mm_storeu_ps(out[k + 3] + j, g3);
            }
        }
        for (; j < n; ++j) {
            alignas(16) float g[kLanes];
            for (int32_t v = 0; v < kVectors; ++v) _mm_store_ps(g + 4 * v, releaseStep(level[v], rate[v]));
            for (int32_t k = 0; k < lanes; ++k) out[k][j] = g[k];
        }
        for (int32_t v = 0; v < kVectors; ++v) _mm_store_ps(levels + 4 * v, level[v]);
        for (int32_t k = 0; k < lanes; ++k) egs[first + k]->level = levels[k];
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
