// Wavetable oscillator: note start and per-frame read. Pitch in units of
// 1/128 semitone from MIDI note 0; phase one cycle = 2^32. Audio thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// gains[j] *= the sample at phases[j], for n frames: the same integer
// interpolation as oscillatorSample. Four frames at a time with SSE2: the
// product (s1 - s0) x fraction stays below 2^24 in magnitude, so it is exact
// in float, and truncating it / 256 is the integer division.
inline void applyOscillator(const int16_t* wave, const uint32_t* phases, float amp, float* gains, int32_t n) {
    int32_t j = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(amp);
    const __m128 byFraction = _mm_set1_ps(1.0f / 256.0f);
    const __m128i fractionMask = _mm_set1_epi32(255);
    constexpr uint32_t kLast = kWaveLength - 1;
    for (; j + 4 <= n; j += 4) {
        const uint32_t i0 = phases[j] >> 21, i1 = phases[j + 1] >> 21;
        const uint32_t i2 = phases[j + 2] >> 21, i3 = phases[j + 3] >> 21;
        __m128i s0, s1;
        if (i0 < kLast && i1 < kLast && i2 < kLast && i3 < kLast) {
            // Each sample and its successor in one 32-bit read (x86 is little-endian).
            auto pair = [wave](uint32_t i) {
                int32_t both;
                std::memcpy(&both, wave + i, sizeof both);
                return both;
            };
            const __m128i pairs = _mm_set_epi32(pair(i3), pair(i2), pair(i1), pair(i0));
            s0 = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16);
            s1 = _mm_srai_epi32(pairs, 16);
        } else {
            s0 = _mm_set_epi32(wave[i3], wave[i2], wave[i1], wave[i0]);
            s1 = _mm_set_epi32(wave[(i3 + 1) & kLast], wave[(i2 + 1) & kLast], wave[(i1 + 1) & kLast],
                               wave[(i0 + 1) & kLast]);
        }
        const __m128i phase = _mm_loadu_si128(reinterpret_cast<const __m128i*>(phases + j));
        const __m128i fraction = _mm_and_si128(_mm_srli_epi32(phase, 13), fractionMask);
        const __m128 step = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(s1, s0)), _mm_cvtepi32_ps(fraction));
        const __m128i s = _mm_add_epi32(s0, _mm_cvttps_epi32(_mm_mul_ps(step, byFraction)));
        const __m128 sample = _mm_mul_ps(_mm_cvtepi32_ps(s), scale);
        _mm_storeu_ps(gains + j, _mm_mul_ps(_mm_loadu_ps(gains + j), sample));
    }
#endif
    for (; j < n; ++j) gains[j] *= oscillatorSample(wave, phases[j], amp);
}
