// Drives a SynthEngine through its public operations: a plain patch, note
// events and rendering into whole signals.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "AudioAnalysis.h"
#include "SynthEngine.h"

namespace harness {

// The engine tests name parameters as the engine does.
using namespace param;

// Stores the value and maps it, as the plug-in does.
inline void set(SynthEngine& e, int32_t index, float x) {
    e.storeParamValue(index, x);
    e.setParameter(index, x);
}

// Oscillator 1 alone with only its 2' square, level 1; EG1 and EG2 at the
// shortest attack, held at full level, shortest release; filter wide open
// with no envelope, noise, modulation or chorus. Volume 0.5 makes the
// voice gain 4 x 0.25 = 1. The result holds with any filter and chorus
// stage, since both are neutral at these settings.
inline void plainPatch(SynthEngine& e) {
    for (int32_t i = 0; i < kHostParamCount; ++i) set(e, i, 0.0f);
    set(e, kOsc1Semi, 0.5f);
    set(e, kOsc1Fine, 0.5f);
    set(e, kOsc1Lvl, 1.0f);
    set(e, kOsc1Foot2, 1.0f);
    set(e, kOsc2Semi, 0.5f);
    set(e, kOsc2Fine, 0.5f);
    for (const auto& [bp, sus] : {std::pair{kEg1Bp, kEg1Sus}, {kEg2Bp, kEg2Sus}, {kEg3Bp, kEg3Sus}}) {
        set(e, bp, 1.0f);
        set(e, sus, 1.0f);
    }
    set(e, kFltFrq, 1.0f);
    set(e, kPanOsc1, 0.5f);
    set(e, kPanOsc2, 0.5f);
    set(e, kVolume, 0.5f);
}

// An engine at `rate` with the plain patch, as the host would set it up.
inline void prepare(SynthEngine& e, double rate = 44100.0) {
    e.setSampleRate(rate);
    e.reset();
    e.refreshParameters();
    plainPatch(e);
}

struct Stereo {
    audio::Signal left, right;
};

// Renders `frames` frames in calls of at most `block` frames.
inline Stereo render(SynthEngine& e, int32_t frames, int32_t block = 256) {
    Stereo out{audio::Signal(static_cast<size_t>(frames)), audio::Signal(static_cast<size_t>(frames))};
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min(block, frames - done);
        float* outputs[2] = {out.left.data() + done, out.right.data() + done};
        e.render(n, outputs);
        done += n;
    }
    return out;
}

inline void append(Stereo& to, const Stereo& more) {
    to.left.insert(to.left.end(), more.left.begin(), more.left.end());
    to.right.insert(to.right.end(), more.right.begin(), more.right.end());
}

}  // namespace harness
