#include "SynthEngine.h"

#include <algorithm>
#include <cstring>

#include "Tables.h"

SynthEngine::SynthEngine(const ProgramRecord* factoryBank) {
    if (factoryBank != nullptr) std::memcpy(programs, factoryBank, sizeof(programs));
    initParameters(kParamTableSize, programs[0].values);
    paramStore[param::kPitchWheel] = 0.5f;  // at rest
    paramStore[param::kProgramRocker] = 0.0f;

    polyphonyVoices = 16;
    bendRangeSemitones = 2;
    currentProgramIndex = 0;

    // Ready to render from construction, as if the host had set 44100 Hz:
    // a host that renders before sending a rate gets sound, not garbage.
    setSampleRate(44100.0);
    reset();
    refreshParameters();
}

SynthEngine::~SynthEngine() = default;

void SynthEngine::setSampleRate(double rate) {
    if (!(rate > 0.0 && rate <= 1.0e7)) return;  // not an audio rate (or NaN): keep the current one
    const SharedTables& shared = sharedTables();
    modulation.setSine(shared.sine);
    chorus.setTriangle(shared.triangle);
    filter.setTables(shared.cutoff, shared.keyTrack);
    oscillators.setSampleRate(rate);
    sampleRateHz = static_cast<float>(rate);
    phaseStepPerHz = static_cast<float>(4294967296.0 / rate);
    modulation.setPhasePerHz(phaseStepPerHz);
    chorus.setSampleRate(sampleRateHz);
    filter.setSampleRate(rate);
    oscillators.rebuildWaves();
}

void SynthEngine::reset() {
    pool.reset(oscillators.waveLevel1[0], oscillators.waveLevel2[0]);
    modulation.mgPhase = 0;
    filter.reset();
    chorus.reset();
}

void SynthEngine::setProgram(int32_t index) {
    if (index < 0 || index >= kNumPrograms) return;
    currentProgramIndex = index;
    reset();
    const ProgramRecord& record = programs[index];
    oscillators.holdWaves();
    for (int32_t i = 0; i < kHostParamCount; ++i) {
        paramStore[static_cast<size_t>(i)] = record.values[i];
        setParameter(i, record.values[i]);
    }
    oscillators.releaseWaves();
}

void SynthEngine::setPolyphony(int32_t count) {
    polyphonyVoices = std::clamp<int32_t>(count, 0, kMaxVoices);
    eventsPending = true;  // voices that held still may take part again
}

void SynthEngine::render(int32_t count, float* const outputs[2]) {
    if (count <= 0) return;
    // Event frames of the call. A release at or before its note's start (a
    // note-on and note-off between the same two calls) moves to the last
    // frame of the start's slice, so the note sounds for that slice and still
    // ends. After a call no voice in use has an event left.
    for (int32_t i = 0; i < kMaxVoices && eventsPending; ++i) {
        Voice& voice = pool.voices[i];
        voice.startOffset = std::min(voice.startOffset, count - 1);
        voice.releaseOffset = std::min(voice.releaseOffset, count - 1);
        const int32_t start = voice.startOffset, release = voice.releaseOffset;
        if (start >= 0 && release >= 0 && (release < start || (release == 0 && start == 0))) {
            const int32_t sliceEnd = start + kDecisionGrid - (gridPosition + start) % kDecisionGrid;
            voice.releaseOffset = std::min(sliceEnd, count) - 1;
        }
    }
    eventsPending = false;
    float* left = outputs[0];
    float* right = outputs[1];
    while (count > 0) {
        const int32_t n = std::min<int32_t>(count, kDecisionGrid - gridPosition);
        renderSlice(n, left, right);
        gridPosition = (gridPosition + n) % kDecisionGrid;
        left += n;
        right += n;
        count -= n;
    }
}
