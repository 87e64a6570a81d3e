// The sound engine. Single-threaded: no operation may run while render runs;
// the plug-in shell serialises every call (see plugin/).
#pragma once

#include <cstdint>
#include <memory>

#include "Chorus.h"
#include "FilterStage.h"
#include "KeyPitches.h"
#include "ModulationGenerator.h"
#include "Module.h"
#include "Parameters.h"
#include "RunSizes.h"
#include "Voice.h"
#include "WideVectors.h"

namespace chorusTaps {
struct Plan;
}

constexpr int kMaxVoices = 20;
constexpr int kWaveLevels = 10;
constexpr int kWaveLength = 2048;
// A wave band in its buffer: its samples, then its sample 0 again, so the
// sample after any index of the band is one read away, 2047 included.
constexpr int kWaveBand = kWaveLength + 1;
constexpr int kPitchTableSize = 18432;  // 12 octaves of 1536 pitch units
constexpr int kCutoffTableSize = 4096;  // rows, one per 1/4096 of the cutoff control
constexpr int kKeyTrackSize = 144;      // keys 0..143: 127 and the octave a Semi setting adds
constexpr int kModTableSize = 2049;     // the modulation sine: 2048 steps plus a copy of entry 0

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
    // Tables.cpp
    void buildPitchTables(double rate);
    void buildCutoffTable();
    void rebuildWaves();
    bool wavesHeld = false;  // while a program applies: one rebuild at its end instead of one per setting
    int32_t wavesBuilt[4] = {-1, -1, -1, -1};  // footage mask and mix of each buffer as last mixed
    void onePoleCoefficients(float frequency, float& a1, float& b0) const;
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

    // --- Fields, in the documented order ---
    float lastVelocityAmp = 0.0f;
    std::unique_ptr<int16_t[]> waveBuf1, waveBuf2;  // kWaveLevels bands of kWaveBand samples each
    int16_t* waveLevel1[kWaveLevels] = {};
    int16_t* waveLevel2[kWaveLevels] = {};
    // A slice's per-frame values (modulation, cutoff rows, noisy inputs) live
    // on the stack, a run of kSliceRun frames at a time, not in fields.
    int32_t currentKey = 60;
    float volume = 0.0f;
    float lastVelocity = 0.0f;
    float pan1 = 0.0f, pan2 = 0.0f;
    EnvelopeSettings eg1{}, eg2{};
    int32_t multiTrigger = 0;
    uint8_t allReleased = 1;
    int32_t mix1 = 0, mix2 = 0;
    float level1 = 0.0f, level2 = 0.0f;
    int32_t semi1 = 0, semi2 = 0;
    int32_t fine1 = 0, fine2 = 0;
    uint8_t footageMask1 = 0, footageMask2 = 0;
    Voice voices[kMaxVoices] = {};
    float phasePerHz = 0.0f;
    ProgramRecord programs[kNumPrograms] = {};
    int32_t keptSettingA = 0, keptSettingB = 0;
    int32_t dualVoice = 0;
    int32_t reservedSwitch = 0;
    uint8_t pedalHonoured = 1;
    uint8_t tuned = 0;
    KeyPitches keyPitches{};

    // Tables: the rate-independent ones are shared by every engine in the
    // process and built once; phaseIncTable belongs to this engine.
    uint32_t phaseIncTable[kPitchTableSize] = {};
};
