// The oscillator block's wave buffers and pitch table (Oscillators.h).
#include "Oscillators.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Saturate.h"
#include "Tables.h"
#include "WaveRom.h"

namespace {

// Low 32 bits of the phase step, truncated through 64 bits.
uint32_t phaseStep(double step) { return static_cast<uint32_t>(sat::trunc<int64_t>(step)); }

void mixWaves(int16_t* buffer, int16_t* levels[kWaveLevels], uint8_t mask, int32_t mix) {
    const int32_t weightA = 128 - mix;
    for (int level = 0; level < kWaveLevels; ++level) {
        const int32_t romOffset = (mask * kWaveRomLevels + level) * kWaveRomLength;
        const int16_t* romA = waveRomA + romOffset;
        const int16_t* romB = waveRomB + romOffset;
        int16_t* out = buffer + level * kWaveBand;
#if defined(__SSE2__)
        // Both weights fit 16 bits, so one multiply-add gives a * weightA +
        // b * mix for four sample pairs; the division truncates as in C.
        static_assert(kWaveLength % 8 == 0, "whole vectors of samples");
        const __m128i weights = _mm_set1_epi32(
            static_cast<int32_t>(static_cast<uint32_t>(mix) << 16 | static_cast<uint32_t>(weightA)));
        auto divide = [](__m128i sum) {
            const __m128i bias = _mm_srli_epi32(_mm_srai_epi32(sum, 31), 25);  // 127 below zero
            return _mm_srai_epi32(_mm_add_epi32(sum, bias), 7);
        };
        for (int j = 0; j < kWaveLength; j += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(romA + j));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(romB + j));
            const __m128i low = divide(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights));
            const __m128i high = divide(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packs_epi32(low, high));
        }
#else
        for (int j = 0; j < kWaveLength; ++j) {
            const int32_t a = romA[j];
            const int32_t b = romB[j];
            out[j] = static_cast<int16_t>((a * weightA + b * mix) / 128);
        }
#endif
        out[kWaveLength] = out[0];
        levels[level] = out;
    }
}

}  // namespace

Oscillators::Oscillators()
    : waveBuf1(new int16_t[kWaveLevels * kWaveBand]()), waveBuf2(new int16_t[kWaveLevels * kWaveBand]()) {}

void Oscillators::setSampleRate(double rate) {
    const SharedTables& shared = sharedTables();
    const double perHz = 4294967296.0 / rate;
    for (int k = 0; k < kPitchSteps; ++k) {
        const double hz = shared.pitchHz[k];
        phaseIncTable[k] = phaseStep(hz * perHz);
        double octave = 1.0;
        for (int o = 1; o < 12; ++o) {
            octave *= 2.0;
            phaseIncTable[kPitchSteps * o + k] = phaseStep(hz * octave * perHz);
        }
    }
}

// Mix weights are 0..128 (the mapping keeps them there), so the integer mix
// stays within int16.
void Oscillators::rebuildWaves() {
    if (wavesHeld) return;
    const int32_t wanted[4] = {footageMask1 & 15, mix1, footageMask2 & 15, mix2};
    if (wanted[0] != wavesBuilt[0] || wanted[1] != wavesBuilt[1])
        mixWaves(waveBuf1.get(), waveLevel1, static_cast<uint8_t>(wanted[0]), mix1);
    if (wanted[2] != wavesBuilt[2] || wanted[3] != wavesBuilt[3])
        mixWaves(waveBuf2.get(), waveLevel2, static_cast<uint8_t>(wanted[2]), mix2);
    std::copy(wanted, wanted + 4, wavesBuilt);
}
