// What both fuzzers share: a host that loads the plug-in through its entry
// point and drives it only through the AEffect, and the output check.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "LoudestOutput.h"
#include "PluginInstance.h"
#include "VstXSynth.h"

extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster);

namespace fuzzhost {

// A rendered sample that is not a number or infinite is a finding, as a crash is.
inline void requireFinite(const float* samples, VstInt32 frames, const char* where) {
    for (VstInt32 i = 0; i < frames; ++i) {
        if (!std::isfinite(samples[i])) {
            std::fprintf(stderr, "non-finite output %g at frame %d after %s\n", static_cast<double>(samples[i]),
                         static_cast<int>(i), where);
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
    Plugin() {
        if (instance.create(&VSTPluginMain) != hostkit::PluginInstance::Created::ok) std::abort();
        effect = instance.aeffect();
        dispatch(effOpen);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) {
        return instance.dispatch(opcode, index, value, ptr, opt);
    }

    // One block into buffers of exactly `frames` samples, so the address
    // checker sees any write past them. The accumulating call adds to zeros.
    void render(VstInt32 frames, bool accumulate, const char* where) {
        const size_t n = frames > 0 ? static_cast<size_t>(frames) : 0;
        left.assign(n, 0.0f);
        right.assign(n, 0.0f);
        float* outputs[2] = {left.data(), right.data()};
        if (accumulate)
            instance.processAccumulating(nullptr, outputs, frames);
        else
            instance.processReplacing(nullptr, outputs, frames);
        requireFinite(left.data(), static_cast<VstInt32>(n), where);
        requireFinite(right.data(), static_cast<VstInt32>(n), where);
        const Tarvik850& engine = static_cast<const VstXSynth*>(effect->object)->engine;
        peaks.add(left.data(), static_cast<int32_t>(n), engine);
        peaks.add(right.data(), static_cast<int32_t>(n), engine);
        requireWithinBound(peaks, where);
    }

    // A note-on at frame 0 and its note-off at frame 200 of the next block.
    void sendNote(unsigned char key) {
        hostkit::EventList events(2);
        events.add(0x90, static_cast<uint8_t>(key & 0x7F), 100, 0);
        events.add(0x80, static_cast<uint8_t>(key & 0x7F), 0, 200);
        instance.send(events);
    }

private:
    hostkit::PluginInstance instance;

public:
    AEffect* effect = nullptr;
    std::vector<float> left, right;
    loudest::PeakMeter peaks;
};

}  // namespace fuzzhost
