// The modulation generator block (ModulationGenerator.h).
#include "ModulationGenerator.h"

#include <algorithm>

void ModulationGenerator::generate(int32_t count, float* out, float velocity) {
    // Low 32 bits of the truncated 64-bit product: wraps like the phase.
    const uint32_t inc =
        static_cast<uint32_t>(static_cast<int64_t>(static_cast<double>(phasePerHz) * mgFrequency));
    // Depth from the wheel (Mod-Vel) and from the latest note's velocity (Mod-Slope).
    const float wheelDepth =
        static_cast<float>(static_cast<double>(modWheel) * mgVelocity + 1.0 - mgVelocity);
    const float velocityDepth = static_cast<float>(static_cast<double>(mgSlope) * velocity + 1.0 - mgSlope);

    int32_t first = 0;
    if (mgDelayCount != 0) {
        std::fill_n(out, count, 0.0f);
        const uint32_t frames = static_cast<uint32_t>(count);
        if (mgDelayCount >= frames) {
            mgDelayCount -= frames;  // the phase stands still during the delay
            return;
        }
        first = static_cast<int32_t>(mgDelayCount);
        mgDelayCount = 0;
    }
    uint32_t phase = mgPhase;
    for (int32_t j = first; j < count; ++j) {
        out[j] = static_cast<float>(static_cast<double>(sineTable[phase >> 21]) * wheelDepth * velocityDepth);
        phase += inc;
    }
    mgPhase = phase;
}

void ModulationGenerator::restart() {
    mgPhase = 0;
    mgDelayCount = static_cast<uint32_t>(mgDelaySamples);
}
