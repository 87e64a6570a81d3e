// The panel's edits on their way to the host: pushed on the panel's UI thread,
// taken by whoever hands the host its output events (the audio thread in a
// process call, or the thread of a flush; never two at once). Fixed capacity,
// lock-free, no allocation after construction.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace clapface {

struct Gesture {
    enum Kind : uint8_t { kBegin, kValue, kEnd };
    Kind kind;
    uint32_t id;   // the CLAP parameter id
    double value;  // plain value, kValue only
};

class GestureQueue {
public:
    static constexpr uint32_t kCapacity = 4096;  // a power of two

    GestureQueue() : slots(new Gesture[kCapacity]) {}

    // Panel's UI thread. False when full: the edit is not told (the host reads the value at its next look).
    bool push(const Gesture& gesture) {
        const uint32_t w = writeIndex.load(std::memory_order_relaxed);
        if (w - readIndex.load(std::memory_order_acquire) >= kCapacity) return false;
        slots[w & (kCapacity - 1)] = gesture;
        writeIndex.store(w + 1, std::memory_order_release);
        return true;
    }

    // Consumer. Hands each waiting gesture to take(gesture), which returns false when the host's queue
    // is full; that gesture and the rest stay for the next call.
    template <typename Take>
    void drain(Take take) {
        uint32_t r = readIndex.load(std::memory_order_relaxed);
        const uint32_t w = writeIndex.load(std::memory_order_acquire);
        for (; r != w; ++r)
            if (!take(slots[r & (kCapacity - 1)])) break;
        readIndex.store(r, std::memory_order_release);
    }

    bool empty() const {
        return readIndex.load(std::memory_order_acquire) == writeIndex.load(std::memory_order_acquire);
    }

private:
    std::unique_ptr<Gesture[]> slots;
    std::atomic<uint32_t> writeIndex{0};
    std::atomic<uint32_t> readIndex{0};
};

}  // namespace clapface
