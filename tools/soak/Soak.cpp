// tarvik-soak: seeded pseudo-random MIDI through the plug-in at 48 kHz for a
// given wall-clock time, as one host audio thread would send it.
//   tarvik-soak --seconds N [--seed S] [--bound B]
// The run is cut into sessions of 5 to 20 s of audio: notes on all channels,
// controllers, pitch bend, a program change every few seconds and now and
// then all-notes-off, in blocks of 16 to 1024 frames. Each session ends with
// the sustain pedal up and every note released; within 40 s of audio every voice must then have
// ended and the output must have been exact zero for 1 s. Every sample must be
// finite and within the engine's loudest output (or B, which a test lowers
// to see the run fail), no audio call may allocate, and resident memory must
// stay flat.
// Exit status 0 when all of that held; the last line sums the run up.
#include <algorithm>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "LoudestOutput.h"
#include "PluginInstance.h"
#include "VstXSynth.h"

// Every allocation of the process is counted, so the audio calls can be shown to make none.
namespace {
std::atomic<uint64_t> allocations{0};
}
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr double kRate = 48000.0;
constexpr int kMaxBlock = 1024;
constexpr size_t kMaxEvents = 64;
constexpr double kTailLimitSeconds = 40.0;

// xorshift64*: the same sequence from the same seed on every platform.
class Random {
public:
    explicit Random(uint64_t seed) : state(seed != 0 ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ull;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }

private:
    uint64_t state;
};

long residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

struct Totals {
    uint64_t frames = 0, events = 0, programChanges = 0, sessions = 0;
    double longestTail = 0.0;
    float peak = 0.0f;
};

class Soak {
public:
    Soak(uint64_t seed, double bound) : random(seed), events(kMaxEvents), peaks(bound) {
        if (instance.create(&shellEntry) != hostkit::PluginInstance::Created::ok)
            fail("the plug-in did not load");
        instance.prepare(static_cast<float>(kRate), kMaxBlock);
        instance.resume();
        left.assign(kMaxBlock, 0.0f);
        right.assign(kMaxBlock, 0.0f);
    }

    // One session of 5 to 20 s of audio, then its tails.
    void session() {
        const uint64_t length = static_cast<uint64_t>((5.0 + random.below(16)) * kRate);
        uint64_t untilProgram = nextProgramChange();
        for (uint64_t done = 0; done < length;) {
            const int block = 16 + random.below(kMaxBlock - 15);
            fillEvents(block, untilProgram <= static_cast<uint64_t>(block));
            if (untilProgram <= static_cast<uint64_t>(block))
                untilProgram = nextProgramChange();
            else
                untilProgram -= static_cast<uint64_t>(block);
            render(block);
            done += static_cast<uint64_t>(block);
        }
        releaseAllAndWaitForSilence();
        ++totals.sessions;
    }

    Totals totals;

private:
    static void fail(const char* what) {
        std::fprintf(stderr, "tarvik-soak: FAILED: %s\n", what);
        std::exit(1);
    }

    uint64_t nextProgramChange() { return static_cast<uint64_t>((2.0 + random.below(5)) * kRate); }

    void add(unsigned char status, int data1, int data2, int delta) {
        events.add(status, static_cast<uint8_t>(data1 & 0x7F), static_cast<uint8_t>(data2 & 0x7F), delta);
    }

    void send() {
        if (!events.empty()) instance.send(events);
        totals.events += static_cast<uint64_t>(events.size());
        events.clear();
    }

    void fillEvents(int block, bool programChange) {
        const int channel = random.below(16);
        if (programChange) {
            add(static_cast<unsigned char>(0xC0 | channel), random.below(96), 0, 0);
            ++totals.programChanges;
            held.reset();  // the program change silenced them
        }
        // Controllers act when the list arrives, before the block's queued notes.
        if (random.chance(0.002)) {
            add(static_cast<unsigned char>(0xB0 | channel), 123, 0, 0);
            held.reset();
        }
        const int notes = random.below(4);
        for (int i = 0; i < notes && events.size() < kMaxEvents - 8; ++i) {
            const int key = 12 + random.below(108);
            const int ch = random.below(16);
            const int at = random.below(block);
            if (random.chance(0.55)) {
                add(static_cast<unsigned char>(0x90 | ch), key, 1 + random.below(127), at);
                held.set(static_cast<size_t>(key));
            } else {
                // Note-off as 0x80 or as a note-on with velocity 0.
                const bool zeroVelocity = random.chance(0.3);
                add(static_cast<unsigned char>((zeroVelocity ? 0x90 : 0x80) | ch), key, 0, at);
                held.reset(static_cast<size_t>(key));
            }
        }
        if (random.chance(0.2)) {
            static const int controllers[] = {1, 7, 16, 20, 21, 26, 36, 37, 44, 45, 61, 64, 70, 74, 81, 82};
            add(static_cast<unsigned char>(0xB0 | channel), controllers[random.below(16)], random.below(128),
                random.below(block));
        }
        if (random.chance(0.15))
            add(static_cast<unsigned char>(0xE0 | channel), random.below(128), random.below(128), 0);
        send();
    }

    // The block must be finite; answers whether it was exactly zero.
    bool render(int frames) {
        float* outputs[2] = {left.data(), right.data()};
        instance.processReplacing(nullptr, outputs, frames);
        bool silent = true;
        for (int i = 0; i < frames; ++i) {
            const float l = left[static_cast<size_t>(i)], r = right[static_cast<size_t>(i)];
            if (!std::isfinite(l) || !std::isfinite(r)) fail("a non-finite sample");
            totals.peak = std::max({totals.peak, std::fabs(l), std::fabs(r)});
            silent = silent && l == 0.0f && r == 0.0f;
        }
        totals.frames += static_cast<uint64_t>(frames);
        const SynthEngine& engine = static_cast<const VstXSynth*>(instance.aeffect()->object)->core().engine;
        peaks.add(left.data(), frames, engine);
        peaks.add(right.data(), frames, engine);
        if (peaks.beyondBound()) {
            std::fprintf(stderr, "tarvik-soak: FAILED: peak %g beyond the loudest output %g (session %llu)\n",
                         peaks.largest(), peaks.bound(), static_cast<unsigned long long>(totals.sessions));
            std::exit(1);
        }
        return silent;
    }

    void releaseAllAndWaitForSilence() {
        // A pedal left down would hold what the note-offs release: the player lifts it first.
        for (int channel = 0; channel < 16; ++channel) {
            add(static_cast<unsigned char>(0xB0 | channel), 64, 0, 0);
            if (events.full()) send();
        }
        for (int key = 0; key < 128; ++key) {
            if (!held.test(static_cast<size_t>(key))) continue;
            add(0x80, key, 0, 0);
            if (events.full()) send();
        }
        send();
        held.reset();
        // Everything else was released already, by note-offs or resets. A
        // releasing voice may be silent (Volume at 0) and still end later.
        const Instrument& synth = static_cast<const VstXSynth*>(instance.aeffect()->object)->core();
        auto anyActive = [&synth] {
            for (const Voice& v : synth.engine.voicePool().voices)
                if (v.active != 0) return true;
            return false;
        };
        const uint64_t limit = static_cast<uint64_t>(kTailLimitSeconds * kRate);
        uint64_t waited = 0, silentRun = 0;
        while (silentRun < static_cast<uint64_t>(kRate) || anyActive()) {
            if (waited > limit) {
                for (const Voice& v : synth.engine.voicePool().voices)
                    if (v.active != 0)
                        std::fprintf(stderr,
                                     "tarvik-soak: session %llu: key %d active, released %d, levels %g %g\n",
                                     static_cast<unsigned long long>(totals.sessions), v.key, v.released,
                                     static_cast<double>(v.eg1.level), static_cast<double>(v.eg2.level));
                fail("the sound did not end after every note was released");
            }
            const bool silent = render(512);
            waited += 512;
            silentRun = silent ? silentRun + 512 : 0;
        }
        totals.longestTail = std::max(totals.longestTail, static_cast<double>(waited - silentRun) / kRate);
    }

    Random random;
    hostkit::PluginInstance instance;
    hostkit::EventList events;
    std::vector<float> left, right;
    std::bitset<128> held;  // keys sounding without a note-off yet
    loudest::PeakMeter peaks;
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60.0;
    uint64_t seed = 1;
    double bound = loudest::kLoudestOutput;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--bound") == 0)
            bound = std::atof(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: tarvik-soak --seconds N [--seed S] [--bound B]\n");
            return 2;
        }
    }
    Soak soak(seed, bound);
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    soak.session();  // warms up whatever the first calls touch
    const long residentStart = residentKiB();
    const uint64_t allocationsStart = allocations.load();
    while (elapsed() < seconds) soak.session();
    const uint64_t audioAllocations = allocations.load() - allocationsStart;
    const long residentEnd = residentKiB();

    const Totals& t = soak.totals;
    std::printf(
        "tarvik-soak: seed %llu, %.0f s, %llu sessions, %.2f h of audio at 48 kHz, %llu events, "
        "%llu program changes, longest tail %.2f s, peak %.3f (bound %.0f), allocations %llu, "
        "resident %ld -> %ld KiB\n",
        static_cast<unsigned long long>(seed), elapsed(), static_cast<unsigned long long>(t.sessions),
        static_cast<double>(t.frames) / kRate / 3600.0, static_cast<unsigned long long>(t.events),
        static_cast<unsigned long long>(t.programChanges), t.longestTail, static_cast<double>(t.peak), bound,
        static_cast<unsigned long long>(audioAllocations), residentStart, residentEnd);
    if (audioAllocations != 0) {
        std::fprintf(stderr, "tarvik-soak: FAILED: audio calls allocated\n");
        return 1;
    }
    if (residentEnd > residentStart + 1024) {
        std::fprintf(stderr, "tarvik-soak: FAILED: resident memory grew\n");
        return 1;
    }
    std::printf("tarvik-soak: OK\n");
    return 0;
}
