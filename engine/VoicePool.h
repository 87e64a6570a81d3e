// The voice pool block: the voice records, the settings every voice's
// envelopes and pans take, and what the latest note leaves for the shared
// blocks (its key and velocity). Units as in Voice.h; pans -1 (left) to 1
// (right), velocity 0..1. Note events and settings between render calls; the
// voice pass (Render.cpp) reads and writes it on the audio thread.
#pragma once

#include <cstdint>

#include "Voice.h"

constexpr int kMaxVoices = 20;

struct VoicePool {
    // Every voice ended, as an ended voice stands, at band 0 of each wave.
    void reset(const int16_t* wave1, const int16_t* wave2);
    // The voice the next note takes among the first `count` (the voices in
    // use): a free one, else the oldest releasing one, else the oldest, ties
    // going to the highest index; set up for a note of `velocity` (0..127)
    // from frame `offset`, as unit 1 or 2 of a dual pair. filterVelSens is
    // Flt-Vel, 0..1.
    Voice* claim(int8_t key, int8_t velocity, int32_t offset, int32_t unit, int32_t count,
                 float filterVelSens);

    Voice voices[kMaxVoices] = {};
    EnvelopeSettings eg1{}, eg2{};  // of oscillator 1's and 2's amplitude envelopes
    float pan1 = 0.0f, pan2 = 0.0f;
    int32_t dualVoice = 0;         // every note takes two voices, mirrored
    int32_t multiTrigger = 0;      // every note restarts EG3, not only the first of a phrase
    uint8_t allReleased = 1;       // no key held at the last slice's start
    float lastVelocity = 0.0f;     // the latest note's velocity / 128
    float lastVelocityAmp = 0.0f;  // 1.3 x lastVelocity
    int32_t currentKey = 60;       // the key of the latest voice the pass met (key tracking)
};
