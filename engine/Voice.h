// The per-voice record and the envelope types. Pitch in 1/128 semitone,
// phase 2^32 a cycle, envelope levels 0..1 and rates per frame, offsets in
// frames of the next render call. Plain data: whoever owns the engine's
// thread reads and writes it.
#pragma once

#include <cstdint>

// Direction of an envelope; 2 is never used.
enum EgPhase : uint8_t {
    Rising = 0,
    Falling = 1,
    Releasing = 3,
};

// One envelope's running state, as the stage machine (Envelope.h) works on it.
struct EnvelopeState {
    float level;
    float rate;     // of the current stage
    float target;   // ends the current stage; +-1000 in Sustain
    int32_t stage;  // 0 Attack, 1 Decay, 2 Slope, 3 Sustain
    EgPhase phase;
};

struct EnvelopeSettings {
    float rates[4];    // attack, decay, slope; the fourth is never set
    float targets[4];  // 1.0, breakpoint, sustain; the fourth is never set
    float releaseRate;
};

struct Voice {
    uint32_t phase1, phase2;  // oscillator phases, one cycle = 2^32
    float amp1, amp2;         // output scale fixed at note start
    EnvelopeState eg1, eg2;   // amplitude envelopes of oscillator 1 and 2
    float bendIn1;            // previous bend input of the per-voice smoother
    float bendSmoothed;       // smoothed bend, pitch units
    uint8_t active;
    uint8_t released;
    uint8_t pedalHeld;      // its note-off came while the sustain pedal was down
    int32_t startOffset;    // frame of the next render call at which the note starts; -1 none
    int32_t releaseOffset;  // frame of the next render call at which the release starts; -1 none
    const int16_t* wave1;
    const int16_t* wave2;
    int32_t pitch1, pitch2;  // pitch indexes fixed at note start, 0..15359
    uint8_t key;
    float filterVelFactor;
    float velAmp;       // 1.3 x velocity / 128
    int32_t dualIndex;  // 0 first or only voice of a note, 1 second of a dual pair
    uint32_t age;       // frames rendered since claimed
};
