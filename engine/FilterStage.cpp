// Filter stage: the one resonant low-pass shared by all voices, with EG3,
// cutoff glide, key tracking, modulation, added noise and a 25 Hz DC blocker.
// Audio thread only. Products are formed in double and narrowed to float
// where the sound's definition narrows them.
#include "Tarvik850.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Envelope.h"
#include "TarvikMath.h"

namespace {

constexpr float kFlushLevel = 0.000001f;  // filter and DC-blocker states below this become 0
constexpr float kTwoPi = 6.2831855f;      // single-precision 2 pi

constexpr uint32_t kNoiseMultiplier = 214013u;
constexpr uint32_t kNoiseIncrement = 2531011u;

// Linear congruential noise; one draw per frame and channel, left pass first.
inline int32_t nextNoise(uint32_t& seed) {
    seed = seed * kNoiseMultiplier + kNoiseIncrement;
    return static_cast<int16_t>(seed >> 16);
}

// The seed after `draws` further draws (modulo 2^32, by repeated squaring of
// the step), so the right channel can draw its noise in the same frame loop
// as the left and still get the values the left pass leaves it.
uint32_t noiseSeedAfter(uint32_t seed, uint32_t draws) {
    uint32_t mul = kNoiseMultiplier, add = kNoiseIncrement;  // one draw: seed * mul + add
    uint32_t totalMul = 1u, totalAdd = 0u;
    for (; draws != 0; draws >>= 1) {
        if ((draws & 1u) != 0) {
            totalMul *= mul;
            totalAdd = totalAdd * mul + add;
        }
        add = add * mul + add;  // the step applied twice
        mul *= mul;
    }
    return seed * totalMul + totalAdd;
}

// Biquad coefficients of one cutoff; both channels use them.
struct Coefficients {
    float b0, a1, a2, a0;
};

Coefficients lowPass(float fc, float sampleRate, float resonance) {
    const float w0 = static_cast<float>(static_cast<double>(fc) * kTwoPi / sampleRate);
    const float c = static_cast<float>(tmath::cos(w0));
    const float s = static_cast<float>(tmath::sin(w0));
    const float alpha = static_cast<float>(s / (2.0 * resonance));
    return {static_cast<float>((1.0 - c) * 0.5), static_cast<float>(-2.0 * c), static_cast<float>(1.0 - alpha),
            static_cast<float>(1.0 + alpha)};
}

// One channel's biquad memory (last two inputs and outputs) and DC blocker
// memory (last input and output), in locals while the stage runs.
struct Channel {
    float x1, x2, y1, y2;
    float dcX1, dcY1;

    Channel(const float* biquad, const float* dc)
        : x1(biquad[0]), x2(biquad[1]), y1(biquad[2]), y2(biquad[3]), dcX1(dc[0]), dcY1(dc[1]) {}

    // Keeps silence exact: no denormals circulate once a signal has died away.
    void store(float* biquad, float* dc) const {
        auto flush = [](float v) { return v > -kFlushLevel && v < kFlushLevel ? 0.0f : v; };
        biquad[0] = x1;
        biquad[1] = x2;
        biquad[2] = flush(y1);
        biquad[3] = flush(y2);
        dc[0] = flush(dcX1);
        dc[1] = flush(dcY1);
    }

    // Two-pole low-pass, then the DC blocker. The quotient of two floats
    // formed in double and narrowed is the float quotient, so the division is
    // done in float.
    float frame(float x, const Coefficients& k, double dcB0, double dcA1) {
        const float t = static_cast<float>((static_cast<double>(x) + 2.0 * x1 + x2) * k.b0 -
                                           static_cast<double>(k.a1) * y1 - static_cast<double>(k.a2) * y2);
        const float y = t / k.a0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        const float h = static_cast<float>((static_cast<double>(y) - dcX1) * dcB0 - dcA1 * dcY1);
        dcX1 = y;
        dcY1 = h;
        return h;
    }
};

// Both channels' filters, stepped together.
#if defined(__SSE2__)
// Left in the low lane, right in the high one: each lane does exactly the
// scalar arithmetic of Channel::frame (the same IEEE double and float
// operations in the same order), two at a time.
class StereoFilter {
public:
    StereoFilter(const Channel& l, const Channel& r)
        : x1(_mm_set_pd(r.x1, l.x1)), x2(_mm_set_pd(r.x2, l.x2)), y1(_mm_set_pd(r.y1, l.y1)),
          y2(_mm_set_pd(r.y2, l.y2)), dcX1(_mm_set_pd(r.dcX1, l.dcX1)), dcY1(_mm_set_pd(r.dcY1, l.dcY1)) {}

    void setCoefficients(const Coefficients& k, double dcB0, double dcA1) {
        b0 = _mm_set1_pd(k.b0);
        a1 = _mm_set1_pd(k.a1);
        a2 = _mm_set1_pd(k.a2);
        a0 = _mm_set1_ps(k.a0);
        dcB = _mm_set1_pd(dcB0);
        dcA = _mm_set1_pd(dcA1);
    }

    void frame(float xl, float xr, float& outLeft, float& outRight) {
        // From float lanes: built with _mm_set_pd, GCC 12 at -O3 has been seen
        // to drop the narrowing of xl and xr to float.
        const __m128d x = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_set_ss(xl), _mm_set_ss(xr)));
        const __m128d sum = _mm_add_pd(_mm_add_pd(x, _mm_mul_pd(_mm_set1_pd(2.0), x1)), x2);
        const __m128d t = _mm_sub_pd(_mm_sub_pd(_mm_mul_pd(sum, b0), _mm_mul_pd(a1, y1)), _mm_mul_pd(a2, y2));
        const __m128d y = _mm_cvtps_pd(_mm_div_ps(_mm_cvtpd_ps(t), a0));
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        const __m128 h = _mm_cvtpd_ps(_mm_sub_pd(_mm_mul_pd(_mm_sub_pd(y, dcX1), dcB), _mm_mul_pd(dcA, dcY1)));
        dcX1 = y;
        dcY1 = _mm_cvtps_pd(h);
        outLeft = _mm_cvtss_f32(h);
        outRight = _mm_cvtss_f32(_mm_shuffle_ps(h, h, 1));
    }

    void store(Channel& l, Channel& r) const {
        auto lanes = [](__m128d v, float& low, float& high) {
            low = static_cast<float>(_mm_cvtsd_f64(v));
            high = static_cast<float>(_mm_cvtsd_f64(_mm_unpackhi_pd(v, v)));
        };
        lanes(x1, l.x1, r.x1);
        lanes(x2, l.x2, r.x2);
        lanes(y1, l.y1, r.y1);
        lanes(y2, l.y2, r.y2);
        lanes(dcX1, l.dcX1, r.dcX1);
        lanes(dcY1, l.dcY1, r.dcY1);
    }

private:
    __m128d x1, x2, y1, y2, dcX1, dcY1;  // float values, held exactly
    __m128d b0{}, a1{}, a2{}, dcB{}, dcA{};
    __m128 a0{};
};
#else
class StereoFilter {
public:
    StereoFilter(const Channel& l, const Channel& r) : left(l), right(r) {}
    void setCoefficients(const Coefficients& k, double dcB0, double dcA1) {
        coefficients = k;
        dcB = dcB0;
        dcA = dcA1;
    }
    void frame(float xl, float xr, float& outLeft, float& outRight) {
        outLeft = left.frame(xl, coefficients, dcB, dcA);
        outRight = right.frame(xr, coefficients, dcB, dcA);
    }
    void store(Channel& l, Channel& r) const {
        l = left;
        r = right;
    }

private:
    Channel left, right;
    Coefficients coefficients{};
    double dcB = 0.0, dcA = 0.0;
};
#endif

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
    const float* mg = mgBuffer.get();

    // Both channels in one loop: the same cutoff and noise amplitude, the
    // coefficients computed once per distinct cutoff, and the right channel
    // drawing the noise values that follow the left channel's `count` draws.
    // Engine fields are read into locals: the output arrays could alias them.
    uint32_t leftSeed = noiseSeed;
    uint32_t rightSeed = noiseSeedAfter(noiseSeed, static_cast<uint32_t>(count));
    Channel l(filterState[0], dcBlockState[0]);
    Channel r(filterState[1], dcBlockState[1]);
    StereoFilter filters(l, r);
    EnvelopeState eg = {eg3Level, eg3Rate, eg3Target, eg3Stage, eg3Phase};
    const EnvelopeSettings settings = eg3;
    const double dcB0 = dcBlockB0, dcA1 = dcBlockA1;
    const double envAmount = filterEnvAmount, noiseScale = noiseLevel, velocityAmp = lastVelocityAmp;
    const float rate = sampleRate, q = resonance;
    float cutoff = cutoffCurrent;
    float coefficientsFc = 0.0f;
    bool haveCoefficients = false;
    for (int32_t j = 0; j < count; ++j) {
        const float e = filterEnvelopeStep(eg, settings);
        float c = static_cast<float>(e * envAmount);
        c = static_cast<float>(c + (static_cast<double>(cutoff) + 0.01f) + wheelOffset);
        const float v = static_cast<float>(c + static_cast<double>(mg[j]) * dm);
        cutoff += glideIncrement;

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
        if (!haveCoefficients || fc != coefficientsFc) {  // a NaN cutoff recomputes every frame
            filters.setCoefficients(lowPass(fc, rate, q), dcB0, dcA1);
            coefficientsFc = fc;
            haveCoefficients = true;
        }

        const float n = static_cast<float>(noiseScale * e * velocityAmp);
        const float xl = static_cast<float>(left[j] + static_cast<double>(nextNoise(leftSeed)) * n);
        const float xr = static_cast<float>(right[j] + static_cast<double>(nextNoise(rightSeed)) * n);
        filters.frame(xl, xr, left[j], right[j]);
    }
    noiseSeed = rightSeed;
    cutoffCurrent = cutoff;
    eg3Level = eg.level;
    eg3Rate = eg.rate;
    eg3Target = eg.target;
    eg3Stage = eg.stage;
    eg3Phase = eg.phase;
    filters.store(l, r);
    l.store(filterState[0], dcBlockState[0]);
    r.store(filterState[1], dcBlockState[1]);
}
