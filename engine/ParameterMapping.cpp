// Parameter mapping: normalised values (0..1) into the blocks' settings, in
// their units (frames, Hz, rates per frame, Q). Arithmetic is in double; each
// result is stored as float unless the field is an integer. Between render
// calls.
#include <algorithm>

#include "Parameters.h"
#include "Saturate.h"
#include "SynthEngine.h"
#include "TarvikMath.h"
#include "WaveRom.h"

namespace {

constexpr float kSettingFactor = 100.01f;  // n x 0.01 sent as a float comes back as n
constexpr float kMixRounding = 0.01f;
constexpr int32_t kMaxBendRange = 1024;  // semitones; keeps the shell's int32 bend product in range
constexpr int32_t kGlideFrames = 2000;

float narrow(double v) { return static_cast<float>(v); }

// The float mappings take x within the range their formulas are made for;
// beyond it some turn the sound non-finite or unstable (a negative rate or
// filter.resonance, a chorus mix above 2, feedback above 1, a negative key track).
// Envelopes keep values up to 2, which the factory bank holds ("EG3-Slp").
// Switches and the integer mappings apply any value as written.
float within(float x, float hi) { return x > 0.0f ? (x < hi ? x : hi) : 0.0f; }
float unit(float x) { return within(x, 1.0f); }

// The row's span in double, as the linear mappings multiply by it.
double span(const param::Row& row) { return static_cast<double>(row.high - row.low); }

int32_t semitones(const param::Row& row, float x) {
    const auto low = static_cast<int64_t>(row.low);
    return sat::toInt32(low - static_cast<int64_t>(sat::trunc<int32_t>(-span(row) * x)));
}
int32_t fineUnits(const param::Row& row, float x) {
    const auto low = static_cast<int64_t>(row.low);
    return sat::toInt32(static_cast<int64_t>(sat::trunc<int32_t>(span(row) * x)) + low);
}
int32_t romMix(float x) { return std::clamp(sat::trunc<int32_t>(128.0 * x + kMixRounding), 0, 128); }

float oscillatorLevel(float x) {
    const float level = narrow(static_cast<double>(x) * x);
    return level < 0.0001f ? 0.0001f : level;
}

void setFootageBit(uint8_t& mask, int32_t bit, bool on) {
    mask = static_cast<uint8_t>(mask & ~(1u << bit));
    if (on) mask = static_cast<uint8_t>(mask | (1u << bit));
}

// log(high / low) of every row as expMap narrows it. The log is the costly
// part of a mapping and depends on the table alone, so it is worked out once
// per process, while the first engine is made (never on the audio thread).
struct LogRatios {
    float of[kParamTableSize];
    LogRatios() {
        for (int i = 0; i < kParamTableSize; ++i) {
            const param::Row& row = param::kRows[i];
            of[i] = narrow(tmath::log(narrow(static_cast<double>(row.high) / row.low)));
        }
    }
};

const LogRatios& logRatios() {
    static const LogRatios ratios;
    return ratios;
}

}  // namespace

// exp(x log(high / low)) times low, of row `index`.
float SynthEngine::expMap(float x, int32_t index) const {
    const float logRatio = logRatios().of[index];
    const float product = narrow(static_cast<double>(x) * logRatio);
    const float power = narrow(tmath::exp(product));
    return narrow(static_cast<double>(power) * param::kRows[index].low);
}

// Level change per frame for a full 0..1 sweep in expMap(x, index) milliseconds.
float SynthEngine::envelopeRate(float x, int32_t index) const {
    const float ms = expMap(x, index);
    return narrow(1000.0 / (static_cast<double>(ms) * sampleRateHz));
}

void SynthEngine::setParameter(int32_t index, float x) {
    using namespace param;
    // The three envelopes share one layout of six parameters, named here as EG1's.
    auto envelope = [this, x = within(x, 2.0f)](EnvelopeSettings& eg, int32_t i, int32_t first) {
        switch (kEg1Atk + (i - first)) {
            case kEg1Atk: eg.rates[0] = envelopeRate(x, i); break;
            case kEg1Dec: eg.rates[1] = envelopeRate(x, i); break;
            case kEg1Bp:
                eg.targets[0] = 1.0f;
                eg.targets[1] = x;
                break;
            case kEg1Slp: eg.rates[2] = envelopeRate(x, i); break;
            case kEg1Sus: eg.targets[2] = x; break;
            default: eg.releaseRate = envelopeRate(x, i); break;
        }
    };

    // Oscillators 1 and 2: Semi, Fine, Mix, Lvl each, named here as oscillator 1's.
    if (index >= kOsc1Semi && index <= kOsc2Lvl) {
        const bool first = index <= kOsc1Lvl;
        switch (kOsc1Semi + (index - (first ? kOsc1Semi : kOsc2Semi))) {
            case kOsc1Semi:
                (first ? oscillators.semi1 : oscillators.semi2) = semitones(kRows[index], x);
                break;
            case kOsc1Fine:
                (first ? oscillators.fine1 : oscillators.fine2) = fineUnits(kRows[index], x);
                break;
            case kOsc1Mix:
                (first ? oscillators.mix1 : oscillators.mix2) = romMix(x);
                oscillators.rebuildWaves();
                break;
            default: (first ? oscillators.level1 : oscillators.level2) = oscillatorLevel(unit(x)); break;
        }
        return;
    }
    if (index >= kEg1Atk && index <= kEg1Rel) return envelope(pool.eg1, index, kEg1Atk);
    if (index >= kEg2Atk && index <= kEg2Rel) return envelope(pool.eg2, index, kEg2Atk);
    if (index >= kEg3Atk && index <= kEg3Rel) return envelope(filter.eg3, index, kEg3Atk);
    if (index >= kOsc1Foot2 && index <= kOsc1Foot16) {
        setFootageBit(oscillators.footageMask1, index - kOsc1Foot2, x > switchThreshold(index));
        return oscillators.rebuildWaves();
    }
    if (index >= kOsc2Foot2 && index <= kOsc2Foot16) {
        setFootageBit(oscillators.footageMask2, index - kOsc2Foot2, x > switchThreshold(index));
        return oscillators.rebuildWaves();
    }

    switch (index) {
        case kFltFrq:
            filter.cutoffTarget = unit(x);
            filter.cutoffStep =
                narrow((static_cast<double>(filter.cutoffTarget) - filter.cutoffCurrent) / kGlideFrames);
            filter.cutoffGlideCount = kGlideFrames;
            filter.cutoffGlidePending = 1;
            break;
        case kFltRes: filter.resonance = expMap(unit(x), kFltRes); break;
        case kFltKbt: filter.filterKeyTrack = unit(x); break;
        case kFltVel: filter.filterVelSens = unit(x); break;
        case kFltEg: filter.filterEgAmount = narrow(0.99 * unit(x) + 0.01); break;
        case kFltModW: filter.filterModWheel = unit(x); break;
        case kTrigger: pool.multiTrigger = x > switchThreshold(index) ? 1 : 0; break;
        case kFiltInv: filter.filterInvert = x > switchThreshold(index) ? 1 : 0; break;
        case kDualVoice: pool.dualVoice = x > switchThreshold(index) ? 1 : 0; break;
        case kReserved: reserved = sat::trunc<int32_t>(1.01 * x); break;
        case kNoise: filter.noiseLevel = narrow(unit(x) * 0.5 / kSampleFullScale); break;
        case kChorus: {
            const float half = narrow(unit(x) / 2.0);
            chorus.chorusDryGain = narrow(tmath::sqrt(1.0 - half));
            chorus.chorusWetGain = narrow(tmath::sqrt(half));
            break;
        }
        case kChDly: {
            const float ms = narrow(span(kRows[kChDly]) * x + kRows[kChDly].low);
            chorus.chorusDelay = narrow(static_cast<double>(ms) * sampleRateHz * 0.001);
            chorus.chorusLfoInc =
                static_cast<uint32_t>(sat::trunc<int64_t>(phaseStepPerHz * 0.55));  // 0.55 Hz
            break;
        }
        case kVolume: volumeGain = narrow(static_cast<double>(unit(x)) * unit(x)); break;
        case kModFrq: modulation.mgFrequency = expMap(unit(x), kModFrq); break;
        case kModDelay:
            modulation.mgDelaySamples = sat::trunc<int32_t>(static_cast<double>(sampleRateHz) * x);
            break;
        case kModSlope: modulation.mgSlope = unit(x); break;
        case kModDco: modulation.mgToPitch = unit(x); break;
        case kModVcf: modulation.mgToCutoff = unit(x); break;
        case kModVel: modulation.mgVelocity = unit(x); break;
        case kModwheel: modulation.modWheel = unit(x); break;
        case kPanOsc1: pool.pan1 = narrow(span(kRows[kPanOsc1]) * x + kRows[kPanOsc1].low); break;
        case kPanOsc2: pool.pan2 = narrow(span(kRows[kPanOsc2]) * x + kRows[kPanOsc2].low); break;
        case kChFbk: chorus.chorusFeedback = unit(x); break;
        case kChMod: {
            const float ms = narrow(static_cast<double>(kRows[kChMod].high) * x);
            chorus.chorusModDepth = narrow(static_cast<double>(ms) * sampleRateHz * 0.001);
            break;
        }
        case kPolyphony: setPolyphony(sat::trunc<int32_t>(static_cast<double>(kSettingFactor) * x)); break;
        case kBendRange:
            bendRangeSemitones =
                std::clamp(sat::trunc<int32_t>(static_cast<double>(kSettingFactor) * x), 0, kMaxBendRange);
            break;
        default: break;  // the editor-only entries map to nothing; anything else is unknown
    }
}
