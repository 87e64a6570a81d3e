// One LV2 instance: the LV2 face on the instrument core. Ports, messages and
// state map onto the core's calls the way the VST face maps its opcodes, so
// both formats render the same samples from the same events.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <atomic>
#include <cstdint>

#include "Instrument.h"
#include "Lv2Layout.h"
#include "Messages.h"

class Lv2Synth {
public:
    // Instantiation: null with a logged one-line reason when the host lacks
    // what the plug-in needs.
    static Lv2Synth* create(double sampleRate, const LV2_Feature* const* features);
    ~Lv2Synth();
    Lv2Synth(const Lv2Synth&) = delete;
    Lv2Synth& operator=(const Lv2Synth&) = delete;

    // Audio thread (the host's audio class): ports, activation and one block.
    void connect(uint32_t port, void* data);
    void activate();
    void deactivate();
    void run(uint32_t frames);

    // Non-audio thread: the whole chunk as one state property; a factory
    // preset's program number.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // The host's worker thread: what the panel asked for that the audio thread
    // may not do (a tuning, reverting to the factory's sound).
    LV2_Worker_Status work(uint32_t size, const void* data);

    // The core, for a host that checks its engine's output (the fuzzer).
    Instrument& core() { return instrument; }

private:
    struct Urids {
        LV2_URID midiEvent, atomSequence, atomChunk, atomInt, atomLong, beatTime, chunkKey, programKey;
    };
    // What the core tells its panel, kept for the panel's messages. Called
    // by the engine's owner (audio thread, or a thread restoring state):
    // atomics only.
    struct Outbox final : EditorHooks {
        static constexpr int kValues = kStoreSettingCount;  // store indices 0..66
        std::atomic<uint32_t> valueBits[kValues] = {};
        std::atomic<bool> valueDirty[kValues] = {};
        std::atomic<int32_t> program{-1};
        std::atomic<bool> keyOn[128] = {};
        std::atomic<bool> keyDirty[128] = {};
        void setParameter(int32_t index, float value) override;
        void programChanged(int32_t program) override;
        void noteDisplay(int32_t note, bool on) override;
    };

    Lv2Synth(const Urids& urids, const LV2_Log_Logger& logger);
    void applyControls();
    void feedEvents();
    void takeMessage(int32_t deltaFrames, const LV2_Atom* atom, uint32_t size);
    void writeNotify();
    void readProgramNames();
    void readTuningName();  // non-audio thread

    Instrument instrument;
    Urids urids;
    messages::Urids msg;
    LV2_Log_Logger logger;
    Outbox outbox;

    // Audio thread only.
    const float* controls[kHostParamCount] = {};
    float applied[kHostParamCount] = {};  // the value last handed to setParameter, per port
    const LV2_Atom_Sequence* events = nullptr;
    float* outputs[2] = {};
    LV2_Atom_Sequence* notify = nullptr;
    LV2_Atom_Forge forge;
    int32_t nameCursor = kNumPrograms;  // next program name to send; kNumPrograms: none
    uint32_t sentNames = 0;
    int32_t sentPolyphony = -1, sentBendRange = -1;
    bool sentPedalOn = true;
    int32_t sentLearning = -1;  // -2: unknown, sent at the next block
    uint32_t sentTuning = 0;
    bool hasRun = false;        // a block ran since instantiation
    bool silenceNotes = false;  // reactivated: the first block starts with no note sounding

    // The bank's names, read off the audio thread whenever they may change.
    char names[kNumPrograms][kProgramNameSize] = {};
    std::atomic<uint32_t> namesVersion{0};
    // The tuning's name, the same way; the host's worker, where it offers one.
    char tuningLabel[kTuningNameSize] = {};
    std::atomic<uint32_t> tuningVersion{0};
    const LV2_Worker_Schedule* schedule = nullptr;

    // Set by a restore: the ports' values at the next block are what the
    // restored state already holds, not changes.
    std::atomic<bool> absorbPorts{false};
};
