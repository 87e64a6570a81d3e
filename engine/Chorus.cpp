// Chorus and dry/wet mix: one delay line per channel, both read at a point
// swept by one shared 0.55 Hz triangle, cubic interpolation, a 3500 Hz tone
// filter in the wet path and feedback into the line. Audio thread only.
#include "Tarvik850.h"

#include <algorithm>

namespace {

constexpr float kGainStepLimit = 0.001f;  // gain change per frame
constexpr float kToneGate = 0.00001f;     // tone output below this is silence and ends the tail
constexpr float kToneFlush = 0.00000001f;

// Settings shared by both channel passes of one call.
struct Sweep {
    uint32_t phase;     // triangle phase at the first frame
    float delay;        // base delay, frames
    float depth;        // sweep depth, frames
    bool crossfade;     // fade from the old integer tap to the new delay
    float gainStep[2];  // dry, wet per frame
};

struct Line {
    float* data;
    int32_t length;
    // Any offset a clamped read delay can produce lies within one length of the line.
    float at(int32_t index) const {
        if (index < 0) index += length;
        if (index >= length) index -= length;
        return data[index];
    }
};

inline float gainStep(float target, float current, int32_t count) {
    float step = static_cast<float>((static_cast<double>(target) - current) / count);
    step = std::clamp(step, -kGainStepLimit, kGainStepLimit);
    if (step > -0.000000001f && step < 0.000000001f) step = 0.0f;
    return step;
}

// One channel's delay line and tone filter while a pass runs.
struct ChannelRun {
    Line line;
    int32_t w;  // write position
    float toneX1, toneY1;
    float sign;  // -1 on the left: the wet part of a mono source comes out in opposite phase
    float* frames;
};

// Settings of one call, read once (the output arrays could alias engine fields).
struct ChorusFrame {
    int32_t k;        // integer read delay
    double f, f2, f3;  // interpolation fraction and its powers
    int32_t oldDelay;
    float x;  // crossfade position
    float dry, wet;
    double toneB0, toneA1, feedback;
};

// The five line values one frame of a channel reads.
struct Taps {
    float p, q0, q1, q2;  // around the read point; line[w - 1] is the newest input, q0 lies k frames back
    float old;            // the previous delay's integer tap, while crossfading
};

template <bool kCrossfade>
inline Taps readTaps(const ChannelRun& c, const ChorusFrame& s) {
    const int32_t w = c.w;
    Taps t{};
    const int32_t first = w - s.k - 2;
    if (first >= 0 && first + 3 < c.line.length) {  // usually no read wraps
        const float* at = c.line.data + first;
        t.q2 = at[0];
        t.q1 = at[1];
        t.q0 = at[2];
        t.p = at[3];
    } else {
        t.p = c.line.at(w - s.k + 1);
        t.q0 = c.line.at(w - s.k);
        t.q1 = c.line.at(w - s.k - 1);
        t.q2 = c.line.at(w - s.k - 2);
    }
    if (kCrossfade) t.old = c.line.at(w - s.oldDelay + 1);  // no interpolation
    return t;
}

// Writes the line and the output of one frame of a channel.
inline void writeFrame(ChannelRun& c, int32_t j, float lineValue, float out) {
    c.line.data[c.w] = lineValue;
    c.w = c.w + 1 == c.line.length ? 0 : c.w + 1;
    c.frames[j] = out;
}

// One frame of one channel; returns whether the tone output is above the gate.
template <bool kCrossfade>
inline bool chorusChannelFrame(ChannelRun& c, int32_t j, const ChorusFrame& s) {
    const Taps taps = readTaps<kCrossfade>(c, s);
    const double p = taps.p, q0 = taps.q0, q1 = taps.q1, q2 = taps.q2;
    const float c1 = static_cast<float>((q1 - p) * 0.5);
    const float c2 = static_cast<float>(2.0 * q1 + p - (5.0 * q0 + q2) * 0.5);
    const float c3 = static_cast<float>((3.0 * (q0 - q1) - p + q2) * 0.5);
    const float tap = static_cast<float>(q0 + c1 * s.f + c2 * s.f2 + c3 * s.f3);

    float m = tap;
    if (kCrossfade) m = static_cast<float>(static_cast<double>(s.x) * tap + (1.0 - s.x) * taps.old);

    float y = static_cast<float>((static_cast<double>(m) + c.toneX1) * s.toneB0 - s.toneA1 * c.toneY1);
    c.toneX1 = m;
    const bool audible = !(y > -kToneGate && y < kToneGate);
    if (!audible) y = 0.0f;
    c.toneY1 = y;

    const float in = c.frames[j];
    writeFrame(c, j, static_cast<float>(c.sign * static_cast<double>(in) + s.feedback * y),
               static_cast<float>(static_cast<double>(s.dry) * in + static_cast<double>(s.wet) * y));
    return audible;
}

// Both channels, frame by frame: they share the sweep (phase, read delay,
// interpolation fraction), the gains and the crossfade, so each is formed
// once. Returns the last frame's integer read delay.
template <bool kCrossfade>
int32_t chorusFrames(Tarvik850& e, ChannelRun (&channels)[2], int32_t count, const Sweep& s) {
    ChannelRun left = channels[0], right = channels[1];  // locals: nothing else can write them
    const float* triangle = e.triangleTable;
    const uint32_t lfoInc = e.chorusLfoInc;
    ChorusFrame frame{};
    frame.toneB0 = e.toneB0;
    frame.toneA1 = e.toneA1;
    frame.feedback = e.chorusFeedback;
    frame.dry = e.chorusDryCurrent;
    frame.wet = e.chorusWetCurrent;
    frame.x = kCrossfade ? 0.0f : 1.0f;
    frame.oldDelay = std::clamp(e.chorusPrevDelayInt, 0, left.line.length - 1);
    const float dx = kCrossfade ? static_cast<float>(1.0 / count) : 0.0f;
    const float depth = s.depth, delay = s.delay, dryStep = s.gainStep[0], wetStep = s.gainStep[1];
    uint32_t phase = s.phase;
    bool tail = false;

    for (int32_t j = 0; j < count; ++j) {
        const float t = triangle[phase >> 21];
        phase += lfoInc;
        const float d = static_cast<float>(static_cast<double>(t) * depth + delay);
        frame.k = static_cast<int32_t>(d);
        const float f = static_cast<float>(d - frame.k);
        frame.f = f;
        frame.f2 = frame.f * f;
        frame.f3 = frame.f2 * f;

        tail |= chorusChannelFrame<kCrossfade>(left, j, frame);
        tail |= chorusChannelFrame<kCrossfade>(right, j, frame);

        frame.dry += dryStep;
        frame.wet += wetStep;
        frame.x += dx;
    }
    channels[0] = left;
    channels[1] = right;
    if (tail) e.chorusTail = 1;
    e.chorusLfoPhase = phase;
    return frame.k;
}

}  // namespace

void Tarvik850::chorusStage(int32_t count, float* left, float* right, bool active) {
    Sweep s{};
    s.gainStep[0] = gainStep(chorusDryGain, chorusDryCurrent, count);
    s.gainStep[1] = gainStep(chorusWetGain, chorusWetCurrent, count);

    if (chorusDelayCurrent < 0.0f) {  // first call after construction: no crossfade
        chorusDelayCurrent = chorusDelay;
        chorusPrevDelayInt = 1;
    }
    if (chorusTail == 0 && !active) {
        chorusPrevDelayInt = 0;
        return;
    }
    chorusTail = 0;

    // A Ch-Dly change since the last call (chorusDelayCurrent still holds the
    // old value): the taps read the new delay while the old integer tap fades out.
    s.crossfade = chorusDelayCurrent != chorusDelay;
    s.phase = chorusLfoPhase;
    // Keep the whole read span inside the line (D + depth + 3 < length); only
    // rates above 192 kHz with long settings reach the limit.
    // Negative or NaN settings read the newest frames.
    const float limit = static_cast<float>(chorusLineLength - 4);
    s.depth = chorusModDepth >= 0.0f ? std::min(chorusModDepth, limit) : 0.0f;
    s.delay = chorusDelay >= 0.0f ? std::min(chorusDelay, limit - s.depth) : 0.0f;

    ChannelRun ch[2];
    for (int c = 0; c < 2; ++c) {
        ch[c].line = Line{chorusLine[0][c].get(), chorusLineLength};
        ch[c].w = chorusWritePos[0][c];
        ch[c].toneX1 = chorusState[c][0];
        ch[c].toneY1 = chorusState[c][1];
        ch[c].sign = c == 0 ? -1.0f : 1.0f;
        ch[c].frames = c == 0 ? left : right;
    }
    chorusPrevDelayInt = s.crossfade ? chorusFrames<true>(*this, ch, count, s) : chorusFrames<false>(*this, ch, count, s);
    for (int c = 0; c < 2; ++c) {
        float y = ch[c].toneY1;
        if (y > -kToneFlush && y < kToneFlush) y = 0.0f;
        chorusState[c][0] = ch[c].toneX1;
        chorusState[c][1] = y;
        chorusWritePos[0][c] = ch[c].w;
    }

    chorusDryCurrent = static_cast<float>(chorusDryCurrent + static_cast<double>(count) * s.gainStep[0]);
    chorusWetCurrent = static_cast<float>(chorusWetCurrent + static_cast<double>(count) * s.gainStep[1]);
}
