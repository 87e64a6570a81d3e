// The chorus's line reads and tone filter: both channels side by side (left
// in the low lane, right in the high one), the cubic interpolation of four
// line values, and a slice's reads and tone filter outputs formed ahead of
// the chorus. Those depend on nothing the slice changes when every read lies
// before the slice's first write, so the filter stage forms them in the idle
// slots of its own feedback loop. Every lane takes the IEEE double operations of one channel computed
// alone, in the same order. Audio thread only.
#pragma once

#include <cstdint>

#include "RunSizes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace chorusTaps {

#if defined(__SSE2__)
// A double per channel.
struct Pair {
    __m128d v;
};
inline Pair operator+(Pair a, Pair b) { return {_mm_add_pd(a.v, b.v)}; }
inline Pair operator-(Pair a, Pair b) { return {_mm_sub_pd(a.v, b.v)}; }
inline Pair operator*(Pair a, Pair b) { return {_mm_mul_pd(a.v, b.v)}; }
inline Pair both(double x) { return {_mm_set1_pd(x)}; }
// Built from float lanes: from _mm_set_pd, GCC 12 at -O3 has been seen to drop a narrowing to float.
inline Pair widened(float l, float r) {
    return {_mm_cvtps_pd(_mm_unpacklo_ps(_mm_set_ss(l), _mm_set_ss(r)))};
}
inline Pair narrowed(Pair a) { return {_mm_cvtps_pd(_mm_cvtpd_ps(a.v))}; }
inline void store(Pair a, float& l, float& r) {
    const __m128 f = _mm_cvtpd_ps(a.v);
    _mm_store_ss(&l, f);
    _mm_store_ss(&r, _mm_shuffle_ps(f, f, 1));
}
// Lanes inside (-gate, gate) become +0, as the scalar test sets them; the
// others (NaN too) stay and are collected in `audible`. The squares of float
// values are exact in double, so comparing them compares the magnitudes.
inline Pair gated(Pair y, Pair gateSquared, Pair& audible) {
    const __m128d loud = _mm_cmpnlt_pd(_mm_mul_pd(y.v, y.v), gateSquared.v);
    audible.v = _mm_or_pd(audible.v, loud);
    return {_mm_and_pd(y.v, loud)};
}
// Four line values of each channel, oldest first.
inline void loadTaps(const float* l, const float* r, Pair& q2, Pair& q1, Pair& q0, Pair& p) {
    const __m128 a = _mm_loadu_ps(l), b = _mm_loadu_ps(r);
    const __m128 lo = _mm_unpacklo_ps(a, b), hi = _mm_unpackhi_ps(a, b);
    q2.v = _mm_cvtps_pd(lo);
    q1.v = _mm_cvtps_pd(_mm_movehl_ps(lo, lo));
    q0.v = _mm_cvtps_pd(hi);
    p.v = _mm_cvtps_pd(_mm_movehl_ps(hi, hi));
}
#else
struct Pair {
    double l, r;
};
inline Pair operator+(Pair a, Pair b) { return {a.l + b.l, a.r + b.r}; }
inline Pair operator-(Pair a, Pair b) { return {a.l - b.l, a.r - b.r}; }
inline Pair operator*(Pair a, Pair b) { return {a.l * b.l, a.r * b.r}; }
inline Pair both(double x) { return {x, x}; }
inline Pair widened(float l, float r) { return {l, r}; }
inline Pair narrowed(Pair a) { return {static_cast<float>(a.l), static_cast<float>(a.r)}; }
inline void store(Pair a, float& l, float& r) {
    l = static_cast<float>(a.l);
    r = static_cast<float>(a.r);
}
inline double gatedLane(double y, double gateSquared, double& audible) {
    if (y * y < gateSquared) return 0.0;
    audible = 1.0;
    return y;
}
inline Pair gated(Pair y, Pair gateSquared, Pair& audible) {
    return {gatedLane(y.l, gateSquared.l, audible.l), gatedLane(y.r, gateSquared.r, audible.r)};
}
inline void loadTaps(const float* l, const float* r, Pair& q2, Pair& q1, Pair& q0, Pair& p) {
    q2 = {l[0], r[0]};
    q1 = {l[1], r[1]};
    q0 = {l[2], r[2]};
    p = {l[3], r[3]};
}
#endif

// The read at `fraction` between q0 and q1 of four line values, oldest
// first: q0 + c1 f + c2 f^2 + c3 f^3, each coefficient and the sum narrowed.
inline Pair cubicRead(Pair q2, Pair q1, Pair q0, Pair p, float fraction) {
    const Pair half = both(0.5), two = both(2.0), three = both(3.0), five = both(5.0);
    const Pair f = widened(fraction, fraction);
    const Pair f2 = f * f;
    const Pair f3 = f2 * f;
    const Pair c1 = narrowed((q1 - p) * half);
    const Pair c2 = narrowed(two * q1 + p - (five * q0 + q2) * half);
    const Pair c3 = narrowed((three * (q0 - q1) - p + q2) * half);
    return narrowed(q0 + c1 * f + c2 * f2 + c3 * f3);
}

// The tone filter's step for the read m: (m + x1) b0 - a1 y1, narrowed and
// gated; x1 and y1 move on.
inline Pair tone(Pair m, Pair b0, Pair a1, Pair gateSquared, Pair& x1, Pair& y1, Pair& audible) {
    const Pair y = gated(narrowed((m + x1) * b0 - a1 * y1), gateSquared, audible);
    x1 = m;
    y1 = y;
    return y;
}

constexpr int32_t kPlanFrames = kDecisionGrid;  // longest slice whose reads are formed ahead

// The reads and tone filter outputs of one slice, formed ahead: made by
// Chorus::plan, formed frame by frame in order by PlanForming.
// Frame i reads the four values of channel c from taps[c] + back[i] on.
struct Plan {
    bool valid = false;
    int32_t count = 0;  // frames of the slice
    const float* taps[2] = {};
    int32_t back[kPlanFrames];     // i minus frame i's integer delay
    float f[kPlanFrames];          // frame i's fraction
    float tones[2 * kPlanFrames];  // frame i's tone filter output, left then right
    int32_t lastDelay = 0;         // the integer delay of the slice's last frame
    uint32_t phaseAfter = 0;       // the sweep's phase after the slice
    Pair toneB0{}, toneA1{}, gateSquared{};
    Pair x1{}, y1{}, audible{};  // the tone filter's state before the slice, then after the frames formed
};

// Forms a plan's frames in order, the tone filter's state in locals.
struct PlanForming {
    Plan* plan;
    Pair x1, y1, audible;

    explicit PlanForming(Plan& p) : plan(&p), x1(p.x1), y1(p.y1), audible(p.audible) {}
    void operator()(int32_t i) {
        Plan& p = *plan;
        Pair q2, q1, q0, q;
        loadTaps(p.taps[0] + p.back[i], p.taps[1] + p.back[i], q2, q1, q0, q);
        const Pair y =
            tone(cubicRead(q2, q1, q0, q, p.f[i]), p.toneB0, p.toneA1, p.gateSquared, x1, y1, audible);
        store(y, p.tones[2 * i], p.tones[2 * i + 1]);
    }
    void finish() const {
        plan->x1 = x1;
        plan->y1 = y1;
        plan->audible = audible;
    }
};

}  // namespace chorusTaps
