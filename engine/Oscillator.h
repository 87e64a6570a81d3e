// Wavetable oscillator: note start and per-frame read. Pitch in units of
// 1/128 semitone from MIDI note 0; phase one cycle = 2^32. Audio thread only.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Tarvik850.h"

constexpr int32_t kMaxNoteStartPitch = 15359;
constexpr int32_t kBandsPerOctave = 12;  // semitones per wave band

struct OscillatorStart {
    uint32_t phase;
    int32_t pitch;
    const int16_t* wave;
    float amp;
};

// Pitch, band and amplitude are fixed here for the whole note. The second
// voice of a dual pair is detuned the other way.
inline OscillatorStart oscillatorStart(const Voice& voice, int32_t semi, int32_t fine, float level,
                                       int16_t* const bands[kWaveLevels]) {
    const int64_t f = (voice.dualIndex & 1) != 0 ? -static_cast<int64_t>(fine) : fine;
    const int64_t note = std::clamp<int64_t>(static_cast<int64_t>(voice.key) + semi, 0, 100);
    const int32_t pitch = static_cast<int32_t>(std::clamp<int64_t>(note * 128 + f, 0, kMaxNoteStartPitch));
    const int32_t band = std::min(pitch / 128 / kBandsPerOctave, kWaveLevels - 1);
    const float amp = static_cast<float>(static_cast<double>(level) * (1.0 / 32768.0) * voice.velAmp);
    return {0u, pitch, bands[band], amp};
}

// Phase increment for a pitch plus a per-frame offset, kept inside the table
// (a low note bent down, or a very wide bend, would otherwise read outside it).
inline uint32_t phaseIncrement(const uint32_t* table, int32_t pitch, int32_t offset) {
    const int64_t index = std::clamp<int64_t>(static_cast<int64_t>(pitch) + offset, 0, kPitchTableSize - 1);
    return table[index];
}

// Sample at the phase (before it advances), interpolated in integers over 8
// fraction bits; sample 2047 runs toward sample 0 of the same band.
inline float oscillatorSample(const int16_t* wave, uint32_t phase, float amp) {
    const uint32_t i = phase >> 21;
    const int32_t frac = static_cast<int32_t>((phase >> 13) & 255u);
    const int32_t s0 = wave[i];
    const int32_t s1 = wave[(i + 1) & (kWaveLength - 1)];
    const int32_t s = s0 + ((s1 - s0) * frac) / 256;
    return static_cast<float>(s) * amp;
}
