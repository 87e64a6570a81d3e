// Wavetable oscillator: note start and per-frame read. Pitch in units of
// 1/128 semitone from MIDI note 0; phase one cycle = 2^32. Audio thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "SynthEngine.h"
#include "WaveRom.h"
#include "WideVectors.h"

constexpr int32_t kMaxNoteStartPitch = kMaxKeyPitch;
constexpr int32_t kBandsPerOctave = 12;  // semitones per wave band

struct OscillatorStart {
    uint32_t phase;
    int32_t pitch;
    const int16_t* wave;
    float amp;
};

// Pitch, band and amplitude are fixed here for the whole note. The second
// voice of a dual pair is detuned the other way.
// A tuning moves the key's own pitch; without one the key is a note of 12-TET.
inline OscillatorStart oscillatorStart(const Voice& voice, int32_t semi, int32_t fine, float level,
                                       int16_t* const bands[kWaveLevels],
                                       const KeyPitches* tuning = nullptr) {
    const int64_t f = (voice.dualIndex & 1) != 0 ? -static_cast<int64_t>(fine) : fine;
    int64_t start = 0;
    if (tuning != nullptr) {
        start = tuning->pitch[voice.key & 127] + static_cast<int64_t>(semi) * 128 + f;
    } else {
        const int64_t note = std::clamp<int64_t>(static_cast<int64_t>(voice.key) + semi, 0, 100);
        start = note * 128 + f;
    }
    const int32_t pitch = static_cast<int32_t>(std::clamp<int64_t>(start, 0, kMaxNoteStartPitch));
    const int32_t band = std::min(pitch / 128 / kBandsPerOctave, kWaveLevels - 1);
    const float amp =
        static_cast<float>(static_cast<double>(level) * (1.0 / kSampleFullScale) * voice.velAmp);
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

// phases[j] = phase + j x inc for j < n, modulo 2^32; up to three entries
// past n may be written too. Returns the phase after the n frames.
inline uint32_t fillPhases(uint32_t phase, uint32_t inc, uint32_t* phases, int32_t n) {
#if defined(__SSE2__)
    __m128i v =
        _mm_setr_epi32(static_cast<int32_t>(phase), static_cast<int32_t>(phase + inc),
                       static_cast<int32_t>(phase + 2u * inc), static_cast<int32_t>(phase + 3u * inc));
    const __m128i step = _mm_set1_epi32(static_cast<int32_t>(4u * inc));
    for (int32_t j = 0; j < n; j += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(phases + j), v);
        v = _mm_add_epi32(v, step);
    }
#else
    for (int32_t j = 0; j < n; ++j) phases[j] = phase + static_cast<uint32_t>(j) * inc;
#endif
    return phase + static_cast<uint32_t>(n) * inc;
}

#if defined(__SSE2__)
// s0 + (s1 - s0) x fraction / 256 (quotient truncated toward 0) of four
// pairs, each a sample in its low half and its successor in its high half.
// The multiply-add forms s0 x (256 - f) + s1 x f = 256 s0 + (s1 - s0) x f
// exactly; with 255 added where s1 < s0 the arithmetic shift truncates the
// quotient toward 0 as the integer division does.
inline __m128i interpolatePairs4(__m128i pairs, __m128i phase) {
    const __m128i fraction = _mm_and_si128(_mm_srli_epi32(phase, 13), _mm_set1_epi32(255));
    const __m128i weights =
        _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(fraction, 16), fraction), _mm_set1_epi32(256));
    const __m128i falls = _mm_srli_epi32(_mm_cmpgt_epi16(_mm_slli_epi32(pairs, 16), pairs), 24);
    return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), falls), 8);
}

// oscillatorSample of four phases. Each sample and its successor come in one
// 32-bit read: the band's copy of sample 0 after index 2047 makes that the
// successor there too.
inline __m128 oscillatorSamples4(const int16_t* wave, __m128i phase, __m128 amp) {
    const __m128i index = _mm_srli_epi32(phase, 21);
    auto pair = [wave](int i) {
        int32_t both;
        std::memcpy(&both, wave + i, sizeof both);  // x86 is little-endian: sample i in the low half
        return both;
    };
    const __m128i pairs =
        _mm_setr_epi32(pair(_mm_extract_epi16(index, 0)), pair(_mm_extract_epi16(index, 2)),
                       pair(_mm_extract_epi16(index, 4)), pair(_mm_extract_epi16(index, 6)));
    return _mm_mul_ps(_mm_cvtepi32_ps(interpolatePairs4(pairs, phase)), amp);
}
#endif

// Pan gains of a voice's two oscillators, as doubles for the mix.
struct VoicePan {
    double left1, left2, right1, right2;
};

// n frames of one voice mixed into left/right: oscillator k's sample at
// phasesK[j] times its gain gainsK[j], then, in double and narrowed once per
// channel, left[j] + (a x left1 + b x left2) (likewise right). Each wave is
// a band of a wave buffer: its sample 0 repeated after its last.
inline void mixVoice(const int16_t* wave1, const uint32_t* phases1, float amp1, const float* gains1,
                     const int16_t* wave2, const uint32_t* phases2, float amp2, const float* gains2,
                     const VoicePan& pan, float* left, float* right, int32_t n) {
    int32_t j = 0;
#if defined(__SSE2__)
    const __m128 scale1 = _mm_set1_ps(amp1), scale2 = _mm_set1_ps(amp2);
    const __m128d l1 = _mm_set1_pd(pan.left1), l2 = _mm_set1_pd(pan.left2);
    const __m128d r1 = _mm_set1_pd(pan.right1), r2 = _mm_set1_pd(pan.right2);
    // Both halves of four frames: out + (a x p1 + b x p2), narrowed.
    auto mix4 = [](__m128 out, __m128d aLo, __m128d aHi, __m128d bLo, __m128d bHi, __m128d p1, __m128d p2) {
        const __m128d lo =
            _mm_add_pd(_mm_cvtps_pd(out), _mm_add_pd(_mm_mul_pd(aLo, p1), _mm_mul_pd(bLo, p2)));
        const __m128d hi = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(out, out)),
                                      _mm_add_pd(_mm_mul_pd(aHi, p1), _mm_mul_pd(bHi, p2)));
        return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
    };
    for (; j + 4 <= n; j += 4) {
        const __m128i ph1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(phases1 + j));
        const __m128i ph2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(phases2 + j));
        const __m128 a = _mm_mul_ps(_mm_loadu_ps(gains1 + j), oscillatorSamples4(wave1, ph1, scale1));
        const __m128 b = _mm_mul_ps(_mm_loadu_ps(gains2 + j), oscillatorSamples4(wave2, ph2, scale2));
        const __m128d aLo = _mm_cvtps_pd(a), aHi = _mm_cvtps_pd(_mm_movehl_ps(a, a));
        const __m128d bLo = _mm_cvtps_pd(b), bHi = _mm_cvtps_pd(_mm_movehl_ps(b, b));
        _mm_storeu_ps(left + j, mix4(_mm_loadu_ps(left + j), aLo, aHi, bLo, bHi, l1, l2));
        _mm_storeu_ps(right + j, mix4(_mm_loadu_ps(right + j), aLo, aHi, bLo, bHi, r1, r2));
    }
#endif
    for (; j < n; ++j) {
        const double a = gains1[j] * oscillatorSample(wave1, phases1[j], amp1);
        const double b = gains2[j] * oscillatorSample(wave2, phases2[j], amp2);
        left[j] = static_cast<float>(left[j] + (a * pan.left1 + b * pan.left2));
        right[j] = static_cast<float>(right[j] + (a * pan.right1 + b * pan.right2));
    }
}

#if defined(TARVIK_AVX2_MIX)
// fillPhases eight entries at a time; up to seven entries past n may be written.
TARVIK_AVX2 inline uint32_t fillPhasesAvx2(uint32_t phase, uint32_t inc, uint32_t* phases, int32_t n) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i v = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(phase)),
                                 _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int32_t>(inc))));
    const __m256i step = _mm256_set1_epi32(static_cast<int32_t>(8u * inc));
    for (int32_t j = 0; j < n; j += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(phases + j), v);
        v = _mm256_add_epi32(v, step);
    }
    return phase + static_cast<uint32_t>(n) * inc;
}

// interpolatePairs4 for eight pairs.
TARVIK_AVX2_INLINE __m256i interpolatePairs8(__m256i pairs, __m256i phase) {
    const __m256i fraction = _mm256_and_si256(_mm256_srli_epi32(phase, 13), _mm256_set1_epi32(255));
    const __m256i weights =
        _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(fraction, 16), fraction), _mm256_set1_epi32(256));
    const __m256i falls = _mm256_srli_epi32(_mm256_cmpgt_epi16(_mm256_slli_epi32(pairs, 16), pairs), 24);
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, weights), falls), 8);
}

// oscillatorSamples4 for eight phases. The sample pairs come in eight scalar
// reads: on processors whose gather is microcoded (as on several AMD cores)
// that is about a third cheaper, and elsewhere no slower.
TARVIK_AVX2_INLINE __m256 oscillatorSamples8(const int16_t* wave, const uint32_t* phases, __m256 amp) {
    const __m256i phase = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(phases));
    auto pair = [wave, phases](int k) {
        int32_t both;
        std::memcpy(&both, wave + (phases[k] >> 21), sizeof both);  // sample i in the low half
        return both;
    };
    const __m256i pairs =
        _mm256_setr_epi32(pair(0), pair(1), pair(2), pair(3), pair(4), pair(5), pair(6), pair(7));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(interpolatePairs8(pairs, phase)), amp);
}

// Four frames of one channel: out + (a x p1 + b x p2) in double, narrowed.
TARVIK_AVX2_INLINE void mixFour(float* out, __m128 a, __m128 b, __m256d p1, __m256d p2) {
    const __m256d sum = _mm256_add_pd(
        _mm256_cvtps_pd(_mm_loadu_ps(out)),
        _mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(a), p1), _mm256_mul_pd(_mm256_cvtps_pd(b), p2)));
    _mm_storeu_ps(out, _mm256_cvtpd_ps(sum));
}

// mixVoice eight frames at a time: the same operations, lane for lane. No
// FMA: every product and sum is rounded as in mixVoice, so the output is bit
// for bit the same. Two passes over up to kMixBlock frames, the gained samples
// of both oscillators and then the mix into the outputs: each pass's chain of
// dependent operations per frame is short enough for the processor to work on
// several groups of frames at once.
constexpr int32_t kMixBlock = 64;

TARVIK_AVX2 inline void mixVoiceAvx2(const int16_t* wave1, const uint32_t* phases1, float amp1,
                                     const float* gains1, const int16_t* wave2, const uint32_t* phases2,
                                     float amp2, const float* gains2, const VoicePan& pan, float* left,
                                     float* right, int32_t n) {
    const __m256d l1 = _mm256_set1_pd(pan.left1), l2 = _mm256_set1_pd(pan.left2);
    const __m256d r1 = _mm256_set1_pd(pan.right1), r2 = _mm256_set1_pd(pan.right2);
    const __m256 scale1 = _mm256_set1_ps(amp1), scale2 = _mm256_set1_ps(amp2);
    int32_t j = 0;
    while (j + 8 <= n) {
        const int32_t m = std::min(kMixBlock, (n - j) & ~7);
        alignas(32) float a[kMixBlock], b[kMixBlock];
        for (int32_t k = 0; k < m; k += 8) {
            const int32_t f = j + k;
            _mm256_storeu_ps(a + k, _mm256_mul_ps(_mm256_loadu_ps(gains1 + f),
                                                  oscillatorSamples8(wave1, phases1 + f, scale1)));
            _mm256_storeu_ps(b + k, _mm256_mul_ps(_mm256_loadu_ps(gains2 + f),
                                                  oscillatorSamples8(wave2, phases2 + f, scale2)));
        }
        for (int32_t k = 0; k < m; k += 4) {
            const __m128 ak = _mm_loadu_ps(a + k), bk = _mm_loadu_ps(b + k);
            mixFour(left + j + k, ak, bk, l1, l2);
            mixFour(right + j + k, ak, bk, r1, r2);
        }
        j += m;
    }
    mixVoice(wave1, phases1 + j, amp1, gains1 + j, wave2, phases2 + j, amp2, gains2 + j, pan, left + j,
             right + j, n - j);
}
#endif
