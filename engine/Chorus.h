// The chorus block: one delay line per channel, both read at a point swept by
// one shared 0.55 Hz triangle, cubic interpolation, a 3500 Hz tone filter in
// the wet path and feedback into the line, then the dry/wet mix.
// Units: delays and depth in frames at the engine's rate, gains linear (1 is
// unity), the sweep's phase and increment 2^32 a cycle. Construction
// allocates the lines (never on the audio thread); every other operation is
// for the audio thread, or between render calls.
#pragma once

#include <cstdint>
#include <memory>

constexpr int kChorusLineCapacity = 50000;  // frames: the longest delay at 192 kHz plus the taps

namespace chorusTaps {
struct Plan;
}

struct Chorus {
    Chorus();

    // The tone filter's coefficients at the engine's rate (Hz), and the
    // triangle table (kModTableSize entries) the sweep reads.
    void setSampleRate(float rate);
    void setTriangle(const float* table) { triangleTable = table; }
    // Clears the lines and the tone filter (a program change, all notes off).
    void reset();

    // The sweep of the next process call and where its reads lie, valid if
    // they can be formed ahead (plan.form) before that call.
    void plan(int32_t count, const float* left, const float* right, chorusTaps::Plan& plan) const;
    // In place on both channels; with a valid plan whose reads are all
    // formed, the reads come from it. Inactive, it still plays out its tail.
    void process(int32_t count, float* left, float* right, bool active,
                 const chorusTaps::Plan* plan = nullptr);
    // At a slice's end: a delay change has been crossfaded.
    void endSlice() { chorusDelayCurrent = chorusDelay; }

    // Settings, filled by the parameter mapping.
    float chorusDelay = 0.0f;     // frames
    float chorusModDepth = 0.0f;  // frames of sweep either way
    float chorusDryGain = 0.0f, chorusWetGain = 0.0f;
    float chorusFeedback = 0.0f;  // 0..1 of the wet signal back into the line
    uint32_t chorusLfoInc = 0;    // the sweep's phase step per frame

    // State.
    int32_t chorusPrevDelayInt = 0;             // the integer delay of the last frame, for a crossfade
    std::unique_ptr<float[]> chorusLine[4][2];  // only stage 0 exists
    int32_t chorusWritePos[4][2] = {};
    int32_t chorusLineWritten = 0;  // frames from 0 up that may hold samples (reset clears only these)
    float chorusState[4][4] = {};   // per line: toneX1, toneY1
    int32_t chorusStages = 1;
    int32_t chorusLineLength = kChorusLineCapacity;
    uint32_t chorusLfoPhase = 0;
    float chorusDelayCurrent = -1.0f;  // the delay the last slice read; -1 before the first
    float chorusDryCurrent = 1.0f, chorusWetCurrent = 0.0f;
    float toneA1 = 0.0f, toneB0 = 0.0f;
    uint8_t chorusTail = 0;  // echoes still audible: it runs without active voices
    const float* triangleTable = nullptr;
};
