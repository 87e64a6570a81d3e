// The sound engine. Single-threaded: no operation may run while render runs;
// the plug-in shell serialises every call (see plugin/).
#pragma once

#include <cstdint>
#include <memory>

#include "KeyPitches.h"
#include "Module.h"
#include "ParamInfo.h"
#include "Parameters.h"
#include "Voice.h"

namespace chorus {
struct Plan;
}

constexpr int kMaxVoices = 20;
constexpr int kMaxSlice = 32768;  // frames one render call may produce
// Frames between the lines at which render cuts every call, counted from the
// engine's first frame. Some decisions are taken once a slice (the filter
// envelope's release once every key is up, a released voice's end, the
// engine going idle, the modulation generator's restart); cut at fixed lines
// they fall on the same frames for every host block size that is a multiple
// of this, and a 256-frame block is one slice as before.
constexpr int kDecisionGrid = 256;
// Frames the voice pass and the filter stage take at a time, modulation
// values for them included: per-frame scratch lives on the stack.
constexpr int kSliceRun = 128;
constexpr int kWaveLevels = 10;
constexpr int kWaveLength = 2048;
// A wave band in its buffer: its samples, then its sample 0 again, so the
// sample after any index of the band is one read away, 2047 included.
constexpr int kWaveBand = kWaveLength + 1;
constexpr int kPitchTableSize = 18432;  // 12 octaves of 1536 pitch units
constexpr int kCutoffTableSize = 4096;
constexpr int kChorusLineCapacity = 50000;  // frames: the longest delay at 192 kHz plus the taps

class Tarvik850 : public Module {
public:
    // factoryBank: 96 records copied into the engine's bank; paramTable: the
    // 65 static parameter records (kept by pointer). Both may be null in tests.
    Tarvik850(const ProgramRecord* factoryBank, const ParamInfo* paramTable);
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
    // Envelope.cpp: EG3 step for one frame; returns the level after the step.
    float eg3Step();
    void eg3Start();
    // ModulationGenerator.cpp: the next count values of the generator into out.
    void generateModulation(int32_t count, float* out);
    void restartModulation();
    // FilterStage.cpp: frames [from, from + count) of a slice of sliceCount
    // frames, in place on both channels (indexed by frame of the slice);
    // modulation[j] belongs to frame from + j. Consecutive calls across a
    // slice give the output of one call for all of it.
    // With a valid chorus plan it forms the plan's reads of those frames.
    void filterStage(int32_t from, int32_t count, int32_t sliceCount, float* left, float* right,
                     const float* modulation, float filterEnvAmount, float glideIncrement,
                     chorus::Plan* chorusPlan = nullptr);
    // Chorus.cpp: in place on both channels; with a valid plan whose reads
    // are all formed, the reads come from it.
    void chorusStage(int32_t count, float* left, float* right, bool active,
                     const chorus::Plan* plan = nullptr);
    // The sweep of the next chorusStage call and where its reads lie, valid if
    // they can be formed ahead (plan.form) before that call.
    void planChorus(int32_t count, const float* left, const float* right, chorus::Plan& plan) const;

    // --- Fields, in the documented order ---
    const ParamInfo* paramTable = nullptr;
    float lastVelocityAmp = 0.0f;
    std::unique_ptr<int16_t[]> waveBuf1, waveBuf2;  // kWaveLevels bands of kWaveBand samples each
    int16_t* waveLevel1[kWaveLevels] = {};
    int16_t* waveLevel2[kWaveLevels] = {};
    int32_t chorusPrevDelayInt = 0;
    // A slice's per-frame values (modulation, cutoff rows, noisy inputs) live
    // on the stack, a run of kSliceRun frames at a time, not in fields.
    int32_t currentKey = 60;
    float volume = 0.0f;
    float noiseLevel = 0.0f;
    uint32_t noiseSeed = 0;
    float lastVelocity = 0.0f;
    uint32_t mgPhase = 0;
    int32_t mgDelaySamples = 0;
    uint32_t mgDelayCount = 0;
    float mgSlope = 0.0f, mgVelocity = 0.0f, modWheel = 0.0f;
    float filterState[2][10] = {};  // per channel: x1, x2, y1, y2, the largest input since it rested
    float dcBlockState[2][2] = {};  // per channel: x1, y1
    int32_t cutoffGlideCount = 0;
    uint8_t cutoffGlidePending = 0;
    float filterVelSens = 0.0f;
    float dcBlockA1 = 0.0f, dcBlockB0 = 0.0f;
    float pan1 = 0.0f, pan2 = 0.0f;
    EnvelopeSettings eg1{}, eg2{}, eg3{};
    int32_t multiTrigger = 0;
    EgPhase eg3Phase = Rising;
    uint8_t allReleased = 1;
    float eg3Rate = 0.0f, eg3Target = 0.0f;
    int32_t eg3Stage = 0;
    float eg3Level = 0.0f;
    float cutoffTarget = 0.5f, cutoffCurrent = 0.5f, cutoffStep = 0.0f;
    float resonance = 0.5f;
    float filterEgAmount = 0.0f, filterKeyTrack = 0.0f, filterModWheel = 0.0f;
    int32_t mix1 = 0, mix2 = 0;
    float level1 = 0.0f, level2 = 0.0f;
    int32_t semi1 = 0, semi2 = 0;
    int32_t fine1 = 0, fine2 = 0;
    float mgFrequency = 0.0f;
    float mgToPitch = 0.0f, mgToCutoff = 0.0f;
    uint8_t footageMask1 = 0, footageMask2 = 0;
    std::unique_ptr<float[]> chorusLine[4][2];  // only stage 0 exists
    int32_t chorusWritePos[4][2] = {};
    int32_t chorusLineWritten = 0;  // frames from 0 up that may hold samples (reset clears only these)
    float chorusState[4][4] = {};   // per line: toneX1, toneY1
    int32_t chorusStages = 1;
    int32_t chorusLineLength = kChorusLineCapacity;
    uint32_t chorusLfoInc = 0, chorusLfoPhase = 0;
    float chorusDelayCurrent = -1.0f;
    float chorusModDepth = 0.0f;
    float chorusDelay = 0.0f;
    float chorusDryGain = 0.0f, chorusWetGain = 0.0f;
    float chorusDryCurrent = 1.0f, chorusWetCurrent = 0.0f;
    float chorusFeedback = 0.0f;
    float toneA1 = 0.0f, toneB0 = 0.0f;
    uint8_t chorusTail = 0;
    Voice voices[kMaxVoices] = {};
    float phasePerHz = 0.0f;
    ProgramRecord programs[kNumPrograms] = {};
    int32_t keptSettingA = 0, keptSettingB = 0;
    int32_t dualVoice = 0;
    int32_t reservedSwitch = 0;
    int32_t filterInvert = 0;
    uint8_t pedalHonoured = 1;
    uint8_t tuned = 0;
    KeyPitches keyPitches{};

    // Tables: the rate-independent ones are shared by every engine in the
    // process and built once; phaseIncTable belongs to this engine.
    const float* sineTable = nullptr;      // 2049 entries
    const float* triangleTable = nullptr;  // 2049 entries
    const float* keyTrackTable = nullptr;  // 144 entries
    const float* cutoffTable = nullptr;    // 4096 entries, radians per second
    uint32_t phaseIncTable[kPitchTableSize] = {};
};

// Lets the render use AVX2 where the processor has it (the default) or keeps
// it to SSE2; both give the same output. Returns whether AVX2 is now in use.
bool allowWideVectors(bool allowed);
// Whether the render uses AVX2 now.
bool wideVectorsInUse();
