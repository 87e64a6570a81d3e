// The host side of one plug-in instance: created through the entry point,
// driven through the dispatcher and the AEffect's function pointers only, as a
// Windows or Linux host would. Shared by the host checks and the render suite.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VstAbi.h"

using PluginEntry = AEffect*(VSTCALLBACK*)(audioMasterCallback);

// Answers audioMasterVersion with 2400 (or 0, a host too old) and nothing else.
VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt);
VstIntPtr VSTCALLBACK oldHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                      float opt);

struct MidiMessage {
    int32_t frame;  // within the block
    unsigned char status, data1, data2;
};

class Instance {
public:
    // Creates, opens and sets up the plug-in; ok() tells whether that worked.
    Instance(PluginEntry entry, float rate, int32_t blockSize);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool ok() const { return effect != nullptr; }
    AEffect& aeffect() const { return *effect; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const;
    // A text answer, read from a large pre-filled buffer.
    std::string text(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0) const;
    void sendMidi(const std::vector<MidiMessage>& messages) const;

    // One block through processReplacing (accumulate: the older process call
    // onto what left and right already hold).
    void render(float* left, float* right, int32_t frames, bool accumulate = false) const;

private:
    AEffect* effect = nullptr;
};
