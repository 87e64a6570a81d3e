// The output guard: the identity up to its knee, a smooth bend towards the
// ceiling above it, nothing non-finite through; and a runaway setting of the
// whole engine held to the ceiling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "AudioAnalysis.h"
#include "EngineHarness.h"
#include "FactoryBank.h"
#include "OutputGuard.h"
#include "WideVectors.h"

namespace {

using guard::guardSample;
using guard::kGuardCeiling;
using guard::kGuardKnee;

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(OutputGuard, LeavesEverySampleUpToTheKneeAsItIs) {
    const float denormal = std::numeric_limits<float>::denorm_min();
    for (float x : {0.0f, -0.0f, denormal, -denormal, 1e-30f, 1.0f, -1.0f, 4.0f,
                    std::nextafter(kGuardKnee, 0.0f), kGuardKnee, -kGuardKnee})
        EXPECT_TRUE(sameBits(guardSample(x), x)) << x;
}

TEST(OutputGuard, BendsSmoothlyTowardsTheCeilingAndNeverReachesIt) {
    // Slope 1 at the knee: just above it the output still follows the input.
    EXPECT_NEAR(guardSample(kGuardKnee + 0.01f), kGuardKnee + 0.01f, 1e-4);
    float previous = kGuardKnee;
    for (double x = kGuardKnee; x < 1e7; x *= 1.01) {
        const float y = guardSample(static_cast<float>(x));
        EXPECT_GE(y, previous) << x;
        EXPECT_LT(y, kGuardCeiling) << x;
        EXPECT_EQ(guardSample(static_cast<float>(-x)), -y) << x;
        previous = y;
    }
    EXPECT_GT(guardSample(1e6f), kGuardCeiling - 1e-3f);
}

TEST(OutputGuard, NothingNonFinitePasses) {
    const float inf = std::numeric_limits<float>::infinity();
    const float largest = std::numeric_limits<float>::max();
    struct {
        float in, out;
    } cases[] = {{std::nanf(""), 0.0f},  {-std::nanf(""), 0.0f},   {inf, kGuardCeiling},
                 {-inf, -kGuardCeiling}, {largest, kGuardCeiling}, {-largest, -kGuardCeiling}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(guardSample(c.in), c.out) << c.in;
}

// A run whose only offending sample sits in the vector loop or in its tail,
// on either channel, with the AVX2 scan and without.
TEST(OutputGuard, FindsAnOffendingSampleAnywhereInARun) {
    for (const bool wide : {false, true})
        for (int32_t count : {1, 4, 7, 15, 256})
            for (int32_t at = 0; at < count; ++at)
                for (float bad : {std::nanf(""), 50.0f, -50.0f})
                    for (int side = 0; side < 2; ++side) {
                        std::vector<float> run[2] = {std::vector<float>(static_cast<size_t>(count), 0.25f),
                                                     std::vector<float>(static_cast<size_t>(count), -0.5f)};
                        run[side][static_cast<size_t>(at)] = bad;
                        allowWideVectors(wide);
                        guard::guardChannels(run[0].data(), run[1].data(), count);
                        EXPECT_EQ(run[side][static_cast<size_t>(at)], guardSample(bad)) << count << " " << at;
                        EXPECT_EQ(run[1 - side][static_cast<size_t>(at)], side == 0 ? -0.5f : 0.25f);
                    }
    allowWideVectors(true);
}

// Resonance, modulation of the cutoff, the wheel, chorus feedback and volume
// at full, a loud chord: without the guard this passes +40 dBFS.
TEST(OutputGuard, HoldsARunawaySettingToTheCeiling) {
    auto engine = std::make_unique<SynthEngine>(factoryBank());
    engine->setSampleRate(44100.0);
    engine->setProgram(0);
    for (int32_t index : {param::kFltRes, param::kModVcf, param::kModwheel, param::kChFbk, param::kVolume})
        harness::set(*engine, index, 1.0f);
    for (int8_t key : {48, 55, 60, 64}) engine->noteOn(key, 127, 0);
    const harness::Stereo out = harness::render(*engine, 3 * 44100);
    for (const audio::Signal* channel : {&out.left, &out.right}) {
        EXPECT_TRUE(audio::allFinite(*channel));
        EXPECT_GT(audio::peak(*channel), kGuardKnee);  // the guard had work to do
        EXPECT_LT(audio::peak(*channel), kGuardCeiling);
    }
}

}  // namespace
