// The chorus block (Chorus.h). Both channels run side by side, left in one
// lane and right in the other: every lane takes the same IEEE double
// operations in the same order, and narrows to float at the same points, as
// one channel computed alone.
#include "Chorus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ChorusTaps.h"
#include "RunSizes.h"
#include "TarvikMath.h"
#include "WideVectors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using namespace chorusTaps;

constexpr float kGainStepLimit = 0.001f;         // gain change per frame
constexpr float kGainStepFloor = 0.000000001f;   // a smaller step is none: the gain has arrived
constexpr float kToneGate = 0.00001f;            // tone output below this is silence and ends the tail
constexpr float kToneFlush = 0.00000001f;        // tone filter memory below this becomes 0 (no denormals)
constexpr int32_t kChunkFrames = kDecisionGrid;  // a slice's sweep, formed ahead on the stack
// With "Ch-Fbk" at its top the loop gain can pass 1 (the cubic read peaks at
// 1.25, and below about 8 kHz the tone filter holds back little of the band):
// the line is held at a ceiling far above any playing level, so a runaway
// loop grows to a loud but finite output instead of infinity.
constexpr double kLineCeiling = 1.0e9;

inline float gainStep(float target, float current, int32_t count) {
    float step = static_cast<float>((static_cast<double>(target) - current) / count);
    step = std::clamp(step, -kGainStepLimit, kGainStepLimit);
    if (step > -kGainStepFloor && step < kGainStepFloor) step = 0.0f;
    return step;
}

inline bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

#if defined(__SSE2__)
inline float leftOf(Pair a) { return static_cast<float>(_mm_cvtsd_f64(a.v)); }
inline float rightOf(Pair a) { return static_cast<float>(_mm_cvtsd_f64(_mm_unpackhi_pd(a.v, a.v))); }
// The low lane of `l` and the low lane of `h`.
inline Pair lowLanes(Pair l, Pair h) { return {_mm_unpacklo_pd(l.v, h.v)}; }
inline bool anyLane(Pair mask) { return _mm_movemask_pd(mask.v) != 0; }
// Within +-kLineCeiling; a NaN stays as it is.
inline Pair held(Pair v) {
    return {_mm_max_pd(_mm_set1_pd(-kLineCeiling), _mm_min_pd(_mm_set1_pd(kLineCeiling), v.v))};
}

// Dry gain, wet gain and crossfade position, each stepped in float per frame.
struct Ramp {
    __m128 now, step;
    Ramp(float dry, float wet, float x, float dryStep, float wetStep, float dx)
        : now(_mm_setr_ps(dry, wet, x, 0.0f)), step(_mm_setr_ps(dryStep, wetStep, dx, 0.0f)) {}
    Pair dry() const {
        const __m128d d = _mm_cvtps_pd(now);
        return {_mm_unpacklo_pd(d, d)};
    }
    Pair wet() const {
        const __m128d d = _mm_cvtps_pd(now);
        return {_mm_unpackhi_pd(d, d)};
    }
    Pair x() const {
        const __m128d d = _mm_cvtps_pd(_mm_movehl_ps(now, now));
        return {_mm_unpacklo_pd(d, d)};
    }
    void advance() { now = _mm_add_ps(now, step); }
};
#else
inline float leftOf(Pair a) { return static_cast<float>(a.l); }
inline float rightOf(Pair a) { return static_cast<float>(a.r); }
inline Pair lowLanes(Pair l, Pair h) { return {l.l, h.l}; }
inline bool anyLane(Pair mask) { return mask.l != 0.0 || mask.r != 0.0; }
inline double heldLane(double v) {
    return v > kLineCeiling ? kLineCeiling : (v < -kLineCeiling ? -kLineCeiling : v);
}
inline Pair held(Pair v) { return {heldLane(v.l), heldLane(v.r)}; }

struct Ramp {
    float now[3], step[3];
    Ramp(float dry, float wet, float x, float dryStep, float wetStep, float dx)
        : now{dry, wet, x}, step{dryStep, wetStep, dx} {}
    Pair dry() const { return both(now[0]); }
    Pair wet() const { return both(now[1]); }
    Pair x() const { return both(now[2]); }
    void advance() {
        for (int n = 0; n < 3; ++n) now[n] += step[n];
    }
};
#endif

struct Line {
    float* data;
    int32_t length;
    // Any offset a clamped read delay can produce lies within one length of the line.
    float at(int32_t index) const {
        if (index < 0) index += length;
        if (index >= length) index -= length;
        return data[index];
    }
    // Where the indices lo .. hi lie, as at() wraps them, if they stay on one
    // side of the line's end: the address of index lo; else null.
    const float* span(int32_t lo, int32_t hi) const {
        if (lo >= 0 && hi < length) return data + lo;
        if (lo >= -length && hi < 0) return data + (lo + length);
        if (lo >= length && hi < 2 * length) return data + (lo - length);
        return nullptr;
    }
};

// The triangle sweep of up to kChunkFrames frames: of each the integer read
// delay k, kept as i - k (frame i reads the line k frames before its write
// position), and the interpolation fraction; and the range the delays cover.
struct SweepChunk {
    int32_t back[kChunkFrames];
    float f[kChunkFrames];
    int32_t kMin, kMax;
    int32_t delayAt(int32_t i) const { return i - back[i]; }
};

struct SweepSettings {
    const float* triangle;
    uint32_t lfoInc;
    float depth, delay;  // frames
};

inline float sweepFrame(const SweepSettings& s, uint32_t& phase) {
    const float t = s.triangle[phase >> 21];
    phase += s.lfoInc;
    return static_cast<float>(static_cast<double>(t) * s.depth + s.delay);
}

// The sweep of n frames into back[] and f[] (as in SweepChunk), with the
// range of the integer delays.
void sweep(int32_t* back, float* fractions, int32_t& kMin, int32_t& kMax, int32_t n, const SweepSettings& s,
           uint32_t& phase) {
    float dMin = 0.0f, dMax = 0.0f;
    int32_t i = 0;
#if defined(__SSE2__)
    // Four frames at a time, each lane with the scalar frame's double product,
    // narrowing and truncation.
    if (n >= 4) {
        const __m128d depth = _mm_set1_pd(s.depth), delay = _mm_set1_pd(s.delay);
        __m128 lowest = _mm_set1_ps(INFINITY), highest = _mm_set1_ps(-INFINITY);
        __m128i frame = _mm_setr_epi32(0, 1, 2, 3);
        for (; i + 4 <= n; i += 4) {
            float t[4];
            for (int lane = 0; lane < 4; ++lane) {
                t[lane] = s.triangle[phase >> 21];
                phase += s.lfoInc;
            }
            const __m128 tf = _mm_loadu_ps(t);
            const __m128d lo = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(tf), depth), delay);
            const __m128d hi = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(tf, tf)), depth), delay);
            const __m128 d = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
            const __m128i k = _mm_cvttps_epi32(d);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(back + i), _mm_sub_epi32(frame, k));
            _mm_storeu_ps(fractions + i, _mm_sub_ps(d, _mm_cvtepi32_ps(k)));
            frame = _mm_add_epi32(frame, _mm_set1_epi32(4));
            lowest = _mm_min_ps(lowest, d);
            highest = _mm_max_ps(highest, d);
        }
        lowest = _mm_min_ps(lowest, _mm_movehl_ps(lowest, lowest));
        highest = _mm_max_ps(highest, _mm_movehl_ps(highest, highest));
        dMin = _mm_cvtss_f32(_mm_min_ss(lowest, _mm_shuffle_ps(lowest, lowest, 1)));
        dMax = _mm_cvtss_f32(_mm_max_ss(highest, _mm_shuffle_ps(highest, highest, 1)));
    }
#endif
    for (; i < n; ++i) {
        const float d = sweepFrame(s, phase);
        const int32_t k = static_cast<int32_t>(d);
        back[i] = i - k;
        fractions[i] = static_cast<float>(d - k);
        dMin = i == 0 ? d : std::min(dMin, d);
        dMax = i == 0 ? d : std::max(dMax, d);
    }
    // Truncation keeps the order of the delays.
    kMin = static_cast<int32_t>(dMin);
    kMax = static_cast<int32_t>(dMax);
}

void sweep(SweepChunk& out, int32_t n, const SweepSettings& s, uint32_t& phase) {
    sweep(out.back, out.f, out.kMin, out.kMax, n, s, phase);
}

// Constants of one call, in both lanes.
struct Coefficients {
    Pair toneB0, toneA1, feedback, sign, gateSquared;
};

// What the channels carry from frame to frame.
struct Stereo {
    Line line[2];
    int32_t w[2];  // write positions
    float* frames[2];
    Pair toneX1, toneY1;
    Pair audible;  // lanes whose tone output reached the gate
};

// Line reads of a chunk in which no read crosses the end of a line: frame i
// reads four consecutive values and the old tap without a wrap test.
struct DirectReads {
    const float* taps[2];  // frame i's oldest tap at taps[c][back[i]]: line[w - 2] at the chunk's start
    const float* old[2];   // frame i's old tap at old[c][i]
    Pair read(const SweepChunk& sw, int32_t i) const {
        Pair q2, q1, q0, p;
        loadTaps(taps[0] + sw.back[i], taps[1] + sw.back[i], q2, q1, q0, p);
        return cubicRead(q2, q1, q0, p, sw.f[i]);
    }
    Pair oldTap(int32_t i) const { return widened(old[0][i], old[1][i]); }
};

// Any chunk: each index wrapped on its own.
struct WrappedReads {
    const Stereo& s;  // write positions at the chunk's first frame
    int32_t oldDelay;
    Pair read(const SweepChunk& sw, int32_t i) const {
        float v[2][4];
        for (int c = 0; c < 2; ++c)
            for (int32_t n = 0; n < 4; ++n) v[c][n] = s.line[c].at(s.w[c] + sw.back[i] - 2 + n);
        Pair q2, q1, q0, p;
        loadTaps(v[0], v[1], q2, q1, q0, p);
        return cubicRead(q2, q1, q0, p, sw.f[i]);
    }
    Pair oldTap(int32_t i) const {
        const int32_t back = i - oldDelay + 1;
        return widened(s.line[0].at(s.w[0] + back), s.line[1].at(s.w[1] + back));
    }
};

// Tone filter outputs formed ahead (chorusTaps::Plan), frame i's at tones[2 i].
struct PlannedTones {
    const float* tones;
    Pair tone(int32_t i) const { return widened(tones[2 * i], tones[2 * i + 1]); }
};

template <class Reads>
constexpr bool kTonesFormed = false;
template <>
constexpr bool kTonesFormed<PlannedTones> = true;

enum class Gains { steady, ramping, crossfading };

// Frames from .. from + n - 1 (the write positions do not wrap within them).
// With `sharedBuffer` (both outputs one array) the right channel reads what
// the left one has just written there, as a left pass before a right pass does.
template <Gains kGains, class Reads>
void chorusFrames(Stereo& s, const Coefficients& c, Ramp& ramp, const SweepChunk& sw, const Reads& reads,
                  int32_t from, int32_t n, bool sharedBuffer) {
    const Pair one = both(1.0);
    float* const lineL = s.line[0].data + s.w[0];
    float* const lineR = s.line[1].data + s.w[1];
    float* const outL = s.frames[0] + from;
    float* const outR = s.frames[1] + from;
    Pair dry = ramp.dry(), wet = ramp.wet();
    Pair x1 = s.toneX1, y1 = s.toneY1, audible = s.audible;
    for (int32_t i = 0; i < n; ++i) {
        if (kGains != Gains::steady) {
            dry = ramp.dry();
            wet = ramp.wet();
        }
        Pair y;
        if constexpr (kTonesFormed<Reads>) {
            y = reads.tone(i);
        } else {
            Pair m = reads.read(sw, i);
            if (kGains == Gains::crossfading) {
                const Pair x = ramp.x();
                m = narrowed(x * m + (one - x) * reads.oldTap(i));  // the old tap, no interpolation
            }
            y = tone(m, c.toneB0, c.toneA1, c.gateSquared, x1, y1, audible);
        }

        Pair in = widened(outL[i], outR[i]);
        if (sharedBuffer) in = lowLanes(in, narrowed(dry * in + wet * y));
        store(held(c.sign * in + c.feedback * y), lineL[i], lineR[i]);
        store(dry * in + wet * y, outL[i], outR[i]);
        if (kGains != Gains::steady) ramp.advance();
    }
    s.toneX1 = x1;
    s.toneY1 = y1;
    s.audible = audible;
    for (int ch = 0; ch < 2; ++ch) s.w[ch] = s.w[ch] + n == s.line[ch].length ? 0 : s.w[ch] + n;
}

// Reads without wrap tests when every read of the chunk stays on one side of
// each line's end (all but about one chunk per pass through the line). A
// shared output buffer is rare and takes the frame-by-frame reads. With
// `planned` the chunk's tone filter outputs were formed ahead, frame i's at
// planned[2 i].
template <Gains kGains>
void chorusChunk(Stereo& s, const Coefficients& c, Ramp& ramp, const SweepChunk& sw, int32_t oldDelay,
                 int32_t from, int32_t n, bool sharedBuffer, const float* planned) {
    if (planned != nullptr) {
        chorusFrames<kGains>(s, c, ramp, sw, PlannedTones{planned}, from, n, false);
        return;
    }
    DirectReads direct{};
    bool ok = !sharedBuffer;
    for (int ch = 0; ch < 2 && ok; ++ch) {
        const int32_t w = s.w[ch];
        // The oldest tap of the chunk lies kMax + 2 before w; line[w - 2] is kMax after it.
        const float* const first = s.line[ch].span(w - sw.kMax - 2, w + n - 1 - sw.kMin + 1);
        direct.taps[ch] = first != nullptr ? first + sw.kMax : nullptr;
        direct.old[ch] = kGains == Gains::crossfading ? s.line[ch].span(w - oldDelay + 1, w - oldDelay + n)
                                                      : s.line[ch].data;
        ok = direct.taps[ch] != nullptr && direct.old[ch] != nullptr;
    }
    if (ok)
        chorusFrames<kGains>(s, c, ramp, sw, direct, from, n, false);
    else
        chorusFrames<kGains>(s, c, ramp, sw, WrappedReads{s, oldDelay}, from, n, sharedBuffer);
}

#if defined(TARVIK_AVX2_MIX)
// chorusChunk with every call inlined and the three-operand encoding AVX2
// processors have: the same operations in the same order, without the register
// copies the two-operand one needs.
template <Gains kGains>
TARVIK_AVX2 __attribute__((flatten)) void chorusChunkAvx2(Stereo& s, const Coefficients& c, Ramp& ramp,
                                                          const SweepChunk& sw, int32_t oldDelay,
                                                          int32_t from, int32_t n, bool sharedBuffer,
                                                          const float* planned) {
    chorusChunk<kGains>(s, c, ramp, sw, oldDelay, from, n, sharedBuffer, planned);
}
#endif

SweepSettings sweepSettingsOf(const Chorus& e) {
    // Keep the whole read span inside the line (D + depth + 3 < length); only
    // rates above 192 kHz with long settings reach the limit.
    // Negative or NaN settings read the newest frames.
    const float limit = static_cast<float>(e.chorusLineLength - 4);
    const float depth = e.chorusModDepth >= 0.0f ? std::min(e.chorusModDepth, limit) : 0.0f;
    const float delay = e.chorusDelay >= 0.0f ? std::min(e.chorusDelay, limit - depth) : 0.0f;
    return {e.triangleTable, e.chorusLfoInc, depth, delay};
}

}  // namespace

// A plan needs a slice of at most kPlanFrames frames, no crossfade, two
// output arrays, and every read of the slice before its first write (each
// integer delay above the slice's length) and on one side of each line's end.
void Chorus::plan(int32_t count, const float* left, const float* right, chorusTaps::Plan& plan) const {
    plan.valid = false;
    if (count < 1 || count > chorusTaps::kPlanFrames || left == right) return;
    if (chorusDelayCurrent >= 0.0f && chorusDelayCurrent != chorusDelay) return;
    uint32_t phase = chorusLfoPhase;
    int32_t kMin = 0, kMax = 0;
    sweep(plan.back, plan.f, kMin, kMax, count, sweepSettingsOf(*this), phase);
    if (kMin <= count) return;
    for (int c = 0; c < 2; ++c) {
        const Line line{chorusLine[0][c].get(), chorusLineLength};
        const int32_t w = chorusWritePos[0][c];
        const float* const first = line.span(w - kMax - 2, w + count - kMin);
        if (first == nullptr) return;
        plan.taps[c] = first + kMax;
    }
    plan.lastDelay = (count - 1) - plan.back[count - 1];
    plan.phaseAfter = phase;
    plan.count = count;
    plan.toneB0 = both(toneB0);
    plan.toneA1 = both(toneA1);
    plan.gateSquared = both(static_cast<double>(kToneGate) * kToneGate);
    plan.x1 = widened(chorusState[0][0], chorusState[1][0]);
    plan.y1 = widened(chorusState[0][1], chorusState[1][1]);
    plan.audible = both(0.0);
    plan.valid = true;
}

void Chorus::process(int32_t count, float* left, float* right, bool active, const chorusTaps::Plan* plan) {
    if (chorusDelayCurrent < 0.0f) {  // first call after construction: no crossfade
        chorusDelayCurrent = chorusDelay;
        chorusPrevDelayInt = 1;
    }
    if (chorusTail == 0 && !active) {
        chorusPrevDelayInt = 0;
        return;
    }
    chorusTail = 0;
    const float dryStep = gainStep(chorusDryGain, chorusDryCurrent, count);
    const float wetStep = gainStep(chorusWetGain, chorusWetCurrent, count);

    // A Ch-Dly change since the last call (chorusDelayCurrent still holds the
    // old value): the taps read the new delay while the old integer tap fades out.
    const bool crossfade = chorusDelayCurrent != chorusDelay;
    // The chorus's fields are read once: the output arrays could alias them.
    Stereo s{};
    for (int c = 0; c < 2; ++c) {
        s.line[c] = Line{chorusLine[0][c].get(), chorusLineLength};
        s.w[c] = chorusWritePos[0][c];
    }
    s.frames[0] = left;
    s.frames[1] = right;
    s.toneX1 = widened(chorusState[0][0], chorusState[1][0]);
    s.toneY1 = widened(chorusState[0][1], chorusState[1][1]);
    s.audible = both(0.0);
    // -1 on the left: the wet part of a mono source comes out in opposite phase.
    const Pair sign = lowLanes(both(-1.0), both(1.0));
    const Coefficients coefficients{both(toneB0), both(toneA1), both(chorusFeedback), sign,
                                    both(static_cast<double>(kToneGate) * kToneGate)};
    const int32_t oldDelay = std::clamp(chorusPrevDelayInt, 0, chorusLineLength - 1);
    const float dx = crossfade ? static_cast<float>(1.0 / count) : 0.0f;
    Ramp ramp(chorusDryCurrent, chorusWetCurrent, crossfade ? 0.0f : 1.0f, dryStep, wetStep, dx);
    // Gains that stepping leaves bit for bit as they are need no stepping.
    const bool steady = sameBits(chorusDryCurrent + dryStep, chorusDryCurrent) &&
                        sameBits(chorusWetCurrent + wetStep, chorusWetCurrent);
    auto chunk = crossfade ? chorusChunk<Gains::crossfading>
                 : steady  ? chorusChunk<Gains::steady>
                           : chorusChunk<Gains::ramping>;
#if defined(TARVIK_AVX2_MIX)
    if (wideVectorsInUse())
        chunk = crossfade ? chorusChunkAvx2<Gains::crossfading>
                : steady  ? chorusChunkAvx2<Gains::steady>
                          : chorusChunkAvx2<Gains::ramping>;
#endif
    const bool sharedBuffer = left == right;
    const bool planned =
        plan != nullptr && plan->valid && plan->count == count && !crossfade && !sharedBuffer;

    const SweepSettings sweepSettings = sweepSettingsOf(*this);
    uint32_t phase = planned ? plan->phaseAfter : chorusLfoPhase;
    SweepChunk sw;
    int32_t lastDelay = planned ? plan->lastDelay : 0;
    for (int32_t from = 0; from < count;) {
        const int32_t n =
            std::min({count - from, kChunkFrames, s.line[0].length - s.w[0], s.line[1].length - s.w[1]});
        if (planned) {
            chunk(s, coefficients, ramp, sw, oldDelay, from, n, false, plan->tones + 2 * from);
        } else {
            sweep(sw, n, sweepSettings, phase);
            chunk(s, coefficients, ramp, sw, oldDelay, from, n, sharedBuffer, nullptr);
            lastDelay = sw.delayAt(n - 1);
        }
        from += n;
    }
    if (planned) {
        s.toneX1 = plan->x1;
        s.toneY1 = plan->y1;
        s.audible = plan->audible;
    }
    chorusPrevDelayInt = lastDelay;
    chorusLfoPhase = phase;
    chorusLineWritten = std::min(chorusLineLength, chorusLineWritten + std::min(count, chorusLineLength));
    if (anyLane(s.audible)) chorusTail = 1;

    const float toneX1[2] = {leftOf(s.toneX1), rightOf(s.toneX1)};
    const float toneY1[2] = {leftOf(s.toneY1), rightOf(s.toneY1)};
    for (int c = 0; c < 2; ++c) {
        float y = toneY1[c];
        if (y > -kToneFlush && y < kToneFlush) y = 0.0f;
        chorusState[c][0] = toneX1[c];
        chorusState[c][1] = y;
        chorusWritePos[0][c] = s.w[c];
    }

    chorusDryCurrent = static_cast<float>(chorusDryCurrent + static_cast<double>(count) * dryStep);
    chorusWetCurrent = static_cast<float>(chorusWetCurrent + static_cast<double>(count) * wetStep);
}

Chorus::Chorus() {
    for (int s = 0; s < chorusStages; ++s)
        for (int c = 0; c < 2; ++c)
            chorusLine[s][c].reset(new float[static_cast<size_t>(chorusLineLength)]());
}

// The tone filter: a one-pole low-pass at 3500 Hz, by the bilinear transform.
void Chorus::setSampleRate(float rate) {
    constexpr float kToneHz = 3500.0f;
    const double twiceRate = 2.0 * rate;
    const float w = static_cast<float>(twiceRate * tmath::atan(tmath::kPi * kToneHz / rate));
    toneA1 = static_cast<float>((w - twiceRate) / (w + twiceRate));
    toneB0 = static_cast<float>(w / (w + twiceRate));
}

void Chorus::reset() {
    std::memset(chorusState, 0, sizeof(chorusState));
    // The lines are written from 0 upwards after a reset, so beyond what was
    // written they still hold zeros; a program change then clears kilobytes, not 400.
    for (int s = 0; s < chorusStages; ++s)
        for (int c = 0; c < 2; ++c) {
            std::fill_n(chorusLine[s][c].get(), chorusLineWritten, 0.0f);
            chorusWritePos[s][c] = 0;
        }
    chorusLineWritten = 0;
}
