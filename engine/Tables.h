// The tables that do not depend on the sample rate, shared by every engine
// in the process: built once, on first use (thread-safe static
// initialisation; an engine's construction makes that use, never the audio
// thread).
#pragma once

constexpr int kCutoffTableSize = 4096;  // rows, one per 1/4096 of the cutoff control
constexpr int kKeyTrackSize = 144;      // keys 0..143: 127 and the octave a Semi setting adds
constexpr int kModTableSize = 2049;     // the modulation sine: 2048 steps plus a copy of entry 0
constexpr int kPitchSteps = 1536;       // pitch units per octave (1/128 semitone)

struct SharedTables {
    float sine[kModTableSize];       // 0.999 x sin, one cycle
    float triangle[kModTableSize];   // 0 .. 1 .. 0, one cycle
    float keyTrack[kKeyTrackSize];   // factor of the cutoff for each key, 1 at key 60
    float cutoff[kCutoffTableSize];  // radians per second
    double pitchHz[kPitchSteps];     // the lowest octave's steps, Hz: the rate scales them

    SharedTables();
};

const SharedTables& sharedTables();
