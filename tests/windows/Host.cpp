#include "Host.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

VstIntPtr VSTCALLBACK oldHostCallback(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

Instance::Instance(PluginEntry entry, float rate, int32_t blockSize) : effect(entry(&hostCallback)) {
    if (effect == nullptr) return;
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    dispatch(effSetBlockSize, 0, blockSize);
    dispatch(effMainsChanged, 0, 1);
}

Instance::~Instance() {
    if (effect == nullptr) return;
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
}

VstIntPtr Instance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) const {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string Instance::text(VstInt32 opcode, VstInt32 index, VstIntPtr value) const {
    char buffer[256];
    std::fill(buffer, buffer + sizeof buffer, '\x7f');
    dispatch(opcode, index, value, buffer);
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

void Instance::sendMidi(const std::vector<MidiMessage>& messages) const {
    if (messages.empty()) return;
    std::vector<VstMidiEvent> events(messages.size());
    // VstEvents ends in a two-entry array that hosts over-allocate.
    std::vector<unsigned char> list(sizeof(VstEvents) + messages.size() * sizeof(VstEvent*));
    auto* header = reinterpret_cast<VstEvents*>(list.data());
    header->numEvents = static_cast<VstInt32>(messages.size());
    header->reserved = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        VstMidiEvent& e = events[i];
        e = VstMidiEvent{};
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = messages[i].frame;
        e.midiData[0] = static_cast<char>(messages[i].status);
        e.midiData[1] = static_cast<char>(messages[i].data1);
        e.midiData[2] = static_cast<char>(messages[i].data2);
        VstEvent* pointer = reinterpret_cast<VstEvent*>(&e);
        std::memcpy(list.data() + offsetof(VstEvents, events) + i * sizeof pointer, &pointer, sizeof pointer);
    }
    dispatch(effProcessEvents, 0, 0, header);
}

void Instance::render(float* left, float* right, int32_t frames, bool accumulate) const {
    float* outputs[2] = {left, right};
    if (accumulate)
        effect->process(effect, nullptr, outputs, frames);
    else
        effect->processReplacing(effect, nullptr, outputs, frames);
}
