// Filter stage: the one resonant low-pass shared by all voices, with EG3,
// cutoff glide, key tracking, modulation, added noise and a 25 Hz DC blocker.
// Audio thread only. Products are formed in double and narrowed to float
// where the sound's definition narrows them.
#include "Tarvik850.h"

#include <algorithm>

#include "TarvikMath.h"

namespace {

constexpr float kFlushLevel = 0.000001f;  // filter and DC-blocker states below this become 0
constexpr float kTwoPi = 6.2831855f;      // single-precision 2 pi

// Linear congruential noise; one draw per frame and channel, left pass first.
inline int32_t nextNoise(uint32_t& seed) {
    seed = seed * 214013u + 2531011u;
    return static_cast<int16_t>(seed >> 16);
}

// Per channel: filterState x1, x2, y1, y2 and dcBlockState x1, y1.
struct Channel {
    float* biquad;
    float* dc;
};

// Two-pole low-pass with coefficients from fc (used as Hz), then the DC blocker.
inline float filterFrame(const Tarvik850& e, Channel ch, float x, float fc) {
    const float w0 = static_cast<float>(static_cast<double>(fc) * kTwoPi / e.sampleRate);
    const float c = static_cast<float>(tmath::cos(w0));
    const float s = static_cast<float>(tmath::sin(w0));
    const float alpha = static_cast<float>(s / (2.0 * e.resonance));
    const float b0 = static_cast<float>((1.0 - c) * 0.5);
    const float a1 = static_cast<float>(-2.0 * c);
    const float a2 = static_cast<float>(1.0 - alpha);
    const float a0 = static_cast<float>(1.0 + alpha);

    float* z = ch.biquad;
    const float t = static_cast<float>((static_cast<double>(x) + 2.0 * z[0] + z[1]) * b0 -
                                       static_cast<double>(a1) * z[2] - static_cast<double>(a2) * z[3]);
    const float y = static_cast<float>(static_cast<double>(t) / a0);
    z[1] = z[0];
    z[0] = x;
    z[3] = z[2];
    z[2] = y;

    float* dc = ch.dc;
    const float h = static_cast<float>((static_cast<double>(y) - dc[0]) * e.dcBlockB0 -
                                       static_cast<double>(e.dcBlockA1) * dc[1]);
    dc[0] = y;
    dc[1] = h;
    return h;
}

// Keeps silence exact: no denormals circulate once a signal has died away.
void flushChannel(Channel ch) {
    for (float* v : {&ch.biquad[2], &ch.biquad[3], &ch.dc[0], &ch.dc[1]})
        if (*v > -kFlushLevel && *v < kFlushLevel) *v = 0.0f;
}

}  // namespace

void Tarvik850::filterStage(int32_t count, float* left, float* right, float filterEnvAmount,
                            float glideIncrement) {
    const int32_t key = std::clamp<int32_t>(currentKey, 0, 143);
    const float kf =
        static_cast<float>(static_cast<double>(keyTrackTable[key]) * filterKeyTrack + (1.0 - filterKeyTrack));
    const float dm = static_cast<float>(mgToCutoff * 0.5);
    // 18000 Hz, and never above 0.45 x the rate: below 36 kHz the fixed cap lies
    // past Nyquist, w0 past pi, and the coefficients turn unstable. The rate
    // cap bites only below 40 kHz.
    const float fcCap = std::min(18000.0f, static_cast<float>(0.45 * sampleRate));
    const double wheelOffset = static_cast<double>(filterModWheel) * modWheel;

    float* cutoffs = scratchCutoff.get();
    float* noise = scratchNoise.get();
    const float* mg = mgBuffer.get();

    const Channel l{filterState[0], dcBlockState[0]};
    for (int32_t j = 0; j < count; ++j) {
        const float e = eg3Step();
        float c = static_cast<float>(static_cast<double>(e) * filterEnvAmount);
        c = static_cast<float>(c + (static_cast<double>(cutoffCurrent) + 0.01f) + wheelOffset);
        const float v = static_cast<float>(c + static_cast<double>(mg[j]) * dm);
        cutoffCurrent += glideIncrement;

        // Clamp before converting so any control value (even NaN) gives a table index.
        const float position = static_cast<float>(v * 4096.0);
        int32_t i = 0;
        if (position >= 4095.0f)
            i = 4095;
        else if (position > 0.0f)
            i = static_cast<int32_t>(position);
        float fc = static_cast<float>(static_cast<double>(cutoffTable[4095 - i]) * kf);
        if (fc > fcCap) fc = fcCap;
        cutoffs[j] = fc;

        const float n = static_cast<float>(static_cast<double>(noiseLevel) * e * lastVelocityAmp);
        noise[j] = n;
        const float x = static_cast<float>(left[j] + static_cast<double>(nextNoise(noiseSeed)) * n);
        left[j] = filterFrame(*this, l, x, fc);
    }
    flushChannel(l);

    // Same cutoff and noise amplitude, the generator's next draws.
    const Channel r{filterState[1], dcBlockState[1]};
    for (int32_t j = 0; j < count; ++j) {
        const float x = static_cast<float>(right[j] + static_cast<double>(nextNoise(noiseSeed)) * noise[j]);
        right[j] = filterFrame(*this, r, x, cutoffs[j]);
    }
    flushChannel(r);
}
