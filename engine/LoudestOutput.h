// The largest output the engine can produce, worked out from its formulas
// (docs/robustness.md, "The loudest output"), and a meter that holds a run to
// it. Every factor is a peak gain: the largest output magnitude for an input
// of magnitude 1, whatever its shape.
#pragma once

#include <cmath>
#include <cstdint>

#include "SynthEngine.h"

namespace loudest {

// The bound holds from these sample rates up (the tone filter's gain and the
// envelopes' largest step depend on the rate) and with "Ch-Fbk" at most this
// (the factory bank uses up to 0.55; towards 0.8 the feedback loop's gain
// bound grows without limit).
constexpr double kLowestRate = 8000.0;
constexpr double kLargestFeedback = 0.6;

// One voice on one channel: two oscillators of 32768 x level / 32768 (level
// at most 1) x velocity (1.3 x 127 / 128) x envelope (its level at most 2,
// plus one step of at most 500 / rate) x pan (at most sqrt 2) x 4 x Volume
// (at most 1).
constexpr double kVelocity = 1.3 * 127.0 / 128.0;
constexpr double kEnvelope = 2.0 + 500.0 / kLowestRate;
constexpr double kVoicePeak = 2.0 * kVelocity * kEnvelope * 1.4142135623730951 * 4.0;
// Noise: at most 0.5 x 32768 / 32768 x EG3 x velocity, added to each channel.
constexpr double kNoisePeak = 0.5 * kEnvelope * kVelocity;
constexpr double kFilterInputPeak = kMaxVoices * kVoicePeak + kNoisePeak;
// The low-pass at its highest resonance (Q 64): the sum of the magnitudes of
// its impulse response, at most 82.46 over every cutoff up to 0.45 x the rate
// (above the response's peak of 64: the input need not be a sine). The
// filter stage holds its state to this gain (FilterStage.cpp), so a moving
// cutoff cannot pass it either.
constexpr double kFilterPeakGain = 82.5;
// The 25 Hz DC blocker: 2 b0, below 2.
constexpr double kDcBlockerPeakGain = 2.0;
// Chorus: dry at most 1, wet at most sqrt 0.5 (their squares add to 1); the
// wet path reads the line through cubic interpolation (at most 1.25) and the
// tone filter (1 from kLowestRate up) and feeds back, so it gives at most
// 1.25 / (1 - 1.25 x feedback). The sum dry + wet x that is largest at the
// widest mix.
constexpr double kWetPeakGain = 1.25 / (1.0 - 1.25 * kLargestFeedback);
constexpr double kChorusPeakGain = 0.7071067811865476 * (1.0 + kWetPeakGain);

constexpr double kLoudestOutput = kFilterInputPeak * kFilterPeakGain * kDcBlockerPeakGain * kChorusPeakGain;

// Whether the engine's settings lie where kLoudestOutput holds.
inline bool boundApplies(const SynthEngine& engine) {
    return engine.sampleRate() >= kLowestRate && engine.chorusStage().chorusFeedback <= kLargestFeedback;
}

// The largest sample magnitude of a run, held against kLoudestOutput (or a
// lower bound a test gives). Once the engine has rendered outside the bound's
// settings its echoes may carry that into later blocks, so the check stays off
// for the rest of the run.
class PeakMeter {
public:
    explicit PeakMeter(double bound = kLoudestOutput) : limit(bound) {}

    // One rendered block of one channel, with the settings it was rendered with.
    void add(const float* samples, int32_t frames, const SynthEngine& engine) {
        checked = checked && boundApplies(engine);
        for (int32_t i = 0; i < frames; ++i) largestSeen = std::fmax(largestSeen, std::fabs(samples[i]));
    }
    double largest() const { return largestSeen; }
    double bound() const { return limit; }
    bool beyondBound() const { return checked && largestSeen > limit; }

private:
    double limit;
    double largestSeen = 0.0;
    bool checked = true;
};

}  // namespace loudest
