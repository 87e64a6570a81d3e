#include "EventList.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace hostkit {

namespace {

size_t recordWords(size_t capacity) {
    const size_t bytes = offsetof(VstEvents, events) + std::max<size_t>(capacity, 2) * sizeof(VstEvent*);
    return (bytes + sizeof(VstIntPtr) - 1) / sizeof(VstIntPtr);
}

}  // namespace

EventList::EventList(size_t capacity)
    : limit(capacity),
      midi(new VstMidiEvent[std::max<size_t>(capacity, 1)]()),
      record(new VstIntPtr[recordWords(capacity)]()) {}

EventList::EventList(EventList&& other) noexcept
    : limit(other.limit), count(other.count), midi(std::move(other.midi)), record(std::move(other.record)) {
    other.limit = other.count = 0;
}

EventList& EventList::operator=(EventList&& other) noexcept {
    limit = other.limit;
    count = other.count;
    midi = std::move(other.midi);
    record = std::move(other.record);
    other.limit = other.count = 0;
    return *this;
}

bool EventList::add(uint8_t status, uint8_t data1, uint8_t data2, VstInt32 deltaFrames) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = deltaFrames;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(data1);
    e.midiData[2] = static_cast<char>(data2);
    return add(e);
}

bool EventList::add(const VstMidiEvent& event) {
    if (count == limit) return false;
    midi[count] = event;
    return addPointer(reinterpret_cast<VstEvent*>(&midi[count]));
}

bool EventList::addPointer(VstEvent* event) {
    if (count == limit) return false;
    // The pointers run past the two that VstEvents declares: written as bytes.
    std::memcpy(
        reinterpret_cast<unsigned char*>(record.get()) + offsetof(VstEvents, events) + count * sizeof event,
        &event, sizeof event);
    ++count;
    return true;
}

VstEvents* EventList::list() {
    auto* header = reinterpret_cast<VstEvents*>(record.get());
    header->numEvents = static_cast<VstInt32>(count);
    header->reserved = 0;
    return header;
}

}  // namespace hostkit
