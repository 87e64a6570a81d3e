// A MIDI event list for effProcessEvents that owns its storage: the events and
// the VstEvents record with its variable-length tail of pointers, sized once
// for a fixed capacity. add(), clear() and list() never allocate, so the audio
// thread may fill and send it; construct it elsewhere. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "VstAbi.h"

namespace hostkit {

class EventList {
public:
    explicit EventList(size_t capacity);
    // A moved-from list is empty with no capacity.
    EventList(EventList&& other) noexcept;
    EventList& operator=(EventList&& other) noexcept;

    // False, and nothing added, when the list is full.
    bool add(uint8_t status, uint8_t data1, uint8_t data2, VstInt32 deltaFrames);
    // A whole record as given, whatever its type, size and flags say.
    bool add(const VstMidiEvent& event);
    // An event the caller keeps alive, of any type; null as a misbehaving host sends it.
    bool addPointer(VstEvent* event);
    void clear() { count = 0; }

    size_t size() const { return count; }
    size_t capacity() const { return limit; }
    bool empty() const { return count == 0; }
    bool full() const { return count == limit; }
    // The record of slot i, when add() filled it.
    const VstMidiEvent& operator[](size_t i) const { return midi[i]; }

    // The record to hand over; valid until the list is next changed.
    VstEvents* list();

private:
    size_t limit;
    size_t count = 0;
    std::unique_ptr<VstMidiEvent[]> midi;
    std::unique_ptr<VstIntPtr[]> record;  // a VstEvents header and max(capacity, 2) pointers
};

}  // namespace hostkit
