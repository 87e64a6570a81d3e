// The shared tables (Tables.h).
#include "Tables.h"

#include "Parameters.h"
#include "TarvikMath.h"

namespace {

constexpr int kModSteps = kModTableSize - 1;

}  // namespace

SharedTables::SharedTables() {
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

float cutoffTableEntry(int i) {
    const double hz = 31000.0 * tmath::exp(-2.0 * 4.3 * i / static_cast<double>(kCutoffTableSize));
    return static_cast<float>(2.0 * tmath::kPi * hz);
}

const SharedTables& sharedTables() {
    static const SharedTables tables;
    return tables;
}
