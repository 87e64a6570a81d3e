// The filter stage block: the one resonant low-pass shared by all voices,
// with its envelope EG3, the cutoff glide, key tracking, modulation, the
// added noise and a 25 Hz DC blocker. Units: the cutoff control 0..1 (the
// table's rows span it), cutoffTable in radians per second, resonance as Q,
// noise as a factor of the int16 draws, the envelope's levels 0..1 and rates
// per frame. Audio thread only, or between render calls.
#pragma once

#include <cstdint>

#include "Voice.h"

namespace chorusTaps {
struct Plan;
}

constexpr float kCutoffOffset = 0.01f;    // added to Flt-Frq before the table lookup
constexpr float kCutoffCapHz = 18000.0f;  // the highest cutoff at rates of 40 kHz and above

// What the filter stage reads from the other blocks for one slice.
struct FilterInputs {
    int32_t key;           // the latest note's key (key tracking)
    float modWheel;        // 0..1
    float mgToCutoff;      // the modulation generator's depth to the cutoff, 0..1
    float velocityAmp;     // 1.3 x the latest note's velocity (noise level)
    float envAmount;       // EG3's reach on the cutoff, signed (FiltInv)
    float glideIncrement;  // cutoff glide per frame of the slice
};

struct FilterStage {
    // The rate and the shared tables: cutoffTable (kCutoffTableSize entries)
    // and keyTrackTable (kKeyTrackSize factors of the cutoff).
    void setSampleRate(double rate);
    void setTables(const float* cutoff, const float* keyTrack);
    // Clears the filter and DC blocker memories.
    void reset();

    // EG3's start (a trigger) and one frame of it; returns the level after the step.
    void eg3Start();
    float eg3Step();
    // EG3's reach on the cutoff for a slice whose latest note has this velocity (0..1).
    float envelopeAmount(float velocity) const;
    // Before and after a slice of count frames: the glide ends when its
    // count runs out, or at once when a slice outlasts a glide just set.
    void beginSlice(int32_t count);
    void endSlice(int32_t count);

    // Frames [from, from + count) of a slice of sliceCount frames, in place
    // on both channels (indexed by frame of the slice); modulation[j]
    // belongs to frame from + j. Consecutive calls across a slice give the
    // output of one call for all of it.
    void process(int32_t from, int32_t count, int32_t sliceCount, float* left, float* right,
                 const float* modulation, const FilterInputs& in);

    // Settings, filled by the parameter mapping.
    float cutoffTarget = 0.5f, cutoffStep = 0.0f;  // Flt-Frq, and the glide towards it per frame
    int32_t cutoffGlideCount = 0;                  // frames of glide left
    uint8_t cutoffGlidePending = 0;                // a glide set since the last slice
    float resonance = 0.5f;                        // Q
    float filterEgAmount = 0.0f, filterKeyTrack = 0.0f, filterModWheel = 0.0f, filterVelSens = 0.0f;
    int32_t filterInvert = 0;
    float noiseLevel = 0.0f;
    EnvelopeSettings eg3{};

    // State.
    float cutoffCurrent = 0.5f;
    EnvelopeState eg3State{0.0f, 0.0f, 0.0f, 0, Rising};
    float filterState[2][10] = {};  // per channel: x1, x2, y1, y2, the largest input since it rested
    float dcBlockState[2][2] = {};  // per channel: x1, y1
    uint32_t noiseSeed = 0;

    float sampleRate = 44100.0f;
    float dcBlockA1 = 0.0f, dcBlockB0 = 0.0f;
    const float* cutoffTable = nullptr;
    const float* keyTrackTable = nullptr;
};

// The filter stage's frames, forming on the way the chorus's reads of them
// that a valid plan lists (the fused pass): the same output and filter state
// as FilterStage::process, and the plan's reads as the chorus would make them.
void filterFormingChorusReads(FilterStage& filter, chorusTaps::Plan& chorusPlan, int32_t from, int32_t count,
                              int32_t sliceCount, float* left, float* right, const float* modulation,
                              const FilterInputs& in);
