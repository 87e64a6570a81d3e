// The render loop: slice pipeline and voice pass. Audio thread only.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "ChorusTaps.h"
#include "Envelope.h"
#include "EnvelopePasses.h"
#include "FilterStage.h"
#include "Oscillator.h"
#include "OutputGuard.h"
#include "Saturate.h"
#include "SynthEngine.h"
#include "TarvikMath.h"

namespace {

bool processorHasAvx2() {
#if defined(TARVIK_AVX2_MIX)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

// Whether the AVX2 paths run: where the processor has them, unless turned off.
std::atomic<bool> wideVectors{processorHasAvx2()};

struct PanGains {
    float left, right;
};

// Equal power: both gains equal `gain` at the centre, sqrt(2) x gain at a side.
PanGains panLaw(float position, float gain) {
    const double c = std::clamp(static_cast<double>(position) + 1.0, 0.0, 2.0);
    const float left = static_cast<float>(tmath::sqrt(2.0 - c));
    const float right = static_cast<float>(tmath::sqrt(c));
    return {left * gain, right * gain};
}

// Per-slice constants of the voice pass.
struct SliceConstants {
    PanGains osc1, osc2;                  // at the set pans
    PanGains osc1Mirrored, osc2Mirrored;  // for the second voice of a dual pair
    float bendB, bendA;                   // ~10 Hz one-pole bend smoother
    float pitchModDepth;                  // pitch units per unit of modulation
    float pitchBend;                      // the bend's input, pitch units
    float cutoffStep;                     // the filter stage's glide per frame
    const Oscillators* oscillators;       // settings, waves and pitch table
    const KeyPitches* tuning;             // each key's pitch; null for 12-TET at A 440
};

// Frames the voice pass works on at a time, in stack scratch.
constexpr int32_t kRunFrames = kSliceRun;
static_assert(kRunFrames <= kSideBySideFrames, "the envelope passes take a run at once");

// One oscillator while a voice renders.
struct OscillatorRun {
    uint32_t phase;
    int32_t pitch;
    const int16_t* wave;
    float amp;
};

// Everything of one voice that moves frame by frame, held in locals for the slice.
struct VoiceRun {
    OscillatorRun osc1, osc2;
    EnvelopeState eg1, eg2;
    float bendIn, bend;
    PanGains pan1, pan2;
    float* formedGains1;  // EG1/EG2 gains of the whole run, formed ahead, or null
    float* formedGains2;
};

inline float bendStep(const SliceConstants& k, float pitchBend, float bendIn, float bend) {
    return static_cast<float>(k.bendB * (static_cast<double>(pitchBend) + bendIn) -
                              static_cast<double>(k.bendA) * bend);
}

inline bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline int32_t pitchOffset(float modulation, float depth, float bend) {
    return sat::trunc<int32_t>(static_cast<float>(static_cast<double>(modulation) * depth + bend));
}

// Frames of a run that share one pitch offset.
struct OffsetSegment {
    int32_t from, count, offset;
};

// offsets[0..n) as segments of equal offset; returns their number.
int32_t segmentsOf(const int32_t* offsets, int32_t n, OffsetSegment* segments) {
    int32_t count = 0;
    for (int32_t j = 0; j < n;) {
        int32_t end = j + 1;
        while (end < n && offsets[end] == offsets[j]) ++end;
        segments[count++] = {j, end - j, offsets[j]};
        j = end;
    }
    return count;
}

// Pitch offsets of one run of frames for voices whose bend smoother has
// settled on `bend`: usually every voice, so they are formed once.
struct SharedOffsets {
    int32_t from = 0, count = 0;  // frames of the slice covered
    bool valid = false;
    float bend = 0.0f;
    const float* modulation = nullptr;  // from frame `from` on
    OffsetSegment segments[kRunFrames];
    int32_t segmentCount = 0;
};

// Phase of each of the frames [first, first + n) of a run, for one
// oscillator. Within a segment the increment is one value, so the phases are
// a plain integer progression. Up to seven entries past n may be written.
void phasesFromSegments(OscillatorRun& osc, const uint32_t* table, const OffsetSegment* segments,
                        int32_t segmentCount, int32_t first, int32_t n, uint32_t* phases,
                        [[maybe_unused]] bool wide) {
    uint32_t phase = osc.phase;
    const int32_t last = first + n;
    for (int32_t s = 0; s < segmentCount; ++s) {
        const int32_t a = std::max(segments[s].from, first);
        const int32_t b = std::min(segments[s].from + segments[s].count, last);
        if (a >= b) continue;
        const uint32_t inc = phaseIncrement(table, osc.pitch, segments[s].offset);
#if defined(TARVIK_AVX2_MIX)
        if (wide) {
            phase = fillPhasesAvx2(phase, inc, phases + (a - first), b - a);
            continue;
        }
#endif
        phase = fillPhases(phase, inc, phases + (a - first), b - a);
    }
    osc.phase = phase;
}

// Frames [from, from + n) of one voice, inside the run `shared` covers, with
// no note event inside; mixed into the outputs.
void voiceFrames(const VoicePool& e, VoiceRun& r, const SliceConstants& k, bool steadyModulation,
                 int32_t from, int32_t n, float* left, float* right, SharedOffsets& shared) {
    const float pitchBend = k.pitchBend;

    // Pitch offset of each frame: bend smoother plus modulation. Once the
    // smoother has settled (its next value is its present one) its value
    // holds; with no modulation reaching the pitch either, every frame has
    // the same offset.
    const bool settled = r.bendIn == pitchBend && sameBits(bendStep(k, pitchBend, r.bendIn, r.bend), r.bend);
    const OffsetSegment* segments;
    int32_t segmentCount, first = 0;
    OffsetSegment own[kRunFrames];
    int32_t offsets[kRunFrames];
    if (settled && !steadyModulation) {
        if (!shared.valid || !sameBits(shared.bend, r.bend)) {
            for (int32_t j = 0; j < shared.count; ++j)
                offsets[j] = pitchOffset(shared.modulation[j], k.pitchModDepth, r.bend);
            shared.segmentCount = segmentsOf(offsets, shared.count, shared.segments);
            shared.valid = true;
            shared.bend = r.bend;
        }
        segments = shared.segments;
        segmentCount = shared.segmentCount;
        first = from - shared.from;
    } else if (!settled) {
        float bendIn = r.bendIn, bend = r.bend;
        for (int32_t j = 0; j < n; ++j) {
            bend = bendStep(k, pitchBend, bendIn, bend);
            bendIn = pitchBend;
            offsets[j] = pitchOffset(shared.modulation[from - shared.from + j], k.pitchModDepth, bend);
        }
        r.bendIn = bendIn;
        r.bend = bend;
        segmentCount = segmentsOf(offsets, n, own);
        segments = own;
    } else {
        own[0] = {0, n, sat::trunc<int32_t>(r.bend)};
        segments = own;
        segmentCount = 1;
    }

    uint32_t phases1[kRunFrames + 7], phases2[kRunFrames + 7];  // room for the fill's overrun
    const bool wide = wideVectors.load(std::memory_order_relaxed);
    phasesFromSegments(r.osc1, k.oscillators->phaseIncTable, segments, segmentCount, first, n, phases1, wide);
    phasesFromSegments(r.osc2, k.oscillators->phaseIncTable, segments, segmentCount, first, n, phases2, wide);

    float own1[kRunFrames], own2[kRunFrames];
    const float* u1 = own1;
    const float* u2 = own2;
    if (r.formedGains1 != nullptr) {
        u1 = r.formedGains1 + (from - shared.from);
        u2 = r.formedGains2 + (from - shared.from);
    } else {
        amplitudeEnvelopeGains(r.eg1, e.eg1, own1, n);
        amplitudeEnvelopeGains(r.eg2, e.eg2, own2, n);
    }
    const VoicePan pan{r.pan1.left, r.pan2.left, r.pan1.right, r.pan2.right};
#if defined(TARVIK_AVX2_MIX)
    if (wide) {
        mixVoiceAvx2(r.osc1.wave, phases1, r.osc1.amp, u1, r.osc2.wave, phases2, r.osc2.amp, u2, pan,
                     left + from, right + from, n);
        return;
    }
#endif
    mixVoice(r.osc1.wave, phases1, r.osc1.amp, u1, r.osc2.wave, phases2, r.osc2.amp, u2, pan, left + from,
             right + from, n);
}

void startNote(const VoicePool& e, const SliceConstants& k, Voice& voice, VoiceRun& r) {
    voice.startOffset = -1;
    voice.released = 0;
    const OscillatorStart o1 = oscillatorStart(voice, k.oscillators->semi1, k.oscillators->fine1,
                                               k.oscillators->level1, k.oscillators->waveLevel1, k.tuning);
    const OscillatorStart o2 = oscillatorStart(voice, k.oscillators->semi2, k.oscillators->fine2,
                                               k.oscillators->level2, k.oscillators->waveLevel2, k.tuning);
    r.osc1 = {o1.phase, o1.pitch, o1.wave, o1.amp};
    r.osc2 = {o2.phase, o2.pitch, o2.wave, o2.amp};
    envelopeStart(r.eg1, e.eg1);
    envelopeStart(r.eg2, e.eg2);
}

// EG1/EG2 gains of the run, across voices at once, for every voice with no
// note event inside it.
struct RunEnvelopeGains {
    float eg1[kMaxVoices][kRunFrames];
    float eg2[kMaxVoices][kRunFrames];
};

void formEnvelopeGains(const VoicePool& e, int32_t voiceCount, const SharedOffsets& shared, VoiceRun* runs,
                       RunEnvelopeGains& formed) {
    struct Group {
        EnvelopeState* egs[2 * kMaxVoices];
        const EnvelopeSettings* settings[2 * kMaxVoices];
        float rates[2 * kMaxVoices];
        float* gains[2 * kMaxVoices];
        int32_t count = 0;
        void add(EnvelopeState& eg, const EnvelopeSettings& s, float* out) {
            egs[count] = &eg;
            settings[count] = &s;
            rates[count] = s.releaseRate;
            gains[count++] = out;
        }
    } releasing, staged;
    const int32_t last = shared.from + shared.count;
    auto inside = [&](int32_t offset) { return offset >= shared.from && offset < last; };
    for (int32_t i = 0; i < voiceCount; ++i) {
        const Voice& voice = e.voices[i];
        if (voice.active == 0) continue;
        VoiceRun& r = runs[i];
        if (inside(voice.startOffset) || inside(voice.releaseOffset)) {
            r.formedGains1 = r.formedGains2 = nullptr;
            continue;
        }
        r.formedGains1 = formed.eg1[i];
        r.formedGains2 = formed.eg2[i];
        (r.eg1.phase == Releasing ? releasing : staged).add(r.eg1, e.eg1, r.formedGains1);
        (r.eg2.phase == Releasing ? releasing : staged).add(r.eg2, e.eg2, r.formedGains2);
    }
#if defined(TARVIK_AVX2_MIX)
    if (wideVectors.load(std::memory_order_relaxed)) {
        releaseGainsSideBySideAvx2(releasing.egs, releasing.rates, releasing.gains, releasing.count,
                                   shared.count);
        stageGainsSideBySideAvx2(staged.egs, staged.settings, staged.gains, staged.count, shared.count);
        return;
    }
#endif
    releaseGainsSideBySide(releasing.egs, releasing.rates, releasing.gains, releasing.count, shared.count);
    stageGainsSideBySide(staged.egs, staged.settings, staged.gains, staged.count, shared.count);
}

// Frames [shared.from, shared.from + shared.count) of one voice, split at its
// events: the start acts before its frame is rendered, the release after
// (its frame's gains are formed first).
void voiceRun(const VoicePool& e, Voice& voice, VoiceRun& r, const SliceConstants& k, bool steadyModulation,
              float* left, float* right, SharedOffsets& shared) {
    const int32_t last = shared.from + shared.count;
    for (int32_t j = shared.from; j < last;) {
        if (j == voice.startOffset) startNote(e, k, voice, r);
        int32_t end = last;
        if (voice.startOffset > j) end = std::min(end, voice.startOffset);
        const bool releaseInside = voice.releaseOffset >= j && voice.releaseOffset < end;
        if (releaseInside) end = voice.releaseOffset + 1;
        voiceFrames(e, r, k, steadyModulation, j, end - j, left, right, shared);
        if (releaseInside) {
            amplitudeEnvelopeRelease(r.eg1);
            amplitudeEnvelopeRelease(r.eg2);
            voice.released = 1;
        }
        j = end;
    }
}

VoiceRun loadRun(const Voice& voice, const SliceConstants& k) {
    const bool mirrored = (voice.dualIndex & 1) != 0;
    VoiceRun r;
    r.osc1 = {voice.phase1, voice.pitch1, voice.wave1, voice.amp1};
    r.osc2 = {voice.phase2, voice.pitch2, voice.wave2, voice.amp2};
    r.eg1 = voice.eg1;
    r.eg2 = voice.eg2;
    r.bendIn = voice.bendIn1;
    r.bend = voice.bendSmoothed;
    r.pan1 = mirrored ? k.osc1Mirrored : k.osc1;
    r.pan2 = mirrored ? k.osc2Mirrored : k.osc2;
    r.formedGains1 = r.formedGains2 = nullptr;
    return r;
}

void storeRun(Voice& voice, VoiceRun& r) {
    // A voice whose note starts in a later slice keeps its place.
    if (voice.startOffset < 0 && r.eg1.phase == Releasing && r.eg1.level <= 0.0f && r.eg2.level <= 0.0f) {
        voice.active = 0;
        r.eg1.level = 0.0f;
        r.eg2.level = 0.0f;
    }
    voice.phase1 = r.osc1.phase;
    voice.phase2 = r.osc2.phase;
    voice.pitch1 = r.osc1.pitch;
    voice.pitch2 = r.osc2.pitch;
    voice.wave1 = r.osc1.wave;
    voice.wave2 = r.osc2.wave;
    voice.amp1 = r.osc1.amp;
    voice.amp2 = r.osc2.amp;
    voice.bendIn1 = r.bendIn;
    voice.bendSmoothed = r.bend;
    voice.eg1 = r.eg1;
    voice.eg2 = r.eg2;
}

// The voice pass of one slice, a run of at most kRunFrames frames at a time
// across all voices (each frame still sums the voices in index order).
class VoicePass {
public:
    VoicePass(VoicePool& engine, int32_t voiceCount, int32_t sliceCount, const SliceConstants& constants)
        : e(engine), voices(voiceCount), count(sliceCount), k(constants) {
        for (int32_t i = 0; i < voices; ++i) {
            Voice& voice = e.voices[i];
            if (voice.active == 0) continue;
            voice.age += static_cast<uint32_t>(count);
            glideIncrement = static_cast<float>(0.5 * voice.filterVelFactor * k.cutoffStep);
            e.currentKey = voice.key;
            runs[i] = loadRun(voice, k);
        }
    }

    // Frames [from, from + n) of the slice; modulation[j] is the modulation
    // generator's value for frame from + j.
    void run(int32_t from, int32_t n, const float* modulation, float* left, float* right) {
        // With no modulation depth the pitch offset is the bend alone (the
        // product with a finite value is zero).
        const bool steadyModulation =
            k.pitchModDepth == 0.0f &&
            std::all_of(modulation, modulation + n, [](float x) { return std::isfinite(x); });
        SharedOffsets shared;
        shared.from = from;
        shared.count = n;
        shared.modulation = modulation;
        formEnvelopeGains(e, voices, shared, runs, envelopeGains);
        for (int32_t i = 0; i < voices; ++i)
            if (e.voices[i].active != 0)
                voiceRun(e, e.voices[i], runs[i], k, steadyModulation, left, right, shared);
    }

    void finish() {
        for (int32_t i = 0; i < voices; ++i) {
            Voice& voice = e.voices[i];
            if (voice.active != 0) storeRun(voice, runs[i]);
            voice.startOffset = voice.startOffset >= count ? voice.startOffset - count : -1;
            voice.releaseOffset = voice.releaseOffset >= count ? voice.releaseOffset - count : -1;
        }
    }

    float glideIncrement = 0.0f;  // stays 0 in a slice without an active voice

private:
    VoicePool& e;
    const int32_t voices;
    const int32_t count;
    const SliceConstants& k;
    VoiceRun runs[kMaxVoices];
    RunEnvelopeGains envelopeGains;
};

}  // namespace

bool allowWideVectors(bool allowed) {
    allowed = allowed && processorHasAvx2();
    wideVectors.store(allowed, std::memory_order_relaxed);
    return allowed;
}

bool wideVectorsInUse() { return wideVectors.load(std::memory_order_relaxed); }

void SynthEngine::renderSlice(int32_t count, float* left, float* right) {
    const int32_t voiceCount = std::clamp(polyphonyVoices, 0, kMaxVoices);  // records above are frozen

    bool active = false;
    for (int32_t i = 0; i < voiceCount; ++i) active = active || pool.voices[i].active != 0;
    std::fill_n(left, count, 0.0f);
    std::fill_n(right, count, 0.0f);
    if (filter.eg3State.phase != Releasing || filter.eg3State.level > 0.0f)
        active = true;  // the filter envelope is still open

    filter.beginSlice(count);

    chorusTaps::Plan chorusPlan;
    if (active) {
        chorus.plan(count, left, right, chorusPlan);
        pool.allReleased = 1;
        bool trigger = false;
        for (int32_t i = 0; i < voiceCount; ++i)
            if (pool.voices[i].active != 0 && pool.voices[i].released == 0) pool.allReleased = 0;
        for (int32_t i = 0; i < voiceCount; ++i)
            if (pool.voices[i].active != 0 && pool.voices[i].startOffset == 0 &&
                (pool.multiTrigger != 0 || pool.allReleased != 0))
                trigger = true;

        SliceConstants k;
        const float gain = 4.0f * volumeGain;
        k.osc1 = panLaw(pool.pan1, gain);
        k.osc2 = panLaw(pool.pan2, gain);
        k.osc1Mirrored = panLaw(-pool.pan1, gain);
        k.osc2Mirrored = panLaw(-pool.pan2, gain);
        const float bendK = 62.831852f;  // 20 pi
        const float bendS = static_cast<float>(2.0 * sampleRateHz + bendK);
        k.bendB = static_cast<float>(bendK / static_cast<double>(bendS));
        k.bendA = static_cast<float>((bendK - 2.0 * sampleRateHz) / bendS);
        k.pitchModDepth = static_cast<float>(modulation.mgToPitch * 256.0);
        k.pitchBend = pitchBendUnits;
        k.cutoffStep = filter.cutoffStep;
        k.oscillators = &oscillators;
        k.tuning = tuning();

        // Neither the voices nor the filter touch what the other reads, and
        // EG3 and the modulation generator step per frame, so the slice can
        // be worked a run at a time: the voices of a run, then its filter.
        // The filter envelope still starts or releases before the slice's
        // first filtered frame, and the generator restarts after the slice's
        // last value.
        VoicePass voicePass(pool, voiceCount, count, k);
        const float glideIncrement = voicePass.glideIncrement;
        const FilterInputs inputs = filterInputs(filter.envelopeAmount(pool.lastVelocity), glideIncrement);
        if (trigger)
            filter.eg3Start();
        else if (pool.allReleased != 0)
            filter.eg3State.phase = Releasing;

        float modulationValues[kRunFrames];
        for (int32_t from = 0; from < count; from += kRunFrames) {
            const int32_t n = std::min(kRunFrames, count - from);
            modulation.generate(n, modulationValues, pool.lastVelocity);
            voicePass.run(from, n, modulationValues, left, right);
            filterFormingChorusReads(filter, chorusPlan, from, n, count, left, right, modulationValues,
                                     inputs);
        }
        voicePass.finish();
        if (trigger) modulation.restart();  // shapes the next slice
    }

    filter.endSlice(count);
    chorus.process(count, left, right, active, &chorusPlan);
    chorus.endSlice();
    guard::guardChannels(left, right, count);
}
