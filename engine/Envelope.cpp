// The global filter envelope EG3: same stage machine as EG1/EG2, but its
// output is the level after the step and its release is linear.
#include "Envelope.h"

#include <algorithm>

void eg3Levels(EnvelopeState& eg, const EnvelopeSettings& settings, float* levels, int32_t n) {
    int32_t j = 0;
    while (j < n) {
        float level = eg.level;
        if (eg.phase == Releasing) {
            const float rate = settings.releaseRate;
            while (j < n && level > 0.0f) {
                level -= rate;
                levels[j++] = level;
            }
            if (j < n) level = 0.0f;  // and it stays there
            std::fill(levels + j, levels + n, 0.0f);
            eg.level = level;
            return;
        }
        const float rate = eg.rate, target = eg.target;
        if (eg.stage >= kSustainStage && rate == 0.0f) {
            // A step of 0 can only turn -0 into +0 once; a crossing changes nothing in Sustain.
            eg.level = eg.phase == Rising ? level + rate : level - rate;
            std::fill(levels + j, levels + n, eg.level);
            return;
        }
        bool crossed = false;
        if (eg.phase == Rising) {
            while (j < n) {
                level += rate;
                levels[j++] = level;
                if (level >= target) {
                    crossed = true;
                    break;
                }
            }
        } else {
            while (j < n) {
                level -= rate;
                levels[j++] = level;
                if (level <= target) {
                    crossed = true;
                    break;
                }
            }
        }
        eg.level = level;
        if (crossed) envelopeNextStage(eg, settings);
    }
}
