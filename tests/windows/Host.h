// The host side of one plug-in instance: created through the entry point,
// driven through the dispatcher and the AEffect's function pointers only, as a
// Windows or Linux host would. Shared by the host checks and the render suite.
#pragma once

#include <cstdint>
#include <vector>

#include "PluginInstance.h"

using hostkit::PluginEntry;
using hostkit::PluginLibrary;

struct MidiMessage {
    int32_t frame;  // within the block
    unsigned char status, data1, data2;
};

// Answers audioMasterVersion with 2400 and nothing else.
class Instance : public hostkit::PluginInstance {
public:
    // Creates, opens and sets up the plug-in; ok() tells whether that worked.
    Instance(PluginEntry entry, float rate, int32_t blockSize);

    AEffect& aeffect() const { return *PluginInstance::aeffect(); }
    void sendMidi(const std::vector<MidiMessage>& messages) const;

    // One block through processReplacing (accumulate: the older process call
    // onto what left and right already hold).
    void render(float* left, float* right, int32_t frames, bool accumulate = false) const;
};
