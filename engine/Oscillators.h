// The oscillator block: the settings of both oscillators, the wave buffers
// each mixes from the two ROMs by its footage switches and ROM mix, and the
// pitch table. Units: pitch in 1/128 semitone, phase 2^32 a cycle, samples
// int16 (kSampleFullScale is 1.0), levels linear. Construction allocates the
// buffers (never on the audio thread); setSampleRate and the settings between
// render calls; the voice pass reads it on the audio thread.
#pragma once

#include <cstdint>
#include <memory>

constexpr int kWaveLevels = 10;  // bands, one an octave
constexpr int kWaveLength = 2048;
// A wave band in its buffer: its samples, then its sample 0 again, so the
// sample after any index of the band is one read away, 2047 included.
constexpr int kWaveBand = kWaveLength + 1;
constexpr int kPitchTableSize = 18432;  // 12 octaves of 1536 pitch units

struct Oscillators {
    Oscillators();

    // Builds the phase step of every pitch at this rate.
    void setSampleRate(double rate);
    // Mixes the wave buffers again where a footage mask or mix changed since
    // they were last mixed; while held (a program applying its settings) it
    // waits, and releaseWaves mixes once.
    void rebuildWaves();
    void holdWaves() { wavesHeld = true; }
    void releaseWaves() {
        wavesHeld = false;
        rebuildWaves();
    }

    // Settings, filled by the parameter mapping, for oscillator 1 and 2.
    int32_t semi1 = 0, semi2 = 0;  // semitones
    int32_t fine1 = 0, fine2 = 0;  // pitch units
    int32_t mix1 = 0, mix2 = 0;    // ROM B's weight in 128ths
    float level1 = 0.0f, level2 = 0.0f;
    uint8_t footageMask1 = 0, footageMask2 = 0;  // 2', 4', 8', 16' from bit 0 up

    // State.
    std::unique_ptr<int16_t[]> waveBuf1, waveBuf2;  // kWaveLevels bands of kWaveBand samples each
    int16_t* waveLevel1[kWaveLevels] = {};
    int16_t* waveLevel2[kWaveLevels] = {};
    bool wavesHeld = false;
    int32_t wavesBuilt[4] = {-1, -1, -1, -1};  // footage mask and mix of each buffer as last mixed
    uint32_t phaseIncTable[kPitchTableSize] = {};
};
