// Lookup tables and wave buffers.
#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Parameters.h"
#include "Saturate.h"
#include "Tarvik850.h"
#include "TarvikMath.h"
#include "WaveRom.h"

namespace {

constexpr int kModSteps = kModTableSize - 1;
constexpr int kPitchSteps = 1536;  // pitch units per octave (1/128 semitone)

// Tables that do not depend on the sample rate: built once per process, on
// first use (thread-safe static initialisation), shared by every engine.
struct SharedTables {
    float sine[kModTableSize];
    float triangle[kModTableSize];
    float keyTrack[kKeyTrackSize];
    float cutoff[kCutoffTableSize];  // radians per second
    double pitchHz[kPitchSteps];     // the lowest octave's steps, Hz: the rate scales them

    SharedTables() {
        for (int i = 0; i < kModTableSize; ++i) {
            sine[i] = static_cast<float>(0.999 * tmath::sin(2.0 * tmath::kPi * i / kModSteps));
            triangle[i] = static_cast<float>(i < kModSteps / 2 ? i / (kModSteps / 2.0)
                                                               : (kModSteps - i) / (kModSteps / 2.0));
        }
        sine[kModTableSize - 1] = sine[0];  // sin(2 pi) is not exactly 0
        for (int k = 0; k < kKeyTrackSize; ++k)
            keyTrack[k] = static_cast<float>(tmath::pow(2.0, (k - 60) / 12.0));
        for (int i = 0; i < kCutoffTableSize; ++i) cutoff[i] = cutoffTableEntry(i);
        const double base = 523.251 * tmath::pow(0.5, 6.0);  // MIDI note 0, Hz
        for (int k = 0; k < kPitchSteps; ++k)
            pitchHz[k] = tmath::pow(2.0, k / static_cast<double>(kPitchSteps)) * base;
    }
};

}  // namespace

float cutoffTableEntry(int i) {
    const double hz = 31000.0 * tmath::exp(-2.0 * 4.3 * i / static_cast<double>(kCutoffTableSize));
    return static_cast<float>(2.0 * tmath::kPi * hz);
}

namespace {

const SharedTables& sharedTables() {
    static const SharedTables tables;
    return tables;
}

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

void Tarvik850::buildPitchTables(double rate) {
    const SharedTables& shared = sharedTables();
    modulation.setSine(shared.sine);
    chorus.setTriangle(shared.triangle);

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

void Tarvik850::buildCutoffTable() {
    rebuildWaves();
    filter.setTables(sharedTables().cutoff, sharedTables().keyTrack);
}

// Mix weights are 0..128 (the mapping keeps them there), so the integer mix
// stays within int16.
void Tarvik850::rebuildWaves() {
    if (wavesHeld) return;
    const int32_t wanted[4] = {footageMask1 & 15, mix1, footageMask2 & 15, mix2};
    if (wanted[0] != wavesBuilt[0] || wanted[1] != wavesBuilt[1])
        mixWaves(waveBuf1.get(), waveLevel1, static_cast<uint8_t>(wanted[0]), mix1);
    if (wanted[2] != wavesBuilt[2] || wanted[3] != wavesBuilt[3])
        mixWaves(waveBuf2.get(), waveLevel2, static_cast<uint8_t>(wanted[2]), mix2);
    std::copy(wanted, wanted + 4, wavesBuilt);
}

void Tarvik850::onePoleCoefficients(float frequency, float& a1, float& b0) const {
    const double twiceRate = 2.0 * sampleRate;
    const float w = static_cast<float>(twiceRate * tmath::atan(tmath::kPi * frequency / sampleRate));
    a1 = static_cast<float>((w - twiceRate) / (w + twiceRate));
    b0 = static_cast<float>(w / (w + twiceRate));
}
