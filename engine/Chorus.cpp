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

// sign: -1 writes the left line inverted, so the wet part of a mono source
// comes out in opposite phase on the two sides. Returns the last frame's
// integer read delay.
int32_t channelPass(Tarvik850& e, int channel, float sign, float* frames, int32_t count, const Sweep& s) {
    const Line line{e.chorusLine[0][channel].get(), e.chorusLineLength};
    float* tone = e.chorusState[channel];  // toneX1, toneY1
    int32_t w = e.chorusWritePos[0][channel];
    uint32_t phase = s.phase;
    float dry = e.chorusDryCurrent;
    float wet = e.chorusWetCurrent;
    float x = s.crossfade ? 0.0f : 1.0f;
    const float dx = s.crossfade ? static_cast<float>(1.0 / count) : 0.0f;
    const int32_t oldDelay = std::clamp(e.chorusPrevDelayInt, 0, line.length - 1);
    int32_t k = 0;

    for (int32_t j = 0; j < count; ++j) {
        const float t = e.triangleTable[phase >> 21];
        phase += e.chorusLfoInc;
        const float d = static_cast<float>(static_cast<double>(t) * s.depth + s.delay);
        k = static_cast<int32_t>(d);
        const float f = static_cast<float>(d - k);

        // line[w - 1] is the newest input; q0 lies k frames back.
        const double p = line.at(w - k + 1);
        const double q0 = line.at(w - k);
        const double q1 = line.at(w - k - 1);
        const double q2 = line.at(w - k - 2);
        const float c1 = static_cast<float>((q1 - p) * 0.5);
        const float c2 = static_cast<float>(2.0 * q1 + p - (5.0 * q0 + q2) * 0.5);
        const float c3 = static_cast<float>((3.0 * (q0 - q1) - p + q2) * 0.5);
        const double f2 = static_cast<double>(f) * f;
        const float tap = static_cast<float>(q0 + c1 * static_cast<double>(f) + c2 * f2 + c3 * (f2 * f));

        float m = tap;
        if (s.crossfade) {
            const double old = line.at(w - oldDelay + 1);  // no interpolation
            m = static_cast<float>(static_cast<double>(x) * tap + (1.0 - x) * old);
        }

        float y = static_cast<float>((static_cast<double>(m) + tone[0]) * e.toneB0 -
                                     static_cast<double>(e.toneA1) * tone[1]);
        tone[0] = m;
        if (y > -kToneGate && y < kToneGate)
            y = 0.0f;
        else
            e.chorusTail = 1;
        tone[1] = y;

        const float in = frames[j];
        line.data[w] =
            static_cast<float>(sign * static_cast<double>(in) + static_cast<double>(e.chorusFeedback) * y);
        if (++w == line.length) w = 0;
        frames[j] = static_cast<float>(static_cast<double>(dry) * in + static_cast<double>(wet) * y);

        dry += s.gainStep[0];
        wet += s.gainStep[1];
        x += dx;
    }

    if (tone[1] > -kToneFlush && tone[1] < kToneFlush) tone[1] = 0.0f;
    e.chorusWritePos[0][channel] = w;
    if (channel == 0) e.chorusLfoPhase = phase;
    return k;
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

    channelPass(*this, 0, -1.0f, left, count, s);
    chorusPrevDelayInt = channelPass(*this, 1, 1.0f, right, count, s);

    chorusDryCurrent = static_cast<float>(chorusDryCurrent + static_cast<double>(count) * s.gainStep[0]);
    chorusWetCurrent = static_cast<float>(chorusWetCurrent + static_cast<double>(count) * s.gainStep[1]);
}
