// The render loop: slice pipeline and voice pass. Audio thread only.
#include "Tarvik850.h"

#include <algorithm>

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

void renderVoice(Tarvik850& e, Voice& voice, int32_t count, float* left, float* right, const SliceConstants& k) {
    voice.age += static_cast<uint32_t>(count);
    const bool mirrored = (voice.dualIndex & 1) != 0;
    const PanGains pan1 = mirrored ? k.osc1Mirrored : k.osc1;
    const PanGains pan2 = mirrored ? k.osc2Mirrored : k.osc2;
    placeEvents(voice, count);
    e.currentKey = voice.key;

    EnvelopeState eg1 = loadEg1(voice);
    EnvelopeState eg2 = loadEg2(voice);
    uint32_t phase1 = voice.phase1, phase2 = voice.phase2;
    float bendIn = voice.bendIn1, bend = voice.bendSmoothed;
    const float pitchBend = e.pitchBend;
    const float* modulation = e.mgBuffer.get();

    for (int32_t j = 0; j < count; ++j) {
        if (j == voice.startOffset) {
            voice.startOffset = -1;
            voice.released = 0;
            const OscillatorStart o1 = oscillatorStart(voice, e.semi1, e.fine1, e.level1, e.waveLevel1);
            const OscillatorStart o2 = oscillatorStart(voice, e.semi2, e.fine2, e.level2, e.waveLevel2);
            phase1 = o1.phase;
            voice.pitch1 = o1.pitch;
            voice.wave1 = o1.wave;
            voice.amp1 = o1.amp;
            phase2 = o2.phase;
            voice.pitch2 = o2.pitch;
            voice.wave2 = o2.wave;
            voice.amp2 = o2.amp;
            envelopeStart(eg1, e.eg1);
            envelopeStart(eg2, e.eg2);
        }

        bend = static_cast<float>(k.bendB * (static_cast<double>(pitchBend) + bendIn) - static_cast<double>(k.bendA) * bend);
        bendIn = pitchBend;
        const float offset = static_cast<float>(static_cast<double>(modulation[j]) * k.pitchModDepth + bend);
        const int32_t m = sat::trunc<int32_t>(offset);

        const float o1 = oscillatorSample(voice.wave1, phase1, voice.amp1);
        phase1 += phaseIncrement(e.phaseIncTable, voice.pitch1, m);
        const float u1 = amplitudeEnvelopeStep(eg1, e.eg1) * o1;
        const float o2 = oscillatorSample(voice.wave2, phase2, voice.amp2);
        phase2 += phaseIncrement(e.phaseIncTable, voice.pitch2, m);
        const float u2 = amplitudeEnvelopeStep(eg2, e.eg2) * o2;

        if (j == voice.releaseOffset) {
            amplitudeEnvelopeRelease(eg1);
            amplitudeEnvelopeRelease(eg2);
            voice.released = 1;
        }
        left[j] = static_cast<float>(left[j] + (static_cast<double>(u1) * pan1.left + static_cast<double>(u2) * pan2.left));
        right[j] = static_cast<float>(right[j] + (static_cast<double>(u1) * pan1.right + static_cast<double>(u2) * pan2.right));
    }

    if (eg1.phase == Releasing && eg1.level <= 0.0f && eg2.level <= 0.0f) {
        voice.active = 0;
        eg1.level = 0.0f;
        eg2.level = 0.0f;
    }
    voice.phase1 = phase1;
    voice.phase2 = phase2;
    voice.bendIn1 = bendIn;
    voice.bendSmoothed = bend;
    storeEnvelopes(voice, eg1, eg2);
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

        float glideIncrement = 0.0f;  // stays 0 in a slice without an active voice
        for (int32_t i = 0; i < voiceCount; ++i) {
            Voice& voice = voices[i];
            if (voice.active != 0) {
                glideIncrement = static_cast<float>(0.5 * voice.filterVelFactor * cutoffStep);
                renderVoice(*this, voice, count, left, right, k);
            }
            voice.startOffset = -1;
            voice.releaseOffset = -1;
        }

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
