// The two constant wave ROMs: 16 footage sets x 10 band levels x 2048 samples.
// Sample j of level L of set s is at (s * 10 + L) * 2048 + j. Generated at
// build time from their recipe (tools/waverom).
#pragma once

#include <cstdint>

constexpr int kWaveRomSets = 16;
constexpr int kWaveRomLevels = 10;
constexpr int kWaveRomLength = 2048;
// An int16 sample of this magnitude is full scale (1.0): the waves and the noise.
constexpr double kSampleFullScale = 32768.0;
constexpr int kWaveRomSamples = kWaveRomSets * kWaveRomLevels * kWaveRomLength;

extern const int16_t waveRomA[kWaveRomSamples];
extern const int16_t waveRomB[kWaveRomSamples];
