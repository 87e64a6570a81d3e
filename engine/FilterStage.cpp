// The filter stage block (FilterStage.h). Products are formed in double and
// narrowed to float where the sound's definition narrows them.
//
// Each run of at most kSliceRun frames goes in three passes over stack scratch:
// the serial controls (EG3, glide), then everything that does not depend on
// the filter's past (cutoff row, noisy input) four frames at a time, then the
// recursive filters. Every frame still takes the same float and double
// operations in the same order as one frame done start to finish.
#include "FilterStage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "RunSizes.h"
#include "SynthEngine.h"
#include "Tables.h"
#include "WideVectors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ChorusTaps.h"
#include "Envelope.h"
#include "LoudestOutput.h"
#include "TarvikMath.h"

namespace {

constexpr int32_t kChunk = kSliceRun;  // frames of stack scratch per pass (3 KB)
// Filter and DC-blocker states below this become 0 at a slice's end, and so
// does EG3's level: denormals cost time, and a stage at rest must reach exact
// silence. The float states compare with the float nearest it, EG3 with the
// double itself.
constexpr double kRestLevel = 0.000001;
constexpr float kFlushLevel = static_cast<float>(kRestLevel);
constexpr int32_t kTopCutoffRow = kCutoffTableSize - 1;
constexpr float kTwoPi = 6.2831855f;  // single-precision 2 pi

constexpr uint32_t kNoiseMultiplier = 214013u;
constexpr uint32_t kNoiseIncrement = 2531011u;

// Linear congruential noise; one draw per frame and channel, left channel's
// draws for the whole slice first.
inline int32_t nextNoise(uint32_t& seed) {
    seed = seed * kNoiseMultiplier + kNoiseIncrement;
    return static_cast<int16_t>(seed >> 16);
}

// The seed after `draws` further draws (modulo 2^32, by repeated squaring of
// the step), so the right channel can draw its noise in the same frame loop
// as the left and still get the values the left channel's draws leave it.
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
    return {static_cast<float>((1.0 - c) * 0.5), static_cast<float>(-2.0 * c),
            static_cast<float>(1.0 - alpha), static_cast<float>(1.0 + alpha)};
}

// What the cutoff control and the noise of every frame of a call share.
struct Control {
    double envAmount;    // filterEnvAmount
    double wheelOffset;  // Flt-Mod times the mod wheel
    double mgDepth;      // half the MG-to-cutoff depth, narrowed to float
    double noiseScale;   // noiseLevel
    double velocityAmp;  // lastVelocityAmp
};

// Row of the cutoff table for one frame. Clamped before converting, so any
// control value (even NaN) gives a row.
// base: the glide position plus the offset, formed in double.
inline int32_t cutoffRow(float e, double base, float mg, const Control& k) {
    float c = static_cast<float>(e * k.envAmount);
    c = static_cast<float>(c + base + k.wheelOffset);
    const float v = static_cast<float>(c + static_cast<double>(mg) * k.mgDepth);
    const float position = static_cast<float>(v * static_cast<double>(kCutoffTableSize));
    int32_t i = 0;
    if (position >= static_cast<float>(kTopCutoffRow))
        i = kTopCutoffRow;
    else if (position > 0.0f)
        i = static_cast<int32_t>(position);
    return kTopCutoffRow - i;
}

// Scratch of one run of at most kChunk frames.
struct Chunk {
    alignas(16) float levels[kChunk];  // EG3 after each frame's step
    alignas(16) double bases[kChunk];  // glide position before each frame's increment, plus 0.01
    alignas(16) int32_t rows[kChunk];  // cutoff table row of each frame
    alignas(16) float io[2 * kChunk];  // left and right of each frame: filter input, then output
};

// Row and noisy input of frame j, one frame at a time.
inline void prepareFrame(Chunk& c, int32_t j, const float* left, const float* right, const float* mg,
                         uint32_t& leftSeed, uint32_t& rightSeed, const Control& k) {
    const float e = c.levels[j];
    c.rows[j] = cutoffRow(e, c.bases[j], mg[j], k);
    const float n = static_cast<float>(k.noiseScale * e * k.velocityAmp);
    c.io[2 * j] = static_cast<float>(left[j] + static_cast<double>(nextNoise(leftSeed)) * n);
    c.io[2 * j + 1] = static_cast<float>(right[j] + static_cast<double>(nextNoise(rightSeed)) * n);
}

#if defined(__SSE2__)
// Four frames side by side: a frame's lane takes exactly the double products
// and float narrowings of prepareFrame. Doubles are only ever made from float
// lanes (_mm_cvtps_pd) and narrowed by _mm_cvtpd_ps, so no narrowing can be
// folded away.
inline __m128d widenHigh(__m128 v) { return _mm_cvtps_pd(_mm_movehl_ps(v, v)); }
inline __m128d narrowed(__m128d v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }

// The low 32 bits of each lane's product with m (the same in every lane).
inline __m128i multiplyLanes(__m128i a, __m128i m) {
    const __m128i even = _mm_mul_epu32(a, m);                     // lanes 0 and 2, as 64 bits
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), m);  // lanes 1 and 3
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

struct ControlLanes {
    __m128d envAmount, wheelOffset, mgDepth, noiseScale, velocityAmp, scale;
    __m128i fourDrawsMul, fourDrawsAdd;  // four draws of one channel: seed * mul + add

    explicit ControlLanes(const Control& k)
        : envAmount(_mm_set1_pd(k.envAmount)),
          wheelOffset(_mm_set1_pd(k.wheelOffset)),
          mgDepth(_mm_set1_pd(k.mgDepth)),
          noiseScale(_mm_set1_pd(k.noiseScale)),
          velocityAmp(_mm_set1_pd(k.velocityAmp)),
          scale(_mm_set1_pd(static_cast<double>(kCutoffTableSize))),
          fourDrawsMul(_mm_set1_epi32(static_cast<int32_t>(noiseSeedAfter(1u, 4u) - noiseSeedAfter(0u, 4u)))),
          fourDrawsAdd(_mm_set1_epi32(static_cast<int32_t>(noiseSeedAfter(0u, 4u)))) {}
};

// Table positions of two frames, in the low two float lanes.
inline __m128 positionPair(__m128d e, __m128d base, __m128d mg, const ControlLanes& k) {
    __m128d c = narrowed(_mm_mul_pd(e, k.envAmount));
    c = narrowed(_mm_add_pd(_mm_add_pd(c, base), k.wheelOffset));
    const __m128d v = narrowed(_mm_add_pd(c, _mm_mul_pd(mg, k.mgDepth)));
    return _mm_cvtpd_ps(_mm_mul_pd(v, k.scale));
}

// cutoffRow's clamp: a NaN position fails both comparisons and gives row kTopCutoffRow.
inline __m128i rowsOf(__m128 position) {
    const __m128 top = _mm_cmpge_ps(position, _mm_set1_ps(static_cast<float>(kTopCutoffRow)));
    const __m128 inside = _mm_andnot_ps(top, _mm_cmpgt_ps(position, _mm_setzero_ps()));
    const __m128i i = _mm_or_si128(_mm_and_si128(_mm_castps_si128(inside), _mm_cvttps_epi32(position)),
                                   _mm_and_si128(_mm_castps_si128(top), _mm_set1_epi32(kTopCutoffRow)));
    return _mm_sub_epi32(_mm_set1_epi32(kTopCutoffRow), i);
}

// One channel's noisy inputs of four frames: the seeds are those after each
// frame's draw, amp the noise amplitude of frames 0 and 1, then 2 and 3.
inline __m128 noisyInputs(__m128 in, __m128i seeds, __m128d ampLow, __m128d ampHigh) {
    const __m128i draws = _mm_srai_epi32(seeds, 16);  // the top 16 bits as a signed value
    const __m128d low = _mm_add_pd(_mm_cvtps_pd(in), _mm_mul_pd(_mm_cvtepi32_pd(draws), ampLow));
    const __m128d high =
        _mm_add_pd(widenHigh(in),
                   _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(draws, _MM_SHUFFLE(3, 2, 3, 2))), ampHigh));
    return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

// A channel's seeds after the draws of its next four frames.
inline __m128i nextFourSeeds(uint32_t seed) {
    alignas(16) uint32_t seeds[4];
    for (uint32_t& s : seeds) {
        nextNoise(seed);
        s = seed;
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(seeds));
}
#endif

// Rows and noisy inputs of a run of n frames.
void prepareFrames(Chunk& c, int32_t n, const float* left, const float* right, const float* mg,
                   uint32_t& leftSeed, uint32_t& rightSeed, const Control& control) {
    int32_t j = 0;
#if defined(__SSE2__)
    if (n >= 4) {
        const ControlLanes k(control);
        __m128i leftSeeds = nextFourSeeds(leftSeed), rightSeeds = nextFourSeeds(rightSeed);
        for (; j + 4 <= n; j += 4) {
            const __m128 e = _mm_load_ps(c.levels + j), m = _mm_loadu_ps(mg + j);
            const __m128d eLow = _mm_cvtps_pd(e), eHigh = widenHigh(e);
            const __m128 position =
                _mm_movelh_ps(positionPair(eLow, _mm_load_pd(c.bases + j), _mm_cvtps_pd(m), k),
                              positionPair(eHigh, _mm_load_pd(c.bases + j + 2), widenHigh(m), k));
            _mm_store_si128(reinterpret_cast<__m128i*>(c.rows + j), rowsOf(position));

            const __m128d ampLow = narrowed(_mm_mul_pd(_mm_mul_pd(k.noiseScale, eLow), k.velocityAmp));
            const __m128d ampHigh = narrowed(_mm_mul_pd(_mm_mul_pd(k.noiseScale, eHigh), k.velocityAmp));
            const __m128 l = noisyInputs(_mm_loadu_ps(left + j), leftSeeds, ampLow, ampHigh);
            const __m128 r = noisyInputs(_mm_loadu_ps(right + j), rightSeeds, ampLow, ampHigh);
            _mm_store_ps(c.io + 2 * j, _mm_unpacklo_ps(l, r));
            _mm_store_ps(c.io + 2 * j + 4, _mm_unpackhi_ps(l, r));
            leftSeeds = _mm_add_epi32(multiplyLanes(leftSeeds, k.fourDrawsMul), k.fourDrawsAdd);
            rightSeeds = _mm_add_epi32(multiplyLanes(rightSeeds, k.fourDrawsMul), k.fourDrawsAdd);
        }
        leftSeed = noiseSeedAfter(leftSeed, static_cast<uint32_t>(j));
        rightSeed = noiseSeedAfter(rightSeed, static_cast<uint32_t>(j));
    }
#endif
    for (; j < n; ++j) prepareFrame(c, j, left, right, mg, leftSeed, rightSeed, control);
}

// The end of the run of frames from j on that share rows[j].
inline int32_t runEnd(const int32_t* rows, int32_t j, int32_t n) {
    const int32_t row = rows[j];
    int32_t end = j + 1;
#if defined(__SSE2__)
    const __m128i same = _mm_set1_epi32(row);
    for (; end + 4 <= n; end += 4) {
        const __m128i equal =
            _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + end)), same);
        const int mask = _mm_movemask_ps(_mm_castsi128_ps(equal));
        if (mask != 0xf) return end + __builtin_ctz(static_cast<unsigned>(~mask));
    }
#endif
    while (end < n && rows[end] == row) ++end;
    return end;
}

// A fixed low-pass never gives more than its peak gain times the largest
// input it has had. Coefficients that jump while it rings at a high
// resonance (a key-tracked cutoff moving with each new note, a cutoff row
// skipping) make the recursion read its last outputs as a larger
// oscillation than they were, and repeated jumps pump it far above that.
// An output beyond the gain of the highest resonance times the largest input
// since the filter last rested is such a fault: the output and the one
// before it are scaled back to it together, so the ringing keeps its shape.
// A filter within its bound is not touched.
constexpr double kPeakGain = loudest::kFilterPeakGain;

// One channel's biquad memory (last two inputs and outputs, and the largest
// input since it last rested) and DC blocker memory (last input and output),
// in locals while the stage runs.
struct Channel {
    float x1, x2, y1, y2, peak;
    float dcX1, dcY1;

    Channel(const float* biquad, const float* dc)
        : x1(biquad[0]),
          x2(biquad[1]),
          y1(biquad[2]),
          y2(biquad[3]),
          peak(biquad[4]),
          dcX1(dc[0]),
          dcY1(dc[1]) {}

    // Flushed at the end of a slice only, which keeps silence exact: no
    // denormals circulate once a signal has died away. A filter whose memory
    // is all zero rests: what it gives from here on comes from new input.
    void store(float* biquad, float* dc, bool flushed) const {
        auto flush = [flushed](float v) { return flushed && v > -kFlushLevel && v < kFlushLevel ? 0.0f : v; };
        biquad[0] = x1;
        biquad[1] = x2;
        biquad[2] = flush(y1);
        biquad[3] = flush(y2);
        const bool rests = flushed && x1 == 0.0f && x2 == 0.0f && biquad[2] == 0.0f && biquad[3] == 0.0f;
        biquad[4] = rests ? 0.0f : peak;
        dc[0] = flush(dcX1);
        dc[1] = flush(dcY1);
    }

    // Two-pole low-pass, then the DC blocker. The quotient of two floats
    // formed in double and narrowed is the float quotient, so the division is
    // done in float.
    float frame(float x, const Coefficients& k, double dcB0, double dcA1) {
        const float t = static_cast<float>((static_cast<double>(x) + 2.0 * x1 + x2) * k.b0 -
                                           static_cast<double>(k.a1) * y1 - static_cast<double>(k.a2) * y2);
        float y = t / k.a0;
        peak = std::max(peak, std::fabs(x));
        const double bound = kPeakGain * peak;
        if (std::fabs(static_cast<double>(y)) > bound) {
            const double scale = bound / std::fabs(static_cast<double>(y));
            y = static_cast<float>(y * scale);
            y1 = static_cast<float>(y1 * scale);
        }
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

// Work done beside the filter's feedback, frame by frame: the chorus's reads
// and tone filter (chorusTaps::PlanForming), which depend on nothing the filter
// does, fill the slots the feedback leaves idle.
struct NoSideWork {
    void operator()(int32_t) {}
};

// Both channels' filters, stepped together on a frame's [left, right] pair.
#if defined(__SSE2__)
// Left in the low lane, right in the high one: each lane does exactly the
// scalar arithmetic of Channel::frame (the same IEEE double and float
// operations in the same order), two at a time.
class StereoFilter {
public:
    StereoFilter(const Channel& l, const Channel& r, double dcB0, double dcA1)
        : x1(_mm_set_pd(r.x1, l.x1)),
          x2(_mm_set_pd(r.x2, l.x2)),
          y1(_mm_set_pd(r.y1, l.y1)),
          y2(_mm_set_pd(r.y2, l.y2)),
          peak(_mm_set_pd(r.peak, l.peak)),
          dcX1(_mm_set_pd(r.dcX1, l.dcX1)),
          dcY1(_mm_set_pd(r.dcY1, l.dcY1)),
          dcB(_mm_set1_pd(dcB0)),
          dcA(_mm_set1_pd(dcA1)) {}

    void setCoefficients(const Coefficients& k) {
        b0 = _mm_set1_pd(k.b0);
        a1 = _mm_set1_pd(k.a1);
        a2 = _mm_set1_pd(k.a2);
        a0 = _mm_set1_ps(k.a0);
    }

    // n frames with the same coefficients; io holds each frame's input pair,
    // replaced by its output. side(first + j) runs with frame j.
    template <class Side>
    void run(float* io, int32_t n, Side& side, int32_t first) {
        int32_t j = 0;
        if (n > 0 && !sameBits(dcX1, y1)) {
            side(first + j);
            frame(io, x1, x2, y1, y2, dcX1, j++);
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        // From here on the blocker's last input is the biquad's last output.
        // Two frames at a time, each writing its input and output over the
        // oldest ones, spare copying the state from frame to frame.
        for (; j + 2 <= n; j += 2) {
            side(first + j);
            frame(io, x1, x2, y1, y2, y1, j);
            side(first + j + 1);
            frame(io, x2, x1, y2, y1, y2, j + 1);
        }
        if (j < n) {
            side(first + j);
            frame(io, x1, x2, y1, y2, y1, j);
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        if (n > 0) dcX1 = y1;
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
        lanes(peak, l.peak, r.peak);
        lanes(dcX1, l.dcX1, r.dcX1);
        lanes(dcY1, l.dcY1, r.dcY1);
    }

private:
    static bool sameBits(__m128d a, __m128d b) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castpd_si128(a), _mm_castpd_si128(b))) == 0xffff;
    }

    // Frame j: newest and older input and output in, the frame's own written
    // over the older ones; dcIn is the blocker's last input. Each lane holds
    // to the bound as Channel::frame does.
    void frame(float* io, __m128d x1n, __m128d& x2n, __m128d& y1n, __m128d& y2n, __m128d dcIn, int32_t j) {
        float* pair = io + 2 * j;
        const __m128d x =
            _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair))));
        const __m128d sum = _mm_add_pd(_mm_add_pd(x, _mm_mul_pd(_mm_set1_pd(2.0), x1n)), x2n);
        const __m128d t =
            _mm_sub_pd(_mm_sub_pd(_mm_mul_pd(sum, b0), _mm_mul_pd(a1, y1n)), _mm_mul_pd(a2, y2n));
        __m128d y = _mm_cvtps_pd(_mm_div_ps(_mm_cvtpd_ps(t), a0));
        const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), y);
        peak = _mm_max_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), x), peak);  // a NaN input leaves it
        const __m128d bound = _mm_mul_pd(_mm_set1_pd(kPeakGain), peak);
        const __m128d beyond = _mm_cmpgt_pd(magnitude, bound);
        if (_mm_movemask_pd(beyond) != 0) {
            const __m128d one = _mm_set1_pd(1.0);
            const __m128d scale =
                _mm_or_pd(_mm_and_pd(beyond, _mm_div_pd(bound, magnitude)), _mm_andnot_pd(beyond, one));
            y = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(y, scale)));
            y1n = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(y1n, scale)));
        }
        const __m128 h =
            _mm_cvtpd_ps(_mm_sub_pd(_mm_mul_pd(_mm_sub_pd(y, dcIn), dcB), _mm_mul_pd(dcA, dcY1)));
        x2n = x;
        y2n = y;
        dcY1 = _mm_cvtps_pd(h);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pair), _mm_castps_si128(h));
    }

    __m128d x1, x2, y1, y2, peak, dcX1, dcY1;  // float values, held exactly
    __m128d dcB, dcA;
    __m128d b0{}, a1{}, a2{};
    __m128 a0{};
};

#if defined(TARVIK_AVX2_MIX)
// StereoFilter::run with every call inlined and the three-operand encoding
// AVX2 processors have: the same operations in the same order, without the
// register copies the two-operand one needs. The filters and the side work
// run on copies, whose state the output stores cannot reach, so it stays in
// registers.
template <class Side>
TARVIK_AVX2 __attribute__((flatten)) void runAvx2(StereoFilter& filters, float* io, int32_t n, Side& side,
                                                  int32_t first) {
    StereoFilter own = filters;
    Side ownSide = side;
    own.run(io, n, ownSide, first);
    filters = own;
    side = ownSide;
}
#endif

// The outputs, from [left, right] pairs back to the two channels.
void splitChannels(const float* io, int32_t n, float* left, float* right) {
    int32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const __m128 first = _mm_load_ps(io + 2 * j), second = _mm_load_ps(io + 2 * j + 4);
        _mm_storeu_ps(left + j, _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + j, _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    for (; j < n; ++j) {
        left[j] = io[2 * j];
        right[j] = io[2 * j + 1];
    }
}
#else
class StereoFilter {
public:
    StereoFilter(const Channel& l, const Channel& r, double dcB0, double dcA1)
        : left(l), right(r), dcB(dcB0), dcA(dcA1) {}
    void setCoefficients(const Coefficients& k) { coefficients = k; }
    template <class Side>
    void run(float* io, int32_t n, Side& side, int32_t first) {
        for (int32_t j = 0; j < n; ++j) {
            side(first + j);
            io[2 * j] = left.frame(io[2 * j], coefficients, dcB, dcA);
            io[2 * j + 1] = right.frame(io[2 * j + 1], coefficients, dcB, dcA);
        }
    }
    void store(Channel& l, Channel& r) const {
        l = left;
        r = right;
    }

private:
    Channel left, right;
    double dcB, dcA;
    Coefficients coefficients{};
};

void splitChannels(const float* io, int32_t n, float* left, float* right) {
    for (int32_t j = 0; j < n; ++j) {
        left[j] = io[2 * j];
        right[j] = io[2 * j + 1];
    }
}
#endif

// Frames [from, from + count) of a slice of sliceCount frames, in place;
// left and right are indexed by the frame of the slice, modulation from
// `from` on. Calls on
// consecutive parts of a slice give the output of one call for the whole
// slice: until its last frame is done noiseSeed holds the left channel's
// progress, and only then are the states flushed, noiseSeed moved past the
// right channel's draws and EG3 clamped.
template <class Side>
void filterFrames(FilterStage& stage, int32_t from, int32_t count, int32_t sliceCount, float* left,
                  float* right, const float* modulation, const FilterInputs& in, Side& side) {
    const float glideIncrement = in.glideIncrement;
    from = std::clamp<int32_t>(from, 0, kMaxSlice);
    count = std::clamp<int32_t>(count, 0, kMaxSlice - from);
    sliceCount = std::clamp<int32_t>(sliceCount, from + count, kMaxSlice);
    const bool endsSlice = from + count == sliceCount;

    // The stage's fields are read into locals: the output arrays could alias them.
    const int32_t key = std::clamp<int32_t>(in.key, 0, kKeyTrackSize - 1);
    const double keyTrack = stage.filterKeyTrack;
    const float kf =
        static_cast<float>(static_cast<double>(stage.keyTrackTable[key]) * keyTrack + (1.0 - keyTrack));
    // 18000 Hz, and never above 0.45 x the rate: below 36 kHz the fixed cap lies
    // past Nyquist, w0 past pi, and the coefficients turn unstable. The rate
    // cap bites only below 40 kHz.
    const float fcCap = std::min(kCutoffCapHz, static_cast<float>(0.45 * stage.sampleRate));
    Control control;
    control.envAmount = in.envAmount;
    control.wheelOffset = static_cast<double>(stage.filterModWheel) * in.modWheel;
    control.mgDepth = static_cast<float>(in.mgToCutoff * 0.5);
    control.noiseScale = stage.noiseLevel;
    control.velocityAmp = in.velocityAmp;
    const float* cutoffTable = stage.cutoffTable;
    const float rate = stage.sampleRate, q = stage.resonance;

    // The right channel draws the values that follow the left channel's
    // draws for the whole slice.
    uint32_t leftSeed = stage.noiseSeed;
    uint32_t rightSeed = noiseSeedAfter(leftSeed, static_cast<uint32_t>(sliceCount));
    Channel l(stage.filterState[0], stage.dcBlockState[0]);
    Channel r(stage.filterState[1], stage.dcBlockState[1]);
    StereoFilter filters(l, r, stage.dcBlockB0, stage.dcBlockA1);
    EnvelopeState eg = stage.eg3State;
    const EnvelopeSettings settings = stage.eg3;
    float cutoff = stage.cutoffCurrent;

    // Coefficients are computed once per distinct cutoff; a frame with the
    // previous frame's row has its cutoff too.
    float coefficientsFc = 0.0f;
    bool haveCoefficients = false;
    int32_t previousRow = -1;
#if defined(TARVIK_AVX2_MIX)
    const bool wide = wideVectorsInUse();
#endif
    Chunk c;
    for (int32_t at = from; at < from + count; at += kChunk) {
        const int32_t n = std::min(kChunk, from + count - at);
        eg3Levels(eg, settings, c.levels, n);
        if (glideIncrement == 0.0f) {
            // Adding a zero again changes nothing once it has been added.
            std::fill_n(c.bases, n, static_cast<double>(cutoff) + kCutoffOffset);
            cutoff += glideIncrement;
        } else {
            for (int32_t j = 0; j < n; ++j) {
                c.bases[j] = static_cast<double>(cutoff) + kCutoffOffset;
                cutoff += glideIncrement;
            }
        }
        prepareFrames(c, n, left + at, right + at, modulation + (at - from), leftSeed, rightSeed, control);
        for (int32_t j = 0; j < n;) {
            const int32_t row = c.rows[j];
            if (row != previousRow) {
                previousRow = row;
                float fc = static_cast<float>(static_cast<double>(cutoffTable[row]) * kf);
                if (fc > fcCap) fc = fcCap;
                if (!haveCoefficients || fc != coefficientsFc) {  // a NaN cutoff recomputes at each row
                    filters.setCoefficients(lowPass(fc, rate, q));
                    coefficientsFc = fc;
                    haveCoefficients = true;
                }
            }
            const int32_t end = runEnd(c.rows, j, n);
#if defined(TARVIK_AVX2_MIX)
            if (wide)
                runAvx2(filters, c.io + 2 * j, end - j, side, at + j);
            else
#endif
                filters.run(c.io + 2 * j, end - j, side, at + j);
            j = end;
        }
        splitChannels(c.io, n, left + at, right + at);
    }

    stage.noiseSeed = endsSlice ? rightSeed : leftSeed;
    stage.cutoffCurrent = cutoff;
    stage.eg3State = eg;
    if (endsSlice && stage.eg3State.level < kRestLevel) stage.eg3State.level = 0.0f;
    filters.store(l, r);
    l.store(stage.filterState[0], stage.dcBlockState[0], endsSlice);
    r.store(stage.filterState[1], stage.dcBlockState[1], endsSlice);
}

}  // namespace

void FilterStage::process(int32_t from, int32_t count, int32_t sliceCount, float* left, float* right,
                          const float* modulation, const FilterInputs& in) {
    NoSideWork none;
    filterFrames(*this, from, count, sliceCount, left, right, modulation, in, none);
}

void filterFormingChorusReads(FilterStage& filter, chorusTaps::Plan& chorusPlan, int32_t from, int32_t count,
                              int32_t sliceCount, float* left, float* right, const float* modulation,
                              const FilterInputs& in) {
    if (!chorusPlan.valid || from < 0 || count < 0 || from + count > chorusPlan.count)
        return filter.process(from, count, sliceCount, left, right, modulation, in);
    chorusTaps::PlanForming forming(chorusPlan);
    filterFrames(filter, from, count, sliceCount, left, right, modulation, in, forming);
    forming.finish();
}

void FilterStage::setSampleRate(double rate) {
    sampleRate = static_cast<float>(rate);
    const double sr = sampleRate;
    const float w = static_cast<float>(2.0 * rate * tmath::atan(25.0 * tmath::kPi / rate));
    dcBlockA1 = static_cast<float>((w - 2.0 * sr) / (w + 2.0 * sr));
    dcBlockB0 = static_cast<float>(2.0 * sr / (w + 2.0 * sr));
}

void FilterStage::setTables(const float* cutoff, const float* keyTrack) {
    cutoffTable = cutoff;
    keyTrackTable = keyTrack;
}

void FilterStage::reset() {
    std::memset(filterState, 0, sizeof(filterState));
    std::memset(dcBlockState, 0, sizeof(dcBlockState));
}

// The stage forms EG3's levels a run at a time (eg3Levels), with the state in locals.
float FilterStage::eg3Step() { return filterEnvelopeStep(eg3State, eg3); }

void FilterStage::eg3Start() { envelopeStart(eg3State, eg3); }

float FilterStage::envelopeAmount(float velocity) const {
    const double direction = filterInvert != 0 ? -1.0 : 1.0;
    const double velocityFactor = 1.0 - filterVelSens + static_cast<double>(filterVelSens) * velocity;
    return static_cast<float>(direction * filterEgAmount * velocityFactor * 0.6);
}

void FilterStage::beginSlice(int32_t count) {
    if (cutoffGlideCount < 1 || (cutoffGlidePending != 0 && cutoffGlideCount < count)) {
        cutoffStep = 0.0f;
        cutoffGlideCount = 0;
        cutoffCurrent = cutoffTarget;
    }
    cutoffGlidePending = 0;
}

void FilterStage::endSlice(int32_t count) {
    if (cutoffGlideCount > 0) cutoffGlideCount -= count;
}
