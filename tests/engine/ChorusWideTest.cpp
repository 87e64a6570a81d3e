// The chorus with and without the AVX2 path: the same samples and state,
// also where the wide path must step aside (reads reaching the frame just
// written, an old tap two frames back, outputs that overlap).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Tarvik850.h"

namespace {

struct WideCase {
    const char* name;
    float delay, depth;  // frames
    float delayBefore;   // chorusDelayCurrent: a different value crossfades from the old tap
    int32_t oldDelay;    // chorusPrevDelayInt
    float dryFrom;       // chorusDryCurrent: a different value ramps the dry gain
    int32_t overlap;     // right output starts this many frames into the left one; 0: apart
};

void prepare(Tarvik850& e, const WideCase& c) {
    e.setSampleRate(44100.0);
    e.reset();
    e.chorusLfoInc = static_cast<uint32_t>(e.phasePerHz * 2.0f);
    e.chorusLfoPhase = 0x9abcdef0u;
    e.chorusDelay = c.delay;
    e.chorusDelayCurrent = c.delayBefore;
    e.chorusPrevDelayInt = c.oldDelay;
    e.chorusModDepth = c.depth;
    e.chorusFeedback = -0.55f;
    e.chorusDryGain = 0.6f;
    e.chorusDryCurrent = c.dryFrom;
    e.chorusWetGain = e.chorusWetCurrent = 0.9f;
    const int32_t length = e.chorusLineLength;
    for (int ch = 0; ch < 2; ++ch)
        for (int32_t j = 0; j < length; ++j) e.chorusLine[0][ch][j] = std::sin(0.013f * j * (ch + 2));
}

// Calls of odd and even lengths over one buffer; returns it and the line contents.
std::vector<float> render(const WideCase& c, bool wide) {
    Tarvik850 e{nullptr, nullptr};
    prepare(e, c);
    const int32_t frames = 1500;
    std::vector<float> left(static_cast<size_t>(frames) + c.overlap), right(static_cast<size_t>(frames));
    for (size_t j = 0; j < left.size(); ++j) left[j] = 0.8f * std::sin(0.05f * static_cast<float>(j));
    for (size_t j = 0; j < right.size(); ++j) right[j] = 0.7f * std::cos(0.031f * static_cast<float>(j));
    const int32_t pieces[] = {300, 1, 7, 256, 129, 2, 555};
    for (int32_t from = 0, piece = 0; from < frames; ++piece) {
        const int32_t n = std::min(pieces[piece % 7], frames - from);
        allowWideVectors(wide);
        float* const r = c.overlap > 0 ? left.data() + c.overlap + from : right.data() + from;
        e.chorusStage(n, left.data() + from, r, true);
        from += n;
    }
    allowWideVectors(true);
    std::vector<float> all = left;
    all.insert(all.end(), right.begin(), right.end());
    for (int ch = 0; ch < 2; ++ch)
        all.insert(all.end(), e.chorusLine[0][ch].get(), e.chorusLine[0][ch].get() + e.chorusLineLength);
    all.insert(all.end(), &e.chorusState[0][0], &e.chorusState[0][0] + 4);
    return all;
}

TEST(ChorusWide, SameSamplesAndStateWithAndWithoutAvx2) {
    if (!allowWideVectors(true)) GTEST_SKIP() << "no AVX2 on this processor";
    const WideCase cases[] = {
        {"steady", 300.0f, 40.0f, 300.0f, 300, 0.6f, 0},
        {"gains ramping", 300.0f, 40.0f, 300.0f, 300, 0.1f, 0},
        {"crossfade", 120.0f, 30.0f, 400.0f, 400, 0.6f, 0},
        {"crossfade, gains ramping", 120.0f, 30.0f, 400.0f, 400, 0.2f, 0},
        {"read delay 3 frames and less", 3.5f, 1.5f, 3.5f, 3, 0.6f, 0},
        {"read delay 2 frames and less", 2.2f, 0.5f, 2.2f, 2, 0.6f, 0},
        {"old tap 2 frames back", 50.0f, 10.0f, 2.0f, 2, 0.6f, 0},
        {"old tap 3 frames back", 50.0f, 10.0f, 3.0f, 3, 0.3f, 0},
        {"outputs overlap", 200.0f, 20.0f, 200.0f, 200, 0.3f, 1},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> narrow = render(c, false), wide = render(c, true);
        ASSERT_EQ(narrow.size(), wide.size());
        EXPECT_EQ(std::memcmp(narrow.data(), wide.data(), narrow.size() * sizeof(float)), 0);
    }
}

}  // namespace
