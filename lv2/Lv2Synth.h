// One LV2 instance: the VST shell behind its own AEffect record, driven
// through that record exactly as a VST host's dispatcher drives it, so both
// formats render the same samples from the same events.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>

#include "Lv2Layout.h"
#include "VstAbi.h"

class Lv2Synth {
public:
    // MIDI events handed to the shell per processEvents call; more in a block take more calls.
    static constexpr int kEventsPerCall = 256;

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

private:
    struct Urids {
        LV2_URID midiEvent, atomSequence, atomChunk, atomInt, atomLong, beatTime, chunkKey, programKey;
    };
    // VstEvents with room for kEventsPerCall entries.
    struct EventList {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[kEventsPerCall];
    };

    Lv2Synth(AEffect* effect, const Urids& urids, const LV2_Log_Logger& logger);
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    void applyControls();
    void feedEvents();
    void addMidi(int32_t deltaFrames, const uint8_t* bytes, uint32_t size);
    void flushEvents();

    AEffect* effect;  // the shell's record; effClose deletes the shell
    Urids urids;
    LV2_Log_Logger logger;

    // Audio thread only.
    const float* controls[kHostParamCount] = {};
    float applied[kHostParamCount] = {};  // the value last handed to setParameter, per port
    const LV2_Atom_Sequence* events = nullptr;
    float* outputs[2] = {};
    bool hasRun = false;        // a block ran since instantiation
    bool silenceNotes = false;  // reactivated: the first block starts with no note sounding
    EventList list{};
    VstMidiEvent midi[kEventsPerCall] = {};

    // Set by a restore: the ports' values at the next block are what the
    // restored state already holds, not changes.
    std::atomic<bool> absorbPorts{false};
};
