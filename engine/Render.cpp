// The render loop: slice pipeline and voice pass. Audio thread only.
#include "Tarvik850.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Envelope.h"
#include "Oscillator.h"
#include "Saturate.h"
#include "TarvikMath.h"

namespace {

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
    float bendB, bendA;    // ~10 Hz one-pole bend smoother
    float pitchModDepth;   // pitch units per unit of modulation
};

EnvelopeState loadEg1(const Voice& v) { return {v.eg1Level, v.eg1Rate, v.eg1Target, v.eg1Stage, v.eg1Phase}; }
EnvelopeState loadEg2(const Voice& v) { return {v.eg2Level, v.eg2Rate, v.eg2Target, v.eg2Stage, v.eg2Phase}; }

void storeEnvelopes(Voice& v, const EnvelopeState& eg1, const EnvelopeState& eg2) {
    v.eg1Level = eg1.level;
    v.eg1Rate = eg1.rate;
    v.eg1Target = eg1.target;
    v.eg1Stage = eg1.stage;
    v.eg1Phase = eg1.phase;
    v.eg2Level = eg2.level;
    v.eg2Rate = eg2.rate;
    v.eg2Target = eg2.target;
    v.eg2Stage = eg2.stage;
    v.eg2Phase = eg2.phase;
}

// Event frames of this slice. A release at or before its note's start (a
// note-on and note-off between the same two calls) moves to the last frame,
// so the note sounds for the slice and still ends; an event beyond the slice
// happens on its last frame rather than being lost.
void placeEvents(Voice& voice, int32_t count) {
    if (voice.startOffset >= count) voice.startOffset = count - 1;
    if (voice.releaseOffset >= count) voice.releaseOffset = count - 1;
    if (voice.startOffset >= 0 && voice.releaseOffset >= 0 &&
        (voice.releaseOffset < voice.startOffset || (voice.releaseOffset == 0 && voice.startOffset == 0)))
        voice.releaseOffset = count - 1;
}

// Frames the voice pass works on at a time, in stack scratch.
constexpr int32_t kRunFrames = 128;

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
    float* releaseGains1;  // EG1/EG2 gains of the whole run, formed ahead, or null
    float* releaseGains2;
};

inline float bendStep(const SliceConstants& k, float pitchBend, float bendIn, float bend) {
    return static_cast<float>(k.bendB * (static_cast<double>(pitchBend) + bendIn) - static_cast<double>(k.bendA) * bend);
}

inline bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline int32_t pitchOffset(float modulation, float depth, float bend) {
    return sat::trunc<int32_t>(static_cast<float>(static_cast<double>(modulation) * depth + bend));
}

// Pitch offsets of one run of frames for voices whose bend smoother has
// settled on `bend`: usually every voice, so they are formed once.
struct SharedOffsets {
    int32_t from = 0, count = 0;  // frames of the slice covered
    bool valid = false;
    float bend = 0.0f;
    int32_t offsets[kRunFrames];
    int32_t lowest = 0, highest = 0;  // of offsets
};

// Whether every offset of lowest..highest keeps the oscillator's pitch inside the table.
inline bool withinTable(const OscillatorRun& osc, int32_t lowest, int32_t highest) {
    return static_cast<int64_t>(osc.pitch) + lowest >= 0 && static_cast<int64_t>(osc.pitch) + highest < kPitchTableSize;
}

// Phase of each frame of a run, for one oscillator; offsets are the pitch
// offsets of the frames (null: every frame has `steadyOffset`), all within
// lowest..highest.
void phasesOf(OscillatorRun& osc, const uint32_t* table, const int32_t* offsets, int32_t lowest, int32_t highest,
              int32_t steadyOffset, uint32_t* phases, int32_t n) {
    uint32_t phase = osc.phase;
    if (offsets == nullptr) {
        const uint32_t inc = phaseIncrement(table, osc.pitch, steadyOffset);
        for (int32_t j = 0; j < n; ++j) {
            phases[j] = phase;
            phase += inc;
        }
    } else if (withinTable(osc, lowest, highest)) {
        const uint32_t* incs = table + osc.pitch;  // no frame reaches past the table
        for (int32_t j = 0; j < n; ++j) {
            phases[j] = phase;
            phase += incs[offsets[j]];
        }
    } else {
        for (int32_t j = 0; j < n; ++j) {
            phases[j] = phase;
            phase += phaseIncrement(table, osc.pitch, offsets[j]);
        }
    }
    osc.phase = phase;
}

void offsetRange(const int32_t* offsets, int32_t n, int32_t& lowest, int32_t& highest) {
    int32_t lo = 0, hi = 0;
    for (int32_t j = 0; j < n; ++j) {
        lo = std::min(lo, offsets[j]);
        hi = std::max(hi, offsets[j]);
    }
    lowest = lo;
    highest = hi;
}

// Frames [from, from + n) of one voice, inside the run `shared` covers, with
// no note event inside; mixed into the outputs.
void voiceFrames(const Tarvik850& e, VoiceRun& r, const SliceConstants& k, bool steadyModulation, int32_t from,
                 int32_t n, float* left, float* right, SharedOffsets& shared) {
    const float* modulation = e.mgBuffer.get();
    const float pitchBend = e.pitchBend;

    // Pitch offset of each frame: bend smoother plus modulation. Once the
    // smoother has settled (its next value is its present one) its value
    // holds; with no modulation reaching the pitch either, every frame has
    // the same offset.
    const bool settled = r.bendIn == pitchBend && sameBits(bendStep(k, pitchBend, r.bendIn, r.bend), r.bend);
    const int32_t* offsets = nullptr;
    int32_t own[kRunFrames];
    int32_t lowest = 0, highest = 0;
    if (settled && !steadyModulation) {
        if (!shared.valid || !sameBits(shared.bend, r.bend)) {
            for (int32_t j = 0; j < shared.count; ++j)
                shared.offsets[j] = pitchOffset(modulation[shared.from + j], k.pitchModDepth, r.bend);
            offsetRange(shared.offsets, shared.count, shared.lowest, shared.highest);
            shared.valid = true;
            shared.bend = r.bend;
        }
        offsets = shared.offsets + (from - shared.from);
        lowest = shared.lowest;
        highest = shared.highest;
    } else if (!settled) {
        float bendIn = r.bendIn, bend = r.bend;
        for (int32_t j = 0; j < n; ++j) {
            bend = bendStep(k, pitchBend, bendIn, bend);
            bendIn = pitchBend;
            own[j] = pitchOffset(modulation[from + j], k.pitchModDepth, bend);
        }
        r.bendIn = bendIn;
        r.bend = bend;
        offsets = own;
        offsetRange(own, n, lowest, highest);
    }
    const int32_t steadyOffset = sat::trunc<int32_t>(r.bend);

    uint32_t phases1[kRunFrames], phases2[kRunFrames];
    if (offsets != nullptr && withinTable(r.osc1, lowest, highest) && withinTable(r.osc2, lowest, highest)) {
        // The common case with modulation: both oscillators in one pass.
        const uint32_t* incs1 = e.phaseIncTable + r.osc1.pitch;
        const uint32_t* incs2 = e.phaseIncTable + r.osc2.pitch;
        uint32_t phase1 = r.osc1.phase, phase2 = r.osc2.phase;
        for (int32_t j = 0; j < n; ++j) {
            phases1[j] = phase1;
            phases2[j] = phase2;
            phase1 += incs1[offsets[j]];
            phase2 += incs2[offsets[j]];
        }
        r.osc1.phase = phase1;
        r.osc2.phase = phase2;
    } else {
        phasesOf(r.osc1, e.phaseIncTable, offsets, lowest, highest, steadyOffset, phases1, n);
        phasesOf(r.osc2, e.phaseIncTable, offsets, lowest, highest, steadyOffset, phases2, n);
    }

    float own1[kRunFrames], own2[kRunFrames];
    float* u1 = own1;
    float* u2 = own2;
    if (r.releaseGains1 != nullptr) {
        u1 = r.releaseGains1 + (from - shared.from);
        u2 = r.releaseGains2 + (from - shared.from);
    } else {
        amplitudeEnvelopeGains(r.eg1, e.eg1, u1, n);
        amplitudeEnvelopeGains(r.eg2, e.eg2, u2, n);
    }
    applyOscillator(r.osc1.wave, phases1, r.osc1.amp, u1, n);
    applyOscillator(r.osc2.wave, phases2, r.osc2.amp, u2, n);

    float* l = left + from;
    float* rt = right + from;
    const double l1 = r.pan1.left, l2 = r.pan2.left, r1 = r.pan1.right, r2 = r.pan2.right;
    for (int32_t j = 0; j < n; ++j) {
        const double a = u1[j], b = u2[j];
        l[j] = static_cast<float>(l[j] + (a * l1 + b * l2));
        rt[j] = static_cast<float>(rt[j] + (a * r1 + b * r2));
    }
}

void startNote(const Tarvik850& e, Voice& voice, VoiceRun& r) {
    voice.startOffset = -1;
    voice.released = 0;
    const OscillatorStart o1 = oscillatorStart(voice, e.semi1, e.fine1, e.level1, e.waveLevel1);
    const OscillatorStart o2 = oscillatorStart(voice, e.semi2, e.fine2, e.level2, e.waveLevel2);
    r.osc1 = {o1.phase, o1.pitch, o1.wave, o1.amp};
    r.osc2 = {o2.phase, o2.pitch, o2.wave, o2.amp};
    envelopeStart(r.eg1, e.eg1);
    envelopeStart(r.eg2, e.eg2);
}

// EG1/EG2 gains of the run, across voices at once, for every voice that
// releases through all of it (a second note-off leaves a releasing envelope
// alone, so only a note start stops this).
struct RunReleaseGains {
    float eg1[kMaxVoices][kRunFrames];
    float eg2[kMaxVoices][kRunFrames];
};

void formReleaseGains(const Tarvik850& e, int32_t voiceCount, const SharedOffsets& shared, VoiceRun* runs,
                      RunReleaseGains& formed) {
    EnvelopeState* egs[2 * kMaxVoices];
    float rates[2 * kMaxVoices];
    float* gains[2 * kMaxVoices];
    int32_t count = 0;
    const int32_t last = shared.from + shared.count;
    for (int32_t i = 0; i < voiceCount; ++i) {
        const Voice& voice = e.voices[i];
        if (voice.active == 0) continue;
        VoiceRun& r = runs[i];
        const bool startsInside = voice.startOffset >= shared.from && voice.startOffset < last;
        if (startsInside || r.eg1.phase != Releasing || r.eg2.phase != Releasing) {
            r.releaseGains1 = r.releaseGains2 = nullptr;
            continue;
        }
        r.releaseGains1 = formed.eg1[i];
        r.releaseGains2 = formed.eg2[i];
        egs[count] = &r.eg1;
        rates[count] = e.eg1.releaseRate;
        gains[count++] = r.releaseGains1;
        egs[count] = &r.eg2;
        rates[count] = e.eg2.releaseRate;
        gains[count++] = r.releaseGains2;
    }
    releaseGainsSideBySide(egs, rates, gains, count, shared.count);
}

// Frames [shared.from, shared.from + shared.count) of one voice, split at its
// events: the start acts before its frame is rendered, the release after
// (its frame's gains are formed first).
void voiceRun(const Tarvik850& e, Voice& voice, VoiceRun& r, const SliceConstants& k, bool steadyModulation,
              float* left, float* right, SharedOffsets& shared) {
    const int32_t last = shared.from + shared.count;
    for (int32_t j = shared.from; j < last;) {
        if (j == voice.startOffset) startNote(e, voice, r);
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
    r.eg1 = loadEg1(voice);
    r.eg2 = loadEg2(voice);
    r.bendIn = voice.bendIn1;
    r.bend = voice.bendSmoothed;
    r.pan1 = mirrored ? k.osc1Mirrored : k.osc1;
    r.pan2 = mirrored ? k.osc2Mirrored : k.osc2;
    r.releaseGains1 = r.releaseGains2 = nullptr;
    return r;
}

void storeRun(Voice& voice, VoiceRun& r) {
    if (r.eg1.phase == Releasing && r.eg1.level <= 0.0f && r.eg2.level <= 0.0f) {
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
    storeEnvelopes(voice, r.eg1, r.eg2);
}

// The voice pass, a run of frames at a time across all voices (each frame
// still sums the voices in index order). Returns the glide increment.
float voicePass(Tarvik850& e, int32_t voiceCount, int32_t count, float* left, float* right,
                const SliceConstants& k) {
    // With no modulation depth the pitch offset is the bend alone (the
    // product with a finite value is zero).
    const float* mg = e.mgBuffer.get();
    const bool steadyModulation =
        k.pitchModDepth == 0.0f && std::all_of(mg, mg + count, [](float x) { return std::isfinite(x); });

    float glideIncrement = 0.0f;  // stays 0 in a slice without an active voice
    VoiceRun runs[kMaxVoices];
    for (int32_t i = 0; i < voiceCount; ++i) {
        Voice& voice = e.voices[i];
        if (voice.active == 0) continue;
        voice.age += static_cast<uint32_t>(count);
        glideIncrement = static_cast<float>(0.5 * voice.filterVelFactor * e.cutoffStep);
        placeEvents(voice, count);
        e.currentKey = voice.key;
        runs[i] = loadRun(voice, k);
    }
    SharedOffsets shared;
    RunReleaseGains releaseGains;
    for (shared.from = 0; shared.from < count; shared.from += kRunFrames) {
        shared.count = std::min(kRunFrames, count - shared.from);
        shared.valid = false;
        formReleaseGains(e, voiceCount, shared, runs, releaseGains);
        for (int32_t i = 0; i < voiceCount; ++i)
            if (e.voices[i].active != 0) voiceRun(e, e.voices[i], runs[i], k, steadyModulation, left, right, shared);
    }
    for (int32_t i = 0; i < voiceCount; ++i) {
        Voice& voice = e.voices[i];
        if (voice.active != 0) storeRun(voice, runs[i]);
        voice.startOffset = -1;
        voice.releaseOffset = -1;
    }
    return glideIncrement;
}

}  // namespace

void Tarvik850::renderSlice(int32_t count, float* left, float* right) {
    const int32_t voiceCount = std::clamp(polyphony, 0, kMaxVoices);  // records above are frozen

    bool active = false;
    for (int32_t i = 0; i < voiceCount; ++i) active = active || voices[i].active != 0;
    std::fill_n(left, count, 0.0f);
    std::fill_n(right, count, 0.0f);
    if (eg3Phase != Releasing || eg3Level > 0.0f) active = true;  // the filter envelope is still open

    if (cutoffGlideCount < 1 || (cutoffGlidePending != 0 && cutoffGlideCount < count)) {
        cutoffStep = 0.0f;
        cutoffGlideCount = 0;
        cutoffCurrent = cutoffTarget;
    }
    cutoffGlidePending = 0;

    if (active) {
        allReleased = 1;
        bool trigger = false;
        for (int32_t i = 0; i < voiceCount; ++i)
            if (voices[i].active != 0 && voices[i].released == 0) allReleased = 0;
        for (int32_t i = 0; i < voiceCount; ++i)
            if (voices[i].active != 0 && voices[i].startOffset == 0 && (multiTrigger != 0 || allReleased != 0))
                trigger = true;

        generateModulation(count);
        if (trigger) restartModulation();  // shapes the next slice

        SliceConstants k;
        const float gain = 4.0f * volume;
        k.osc1 = panLaw(pan1, gain);
        k.osc2 = panLaw(pan2, gain);
        k.osc1Mirrored = panLaw(-pan1, gain);
        k.osc2Mirrored = panLaw(-pan2, gain);
        const float bendK = 62.831852f;  // 20 pi
        const float bendS = static_cast<float>(2.0 * sampleRate + bendK);
        k.bendB = static_cast<float>(bendK / static_cast<double>(bendS));
        k.bendA = static_cast<float>((bendK - 2.0 * sampleRate) / bendS);
        k.pitchModDepth = static_cast<float>(mgToPitch * 256.0);

        const float glideIncrement = voicePass(*this, voiceCount, count, left, right, k);

        const double direction = filterInvert != 0 ? -1.0 : 1.0;
        const double velocityFactor = 1.0 - filterVelSens + static_cast<double>(filterVelSens) * lastVelocity;
        const float filterEnvAmount = static_cast<float>(direction * filterEgAmount * velocityFactor * 0.6);

        if (trigger) eg3Start();
        else if (allReleased != 0) eg3Phase = Releasing;

        filterStage(count, left, right, filterEnvAmount, glideIncrement);
        if (eg3Level < 0.000001) eg3Level = 0.0f;
    }

    if (cutoffGlideCount > 0) cutoffGlideCount -= count;
    chorusStage(count, left, right, active);
    chorusDelayCurrent = chorusDelay;
}
