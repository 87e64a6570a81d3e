// The sound engine. Single-threaded: no operation may run while render runs;
// the instrument core serialises every call (see instrument/Handover.h).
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
#include "WideVectors.h"

namespace chorusTaps {
struct Plan;
}

constexpr int kMaxVoices = 20;

class Tarvik850 : public Module {
public:
    // factoryBank: 96 records copied into the engine's bank; null in tests.
    Tarvik850(const ProgramRecord* factoryBank);
    ~Tarvik850() override;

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

    void setPitchBend(int32_t units) { pitchBend = static_cast<float>(units); }
    void allNotesOff() { reset(); }

    // --- Playing: the sustain pedal and the tuning (Playing.cpp) ---
    // The pedal's controller value 0..127 at a frame of the next render call.
    // While honoured, 64 and up holds the notes released under it until it lifts.
    void setSustainPedal(int32_t value, int32_t offset);
    // Ignored, the pedal is stored and holds nothing; the notes it holds now are released.
    void honourSustainPedal(bool honoured);
    bool sustainPedalHonoured() const { return pedalHonoured != 0; }
    // The pitch of every key; null restores 12-TET at A 440. Between render calls.
    void setKeyPitches(const KeyPitches* pitches);
    // Null while 12-TET at A 440 plays.
    const KeyPitches* tuning() const { return tuned != 0 ? &keyPitches : nullptr; }
    void releasePedalHeld(int32_t offset);
    bool pedalHolds() const;

    // Renders count frames into outputs[0] (left) and outputs[1] (right),
    // overwriting them, in slices cut at the lines of kDecisionGrid. Any count
    // is accepted, 0 or less does nothing. Note events act at their offsets
    // within the call; one beyond it acts on its last frame.
    void render(int32_t count, float* const outputs[2]);

    // --- Internal operations, one block of the signal path per source file ---
    // ParameterMapping.cpp
    float expMap(float x, int32_t row) const;
    float envelopeRate(float x, int32_t row) const;
    // Voices.cpp
    Voice* claimVoice(int8_t key, int8_t velocity, int32_t offset, int32_t unit);
    // Render.cpp: one slice of at most kDecisionGrid frames; note events
    // beyond it wait for the next slice, their offsets moved on by count.
    void renderSlice(int32_t count, float* left, float* right);
    int32_t gridPosition = 0;  // frames rendered since the last line of kDecisionGrid

    // What the filter stage reads from the other blocks for a slice with
    // this envelope reach and glide (FilterStage::process).
    FilterInputs filterInputs(float envAmount, float glideIncrement) const {
        return {currentKey,      modulation.modWheel, modulation.mgToCutoff,
                lastVelocityAmp, envAmount,           glideIncrement};
    }

    // --- Blocks ---
    Chorus chorus;
    ModulationGenerator modulation;
    FilterStage filter;
    Oscillators oscillators;

    // --- Fields, in the documented order ---
    float lastVelocityAmp = 0.0f;
    // A slice's per-frame values (modulation, cutoff rows, noisy inputs) live
    // on the stack, a run of kSliceRun frames at a time, not in fields.
    int32_t currentKey = 60;
    float volume = 0.0f;
    float lastVelocity = 0.0f;
    float pan1 = 0.0f, pan2 = 0.0f;
    EnvelopeSettings eg1{}, eg2{};
    int32_t multiTrigger = 0;
    uint8_t allReleased = 1;
    Voice voices[kMaxVoices] = {};
    float phasePerHz = 0.0f;
    ProgramRecord programs[kNumPrograms] = {};
    int32_t keptSettingA = 0, keptSettingB = 0;
    int32_t dualVoice = 0;
    int32_t reservedSwitch = 0;
    uint8_t pedalHonoured = 1;
    uint8_t tuned = 0;
    KeyPitches keyPitches{};
};
