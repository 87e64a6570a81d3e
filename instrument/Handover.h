// How calls from the host's threads reach the single-threaded engine.
//
// The engine (and the bank inside it) is touched only by whoever holds the
// ownership flag, EngineLock. The audio thread (queueMidi, queueParameter,
// process, processAdding, and host automation made on that thread) only ever
// try-acquires it: it never locks, waits, allocates or calls the system.
//
// Calls from any other thread (UI, state, program names, the panel):
//  1. take uiMutex, which serialises them among themselves (never the audio
//     thread);
//  2. update the shadow state at once, so the reading calls (parameter,
//     program, program names, saveState) see them: the parameter mirror and
//     the current-program and chunk-header cells (SharedCell, readable from
//     any thread) and the shadow bank (read and written under uiMutex only);
//  3. push a command into CommandRing, a single-producer single-consumer
//     byte ring (the producer side serialised by uiMutex);
//  4. if the ring is full, or no audio call has been seen for
//     kAudioIdleMillis (a host that never renders, an offline test), take
//     the flag themselves (spinning: they are not the audio thread), drain
//     the ring into the engine, and release it.
// Calls made on the audio thread itself (the thread of the latest audio
// call: MIDI as it is queued, host automation between blocks) try the
// flag and act at once; if it is taken they wait in the audio thread's own
// event queue (MidiIntake.cpp) until the next block that gets the engine.
// Whoever owns the flag drains the ring in order before anything else, so
// every call reaches the sound before the next block, in the order made.
// If the audio thread finds the flag taken it renders silence and keeps its
// queued events for the next block: nothing is lost.
//
// Each shadow cell carries the sequence number of the last command that wrote
// it from a UI thread. When the owner applies that command it confirms the
// value only if no newer UI write came in meanwhile; changes the owner makes
// on its own (MIDI controllers, program changes) keep the sequence number. So
// a reader never sees an older UI value come back, and once the ring is empty
// every cell equals what the engine holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

constexpr int kAudioIdleMillis = 200;

// A 32-bit payload (float bits or an integer) published with the sequence
// number of its last UI write. Any thread; lock-free.
class SharedCell {
public:
    // UI threads, under uiMutex: a new value with a new sequence number.
    void publish(uint32_t seq, uint32_t bits) { cell.store(pack(seq, bits), std::memory_order_release); }
    // Engine owner, applying the UI command `seq`: the value it produced,
    // unless a newer UI write is already showing.
    void confirm(uint32_t seq, uint32_t bits) {
        uint64_t old = cell.load(std::memory_order_acquire);
        while (static_cast<uint32_t>(old >> 32) == seq &&
               !cell.compare_exchange_weak(old, pack(seq, bits), std::memory_order_acq_rel)) {
        }
    }
    // Engine owner or audio thread, a change of its own: keeps the sequence number.
    void update(uint32_t bits) {
        uint64_t old = cell.load(std::memory_order_acquire);
        while (!cell.compare_exchange_weak(old, pack(static_cast<uint32_t>(old >> 32), bits),
                                           std::memory_order_acq_rel)) {
        }
    }
    uint32_t bits() const { return static_cast<uint32_t>(cell.load(std::memory_order_acquire)); }
    float asFloat() const { return fromBits(bits()); }
    int32_t asInt() const { return static_cast<int32_t>(bits()); }

    static uint32_t toBits(float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }
    static float fromBits(uint32_t b) {
        float v;
        std::memcpy(&v, &b, sizeof v);
        return v;
    }

private:
    static uint64_t pack(uint32_t seq, uint32_t bits) { return (static_cast<uint64_t>(seq) << 32) | bits; }
    std::atomic<uint64_t> cell{0};
};

// The engine ownership flag. The audio thread only try-acquires it.
class EngineLock {
public:
    enum Owner : int { kFree = 0, kAudio = 1, kUi = 2 };
    bool tryAcquireAudio() {
        int expected = kFree;
        return owner.compare_exchange_strong(expected, kAudio, std::memory_order_acquire);
    }
    // Non-audio threads only: spins until the audio thread lets go (one block at most).
    void acquireUi() {
        for (;;) {
            int expected = kFree;
            if (owner.compare_exchange_weak(expected, kUi, std::memory_order_acquire)) return;
            std::this_thread::yield();
        }
    }
    void release() { owner.store(kFree, std::memory_order_release); }

private:
    std::atomic<int> owner{kFree};
};

// Variable-size command records, in order, from UI threads to the engine
// owner. Producer side: uiMutex holders; consumer side: the flag's holder.
class CommandRing {
public:
    // Bytes. The largest record, a whole-bank load (about 31 KB), fits twice,
    // so a UI thread seldom finds the ring full; when it does, it drains the
    // ring into the engine itself. A power of two divides 2^32, so positions
    // that wrap modulo 2^32 still map onto the buffer in order.
    static constexpr uint32_t kCapacity = 64 * 1024;
    static_assert((kCapacity & (kCapacity - 1)) == 0, "kCapacity must be a power of two");

    struct Header {
        uint32_t kind;
        uint32_t bytes;  // payload bytes after the header
    };

    CommandRing() : data(new uint8_t[kCapacity]) {}

    // Producer: a record whose payload is `first` then `second` (may be
    // empty); false when it does not fit now.
    bool push(uint32_t kind, const void* first, uint32_t firstBytes, const void* second = nullptr,
              uint32_t secondBytes = 0) {
        const uint32_t head = writePos.load(std::memory_order_relaxed);
        const uint32_t tail = readPos.load(std::memory_order_acquire);
        const uint32_t bytes = firstBytes + secondBytes;
        const uint32_t need = static_cast<uint32_t>(sizeof(Header)) + bytes;
        if (need > kCapacity - (head - tail)) return false;
        const Header h{kind, bytes};
        copyIn(head, &h, sizeof h);
        copyIn(head + static_cast<uint32_t>(sizeof h), first, firstBytes);
        if (secondBytes > 0) copyIn(head + static_cast<uint32_t>(sizeof h) + firstBytes, second, secondBytes);
        writePos.store(head + need, std::memory_order_release);
        return true;
    }

    // Consumer: the next record's header, if any.
    bool peek(Header& h) const {
        const uint32_t tail = readPos.load(std::memory_order_relaxed);
        if (tail == writePos.load(std::memory_order_acquire)) return false;
        copyOut(tail, &h, sizeof h);
        return true;
    }
    // Consumer: bytes of the current record's payload from `offset` on.
    void read(uint32_t offset, void* out, uint32_t bytes) const {
        copyOut(readPos.load(std::memory_order_relaxed) + static_cast<uint32_t>(sizeof(Header)) + offset, out,
                bytes);
    }
    void pop(const Header& h) {
        readPos.store(readPos.load(std::memory_order_relaxed) + static_cast<uint32_t>(sizeof h) + h.bytes,
                      std::memory_order_release);
    }

private:
    void copyIn(uint32_t pos, const void* src, uint32_t n) {
        if (n == 0) return;  // an empty payload may come without a buffer
        const uint32_t at = pos % kCapacity;
        const uint32_t first = n < kCapacity - at ? n : kCapacity - at;
        std::memcpy(data.get() + at, src, first);
        std::memcpy(data.get(), static_cast<const uint8_t*>(src) + first, n - first);
    }
    void copyOut(uint32_t pos, void* dst, uint32_t n) const {
        if (n == 0) return;  // an empty payload may come without a buffer
        const uint32_t at = pos % kCapacity;
        const uint32_t first = n < kCapacity - at ? n : kCapacity - at;
        std::memcpy(dst, data.get() + at, first);
        std::memcpy(static_cast<uint8_t*>(dst) + first, data.get(), n - first);
    }

    std::unique_ptr<uint8_t[]> data;
    std::atomic<uint32_t> writePos{0};  // bytes ever written; wraps modulo 2^32
    std::atomic<uint32_t> readPos{0};
};
