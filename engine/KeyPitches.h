// The pitch each MIDI key starts its oscillators from.
#pragma once

#include <cstdint>

constexpr int32_t kKeyPitchSilent = -1;
constexpr int32_t kMaxKeyPitch = 15359;  // pitch units, 1/128 semitone above MIDI note 0 of 12-TET at A 440

struct KeyPitches {
    // Pitch units per key, 0..kMaxKeyPitch, or kKeyPitchSilent for a key
    // that plays nothing.
    int32_t pitch[128];
};
