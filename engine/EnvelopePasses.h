// The side-by-side envelope passes: the EG1/EG2 gains of many voices' envelopes
// over one run of frames, several envelopes in the lanes of one vector. Each
// gives bit for bit what the stage machine of Envelope.h gives one envelope at
// a time. Audio thread only.
#pragma once

#include <cstdint>

#include "Envelope.h"
#include "RunSizes.h"
#include "WideVectors.h"

// Frames the side-by-side envelope passes take at a time: a run.
constexpr int32_t kSideBySideFrames = kSliceRun;

// releaseGains for `count` envelopes at once (n <= kSideBySideFrames),
// gains[k] receiving those of egs[k]. Each envelope's level is a serial chain;
// four side by side in SSE2 lanes take the same single precision steps as the
// scalar loop, so the gains are bit for bit the same.
void releaseGainsSideBySide(EnvelopeState* const* egs, const float* releaseRates, float* const* gains,
                            int32_t count, int32_t n);

// Gains of n frames (n <= kSideBySideFrames) of EG1/EG2 for `count`
// envelopes outside release, as amplitudeEnvelopeGains forms them, gains[k]
// receiving those of egs[k]. Each lane takes level + (+-rate), the same IEEE
// result as the scalar += or -=, and checks its target as -level >= -target
// when falling (negation is exact). Sustain is a stage with rate 0 that never
// crosses, which leaves the level as the scalar code does. A crossing is rare:
// four frames that hold one are taken again a frame at a time, with the
// scalar stage machine between frames.
void stageGainsSideBySide(EnvelopeState* const* egs, const EnvelopeSettings* const* settings,
                          float* const* gains, int32_t count, int32_t n);

#if defined(TARVIK_AVX2_MIX)
// releaseGainsSideBySide eight lanes at a time: the same operations lane for
// lane, so the same gains.
TARVIK_AVX2 void releaseGainsSideBySideAvx2(EnvelopeState* const* egs, const float* releaseRates,
                                            float* const* gains, int32_t count, int32_t n);

// stageGainsSideBySide eight lanes at a time: the same operations lane for
// lane, so the same gains.
TARVIK_AVX2 void stageGainsSideBySideAvx2(EnvelopeState* const* egs, const EnvelopeSettings* const* settings,
                                          float* const* gains, int32_t count, int32_t n);
#endif
