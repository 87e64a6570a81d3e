// Parameter mapping: normalised values into working fields. Arithmetic is in
// double; each result is stored as float unless the field is an integer.
#include "Tarvik850.h"

#include <algorithm>

#include "Saturate.h"
#include "TarvikMath.h"

namespace {

constexpr float kSettingFactor = 100.01f;  // n x 0.01 sent as a float comes back as n
constexpr float kMixRounding = 0.01f;
constexpr int32_t kMaxBendRange = 1024;    // semitones; keeps the shell's int32 bend product in range
constexpr int32_t kGlideFrames = 2000;

enum : int32_t {
    kEg1First = 8,
    kEg2First = 14,
    kCutoff = 20,
    kEg3First = 26,
    kOsc1FootageFirst = 32,
    kOsc2FootageFirst = 36,
    kPolyphonySetting = 65,
    kBendRangeSetting = 66,
};

float narrow(double v) { return static_cast<float>(v); }

// The float mappings take x within the range their formulas are made for;
// beyond it some turn the sound non-finite or unstable (a negative rate or
// resonance, a chorus mix above 2, feedback above 1, a negative key track).
// Envelopes keep values up to 2, which the factory bank holds ("EG3-Slp").
// Switches and the integer mappings apply any value as written.
float within(float x, float hi) { return x > 0.0f ? (x < hi ? x : hi) : 0.0f; }
float unit(float x) { return within(x, 1.0f); }

int32_t semitones(float x) { return sat::toInt32(-12 - static_cast<int64_t>(sat::trunc<int32_t>(-24.0 * x))); }
int32_t fineUnits(float x) { return sat::toInt32(static_cast<int64_t>(sat::trunc<int32_t>(128.0 * x)) - 64); }
int32_t romMix(float x) { return std::clamp(sat::trunc<int32_t>(128.0 * x + kMixRounding), 0, 128); }

float oscillatorLevel(float x) {
    const float level = narrow(static_cast<double>(x) * x);
    return level < 0.0001f ? 0.0001f : level;
}

void setFootageBit(uint8_t& mask, int32_t bit, float x) {
    mask = static_cast<uint8_t>(mask & ~(1u << bit));
    if (x > 0.0f) mask = static_cast<uint8_t>(mask | (1u << bit));
}

}  // namespace

float Tarvik850::expMap(float x, float a, float b) const {
    const float ratio = narrow(static_cast<double>(b) / a);
    const float logRatio = narrow(tmath::log(ratio));
    const float product = narrow(static_cast<double>(x) * logRatio);
    const float power = narrow(tmath::exp(product));
    return narrow(static_cast<double>(power) * a);
}

// Level change per frame for a full 0..1 sweep in expMap(x, a, b) milliseconds.
float Tarvik850::envelopeRate(float x, float a, float b) const {
    const float ms = expMap(x, a, b);
    return narrow(1000.0 / (static_cast<double>(ms) * sampleRate));
}

void Tarvik850::setParameter(int32_t index, float x) {
    // The three envelopes share one layout of six parameters.
    auto envelope = [this, x = within(x, 2.0f)](EnvelopeSettings& eg, int32_t slot) {
        switch (slot) {
            case 0: eg.rates[0] = envelopeRate(x, 2.0f, 14000.0f); break;
            case 1: eg.rates[1] = envelopeRate(x, 2.0f, 14000.0f); break;
            case 2:
                eg.targets[0] = 1.0f;
                eg.targets[1] = x;
                break;
            case 3: eg.rates[2] = envelopeRate(x, 2.0f, 14000.0f); break;
            case 4: eg.targets[2] = x; break;
            default: eg.releaseRate = envelopeRate(x, 2.0f, 9500.0f); break;
        }
    };

    // Oscillators 1 and 2: Semi, Fine, Mix, Lvl each.
    if (index >= 0 && index < 8) {
        const bool first = index < 4;
        switch (index % 4) {
            case 0: (first ? semi1 : semi2) = semitones(x); break;
            case 1: (first ? fine1 : fine2) = fineUnits(x); break;
            case 2:
                (first ? mix1 : mix2) = romMix(x);
                rebuildWaves();
                break;
            default: (first ? level1 : level2) = oscillatorLevel(unit(x)); break;
        }
        return;
    }
    if (index >= kEg1First && index < kEg1First + 6) return envelope(eg1, index - kEg1First);
    if (index >= kEg2First && index < kEg2First + 6) return envelope(eg2, index - kEg2First);
    if (index >= kEg3First && index < kEg3First + 6) return envelope(eg3, index - kEg3First);
    if (index >= kOsc1FootageFirst && index < kOsc1FootageFirst + 4) {
        setFootageBit(footageMask1, index - kOsc1FootageFirst, x);
        return rebuildWaves();
    }
    if (index >= kOsc2FootageFirst && index < kOsc2FootageFirst + 4) {
        setFootageBit(footageMask2, index - kOsc2FootageFirst, x);
        return rebuildWaves();
    }

    switch (index) {
        case kCutoff:
            cutoffTarget = unit(x);
            cutoffStep = narrow((static_cast<double>(cutoffTarget) - cutoffCurrent) / kGlideFrames);
            cutoffGlideCount = kGlideFrames;
            cutoffGlidePending = 1;
            break;
        case 21: resonance = expMap(unit(x), 0.707f, 64.0f); break;
        case 22: filterKeyTrack = unit(x); break;
        case 23: filterVelSens = unit(x); break;
        case 24: filterEgAmount = narrow(0.99 * unit(x) + 0.01); break;
        case 25: filterModWheel = unit(x); break;
        case 40: multiTrigger = x > 0.0f ? 1 : 0; break;
        case 41: filterInvert = x > 0.4f ? 1 : 0; break;  // in float: exactly 0.4f is off
        case 42: dualVoice = x > 0.0f ? 1 : 0; break;
        case 43: reservedSwitch = sat::trunc<int32_t>(1.01 * x); break;
        case 44: noiseLevel = narrow(unit(x) * 0.5 / 32768.0); break;
        case 45: {
            const float half = narrow(unit(x) / 2.0);
            chorusDryGain = narrow(tmath::sqrt(1.0 - half));
            chorusWetGain = narrow(tmath::sqrt(half));
            break;
        }
        case 46: {
            const float ms = narrow(250.0 * x + 1.5);
            chorusDelay = narrow(static_cast<double>(ms) * sampleRate * 0.001);
            chorusLfoInc = static_cast<uint32_t>(sat::trunc<int64_t>(phasePerHz * 0.55));  // 0.55 Hz
            break;
        }
        case 47: volume = narrow(static_cast<double>(unit(x)) * unit(x)); break;
        case 48: mgFrequency = expMap(unit(x), 0.1f, 40.0f); break;
        case 49: mgDelaySamples = sat::trunc<int32_t>(static_cast<double>(sampleRate) * x); break;
        case 50: mgSlope = unit(x); break;
        case 51: mgToPitch = unit(x); break;
        case 52: mgToCutoff = unit(x); break;
        case 53: mgVelocity = unit(x); break;
        case 54: modWheel = unit(x); break;
        case 55: pan1 = narrow(2.0 * x - 1.0); break;
        case 56: pan2 = narrow(2.0 * x - 1.0); break;
        case 57: chorusFeedback = unit(x); break;
        case 58: {
            const float ms = narrow(4.5 * x);
            chorusModDepth = narrow(static_cast<double>(ms) * sampleRate * 0.001);
            break;
        }
        case kPolyphonySetting: setPolyphony(sat::trunc<int32_t>(static_cast<double>(kSettingFactor) * x)); break;
        case kBendRangeSetting:
            bendRange = std::clamp(sat::trunc<int32_t>(static_cast<double>(kSettingFactor) * x), 0, kMaxBendRange);
            break;
        default: break;  // 59..64 are editor slots; anything else is unknown
    }
}
