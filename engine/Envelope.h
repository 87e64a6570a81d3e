// The envelope stage machine shared by EG1, EG2 (per voice) and EG3 (global).
// Levels are 0..1, rates are level change per frame. Audio thread only.
#pragma once

#include <cstdint>

#include "TarvikMath.h"
#include "Voice.h"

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
    if (eg.phase == Rising && eg.target < eg.level)
        eg.phase = Falling;
    else if (eg.phase == Falling && eg.target > eg.level)
        eg.phase = Rising;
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

// Levels of n frames of EG3, as n calls of filterEnvelopeStep, one loop per
// phase and stage.
void eg3Levels(EnvelopeState& eg, const EnvelopeSettings& settings, float* levels, int32_t n);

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

// Gains of n frames of EG1/EG2, as n calls of amplitudeEnvelopeStep, with
// the running values in locals and one loop per phase. In Sustain the level
// no longer moves once it has taken its first step (a rate of 0 can only turn
// -0 into +0), so the rest of the run is one value.
inline void amplitudeEnvelopeGains(EnvelopeState& eg, const EnvelopeSettings& settings, float* gains,
                                   int32_t n) {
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
