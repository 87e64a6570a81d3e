#include "Host.h"

Instance::Instance(PluginEntry entry, float rate, int32_t blockSize) {
    if (create(entry) != Created::ok) return;
    prepare(rate, blockSize);
    resume();
}

void Instance::sendMidi(const std::vector<MidiMessage>& messages) const {
    if (messages.empty()) return;
    hostkit::EventList events(messages.size());
    for (const MidiMessage& m : messages) events.add(m.status, m.data1, m.data2, m.frame);
    send(events);
}

void Instance::render(float* left, float* right, int32_t frames, bool accumulate) const {
    float* outputs[2] = {left, right};
    if (accumulate)
        processAccumulating(nullptr, outputs, frames);
    else
        processReplacing(nullptr, outputs, frames);
}
