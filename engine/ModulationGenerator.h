// The modulation generator block: one global sine with a start delay, for the
// oscillators (vibrato) and the filter stage (cutoff). Its output is a unit
// sine (at most 0.999) scaled by the wheel's and the velocity's depth; the
// frequency is in Hz, the delay in frames, the phase 2^32 a cycle. Audio
// thread only, or between render calls.
#pragma once

#include <cstdint>

struct ModulationGenerator {
    // The engine's phase step per Hz (2^32 / rate) and the sine table
    // (kModTableSize entries) the generator reads.
    void setPhasePerHz(float perHz) { phasePerHz = perHz; }
    void setSine(const float* table) { sineTable = table; }

    // The next count values into out; velocity is the latest note's, 0..1.
    void generate(int32_t count, float* out, float velocity);
    // Back to phase 0 and the start delay; called after a slice's values are
    // generated, so it shapes the next slice.
    void restart();

    // Settings, filled by the parameter mapping.
    float mgFrequency = 0.0f;    // Hz
    int32_t mgDelaySamples = 0;  // frames of silence after a restart
    float mgSlope = 0.0f;        // Mod-Slope: how much the velocity sets the depth, 0..1
    float mgVelocity = 0.0f;     // Mod-Vel: how much the wheel sets the depth, 0..1
    float modWheel = 0.0f;       // the mod wheel, 0..1 (the filter stage reads it too)
    float mgToPitch = 0.0f;      // depth to the oscillators, 0..1
    float mgToCutoff = 0.0f;     // depth to the cutoff, 0..1

    // State.
    uint32_t mgPhase = 0;
    uint32_t mgDelayCount = 0;  // frames of the delay still to run
    float phasePerHz = 0.0f;
    const float* sineTable = nullptr;
};
