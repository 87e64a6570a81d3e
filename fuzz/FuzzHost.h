// What the fuzzers share: a host that loads the plug-in through its entry
// point and drives it only through the AEffect, and the output check.
//
// One instance serves every input of a process: creating one builds the
// pitch and wave tables, which costs far more than any input. Before each
// input session() brings it back to the state it had when it was made (the
// same bank, rate, store values, controllers; no voice, no queued event), so
// an input does the same thing whatever ran before it. TARVIK_FUZZ_FRESH=1
// makes a new instance for every input instead, to confirm a finding.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "LoudestOutput.h"
#include "PluginInstance.h"
#include "VstXSynth.h"

namespace fuzzhost {

constexpr VstInt32 kMaxFrames = 70000;  // the longest block a fuzzer renders
constexpr float kRestingRate = 44100.0f;

// A sample that is not finite is a finding, as a crash is.
inline void requireFinite(const float* samples, VstInt32 frames, const char* where) {
    for (VstInt32 i = 0; i < frames; ++i) {
        if (!std::isfinite(samples[i])) {
            std::fprintf(stderr, "non-finite output %g at frame %d after %s\n",
                         static_cast<double>(samples[i]), static_cast<int>(i), where);
            std::abort();
        }
    }
}

// The largest sample of the whole run, reported as it ends; a sample beyond
// the engine's loudest output (where that bound holds) is a finding.
inline double& largestPeak() {
    static double largest = 0.0;
    static const int reported = std::atexit(
        [] { std::fprintf(stderr, "largest peak %g (bound %g)\n", largestPeak(), loudest::kLoudestOutput); });
    static_cast<void>(reported);
    return largest;
}

inline void requireWithinBound(const loudest::PeakMeter& meter, const char* where) {
    largestPeak() = std::fmax(largestPeak(), meter.largest());
    if (meter.beyondBound()) {
        std::fprintf(stderr, "peak %g beyond the loudest output %g after %s\n", meter.largest(),
                     meter.bound(), where);
        std::abort();
    }
}

class Plugin {
public:
    Plugin() : left(new float[kMaxFrames]), right(new float[kMaxFrames]) {
        if (instance.create(&shellEntry) != hostkit::PluginInstance::Created::ok) std::abort();
        effect = instance.aeffect();
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, kRestingRate);
        void* data = nullptr;
        const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
        if (data == nullptr || size <= 0) std::abort();
        restingBank.assign(static_cast<const unsigned char*>(data),
                           static_cast<const unsigned char*>(data) + size);
        loadBank.resize(restingBank.size());
        for (VstInt32 i = 0; i < kParamStoreSize; ++i) restingStore[i] = effect->getParameter(effect, i);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) {
        return instance.dispatch(opcode, index, value, ptr, opt);
    }

    const SynthEngine& engine() const { return static_cast<VstXSynth*>(effect->object)->core().engine; }

    // One block. Its buffers end where their allocations end, so the address
    // checker sees any write past the block. The accumulating call adds to
    // zeros. Every block is finite and, within one input, within the bound.
    void render(VstInt32 frames, bool accumulate, const char* where) {
        const VstInt32 n = frames > 0 ? (frames < kMaxFrames ? frames : kMaxFrames) : 0;
        float* outputs[2] = {left.get() + (kMaxFrames - n), right.get() + (kMaxFrames - n)};
        std::fill_n(outputs[0], n, 0.0f);
        std::fill_n(outputs[1], n, 0.0f);
        if (accumulate)
            instance.processAccumulating(nullptr, outputs, n > 0 ? n : frames);
        else
            instance.processReplacing(nullptr, outputs, n > 0 ? n : frames);
        requireFinite(outputs[0], n, where);
        requireFinite(outputs[1], n, where);
        peaks.add(outputs[0], n, engine());
        peaks.add(outputs[1], n, engine());
        requireWithinBound(peaks, where);
    }

    // A note-on at frame 0 and its note-off at frame `release` (in a later block when past this one).
    void sendNote(unsigned char key, VstInt32 release = 200) {
        events.clear();
        events.add(0x90, static_cast<uint8_t>(key & 0x7F), 100, 0);
        events.add(0x80, static_cast<uint8_t>(key & 0x7F), 0, release);
        instance.send(events);
    }

    // Back to the state the instance was made in; see the header comment.
    void restore() {
        events.clear();
        events.add(0xB0, 64, 0, 0);   // sustain off
        events.add(0xB0, 120, 0, 0);  // all sound off
        events.add(0xE0, 0, 64, 0);   // bend at rest
        instance.send(events);
        render(1, false, "restoring");  // the queue drains into the engine
        if (engine().sampleRate() != kRestingRate) dispatch(effSetSampleRate, 0, 0, nullptr, kRestingRate);
        dispatch(effSetBlockSize, 0, 512);
        std::copy(restingBank.begin(), restingBank.end(), loadBank.begin());
        dispatch(effSetChunk, 0, static_cast<VstIntPtr>(loadBank.size()), loadBank.data());
        for (VstInt32 i = 0; i < kParamStoreSize; ++i)
            if (effect->getParameter(effect, i) != restingStore[i])
                effect->setParameter(effect, i, restingStore[i]);
        peaks = loudest::PeakMeter();  // the bank load cleared the last input's echoes
    }

private:
    hostkit::PluginInstance instance;
    hostkit::EventList events{4};
    std::unique_ptr<float[]> left, right;
    std::vector<unsigned char> restingBank, loadBank;
    float restingStore[kParamStoreSize] = {};
    loudest::PeakMeter peaks;

public:
    AEffect* effect = nullptr;
};

// The instance for one input, in its resting state (any host with restore()).
template <typename Host = Plugin>
Host& session() {
    static const bool fresh = std::getenv("TARVIK_FUZZ_FRESH") != nullptr;
    static std::unique_ptr<Host> shared;
    if (fresh || !shared) {
        shared.reset();
        shared = std::make_unique<Host>();
    } else {
        shared->restore();
    }
    return *shared;
}

}  // namespace fuzzhost
