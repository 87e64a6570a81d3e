// The output guard, the last block of the chain: it keeps every sample the
// engine hands out within +-kGuardCeiling, whatever the settings (a runaway
// resonance, feedback or a flood of controllers), and lets no NaN or
// infinity through. Samples in full scale units (1.0 = 0 dBFS). Audio
// thread only; it keeps no state.
#pragma once

#include <cstdint>

namespace guard {

// Up to the knee the guard is the identity, bit for bit: +13.1 dBFS, above
// every factory program's loudest chord (+4.7 dBFS at most in the golden
// renders). Above it a smooth curve, of slope 1 at the knee, bends towards
// the ceiling (+18.1 dBFS) and never reaches it.
constexpr float kGuardKnee = 4.5f;
constexpr float kGuardCeiling = 8.0f;

// One sample through the guard; NaN gives 0, an infinity the ceiling.
float guardSample(float x);

// count samples in place.
void guardSamples(float* samples, int32_t count);
// Both channels of count frames in place; they may be one array.
void guardChannels(float* left, float* right, int32_t count);

}  // namespace guard
