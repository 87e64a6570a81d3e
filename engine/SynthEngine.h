// The sound engine: it owns the blocks of the signal path and runs them in
// the order of the render (Render.cpp), a slice of at most kDecisionGrid
// frames at a time:
//   voices (Voice.h, Oscillators.h, Envelope.h: two wavetable oscillators
//   and their envelopes EG1/EG2 per note, summed)
//   -> filter stage (FilterStage.h: the shared low-pass with EG3, noise and
//   the DC blocker) -> chorus (Chorus.h) -> output guard (OutputGuard.h);
//   the modulation generator (ModulationGenerator.h) moves pitch and cutoff.
// The parameter mapping (ParameterMapping.cpp) fills each block's settings;
// voice allocation is in Voices.cpp.
// Single-threaded: no operation may run while render runs; the instrument
// core serialises every call (see instrument/Handover.h).
#pragma once

#include <cstdint>
#include <memory>

#include "Chorus.h"
#include "FilterStage.h"
#include "KeyPitches.h"
#include "ModulationGenerator.h"
#include "Module.h"
#include "Oscillators.h"
#include "Parameters.h"
#include "RunSizes.h"
#include "Tables.h"
#include "Voice.h"
#include "VoicePool.h"
#include "WideVectors.h"

class SynthEngine : public Module {
public:
    // factoryBank: 96 records copied into the engine's bank; null in tests.
    SynthEngine(const ProgramRecord* factoryBank);
    ~SynthEngine() override;

    // Module operations.
    void setParameter(int32_t index, float value) override;  // parameter mapping
    void setSampleRate(double rate) override;
    void reset() override;
    // Resets, then stores and maps values 0..58 of the program in order.
    void setProgram(int32_t index) override;
    ProgramRecord* getPrograms() override { return programs; }
    void setPolyphony(int32_t count) override;

    virtual void noteOn(int8_t key, int8_t velocity, int32_t offset);
    virtual void noteOff(int8_t key, int8_t velocity, int32_t offset);

    void setPitchBend(int32_t units) { pitchBendUnits = static_cast<float>(units); }
    void allNotesOff() { reset(); }

    // Renders count frames into outputs[0] (left) and outputs[1] (right),
    // overwriting them, in slices cut at the lines of kDecisionGrid. Any count
    // is accepted, 0 or less does nothing. Note events act at their offsets
    // within the call; one beyond it acts on its last frame.
    void render(int32_t count, float* const outputs[2]);

    // --- Playing: the sustain pedal and the tuning (Playing.cpp). Between render calls.
    // The pedal's controller value 0..127 at a frame of the next render call.
    // While honoured, 64 and up holds the notes released under it until it lifts.
    void setSustainPedal(int32_t value, int32_t offset);
    // Ignored, the pedal is stored and holds nothing; the notes it holds now are released.
    void honourSustainPedal(bool honoured);
    bool sustainPedalHonoured() const { return pedalHonoured != 0; }
    // The pitch of every key; null restores 12-TET at A 440.
    void setKeyPitches(const KeyPitches* pitches);
    // Null while 12-TET at A 440 plays.
    const KeyPitches* tuning() const { return tuned != 0 ? &keyPitches : nullptr; }

    // The two values and the byte the state chunk carries for the plug-in
    // (keptSettingA, keptSettingB, optionByte); nothing in the engine reads
    // them. Between render calls.
    int32_t keptSettingA() const { return keptA; }
    int32_t keptSettingB() const { return keptB; }
    void keepSettings(int32_t a, int32_t b) {
        keptA = a;
        keptB = b;
    }

    // What the blocks hold now, for the faces and the tests that observe
    // them. Between render calls.
    const VoicePool& voicePool() const { return pool; }
    const Voice& voice(int32_t index) const { return pool.voices[index]; }  // 0 .. kMaxVoices - 1
    const Oscillators& oscillatorBank() const { return oscillators; }
    const FilterStage& filterStage() const { return filter; }
    const ModulationGenerator& modulationGenerator() const { return modulation; }
    const Chorus& chorusStage() const { return chorus; }
    float volume() const { return volumeGain; }  // Volume squared, before the voices' 4x
    float phasePerHz() const { return phaseStepPerHz; }
    int32_t reservedSwitch() const { return reserved; }

    // What the filter stage reads from the other blocks for a slice with
    // this envelope reach and glide (FilterStage::process).
    FilterInputs filterInputs(float envAmount, float glideIncrement) const {
        return {pool.currentKey,      modulation.modWheel, modulation.mgToCutoff,
                pool.lastVelocityAmp, envAmount,           glideIncrement};
    }

private:
    // ParameterMapping.cpp
    float expMap(float x, int32_t row) const;
    float envelopeRate(float x, int32_t row) const;
    // Render.cpp: one slice of at most kDecisionGrid frames; note events
    // beyond it wait for the next slice, their offsets moved on by count.
    void renderSlice(int32_t count, float* left, float* right);

    // The blocks, in the order of the render.
    VoicePool pool;
    Oscillators oscillators;
    ModulationGenerator modulation;
    FilterStage filter;
    Chorus chorus;

    ProgramRecord programs[kNumPrograms] = {};
    float volumeGain = 0.0f;
    float phaseStepPerHz = 0.0f;   // 2^32 / rate
    int32_t reserved = 0;          // the Reserved switch: no effect on the sound
    int32_t keptA = 0, keptB = 0;  // carried for the state chunk
    int32_t gridPosition = 0;      // frames rendered since the last line of kDecisionGrid
    bool eventsPending = false;    // a note event or a new voice count since the last render call
    // Playing.cpp
    void releasePedalHeld(int32_t offset);
    bool pedalHolds() const;
    uint8_t pedalHonoured = 1;
    uint8_t tuned = 0;
    KeyPitches keyPitches{};
};
