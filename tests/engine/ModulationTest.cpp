// Modulation generator: delay, depth factors, phase increment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "BlockSetup.h"
#include "EngineHarness.h"
#include "SynthEngine.h"

namespace {

struct ModulationFixture : ::testing::Test {
    ModulationGenerator generator;
    float lastVelocity = 0.0f;  // the latest note's, 0..1

    void SetUp() override {
        blocks::setUp(generator, 44100.0);
        generator.mgFrequency = 40.0f;
        generator.mgVelocity = generator.mgSlope = 0.0f;
        generator.modWheel = lastVelocity = 0.0f;
    }

    // Runs slices of the given length and returns every frame generated.
    std::vector<float> generate(int total, int slice) {
        std::vector<float> out;
        for (int done = 0; done < total; done += slice) {
            const int n = std::min(slice, total - done);
            std::vector<float> values(n);
            generator.generate(n, values.data(), lastVelocity);
            out.insert(out.end(), values.begin(), values.end());
        }
        return out;
    }

    uint32_t increment() const {
        return static_cast<uint32_t>(static_cast<double>(blocks::phasePerHz(44100.0)) * 40.0);
    }
};

TEST_F(ModulationFixture, FortyHertzIncrement) {
    float value;
    generator.generate(1, &value, lastVelocity);
    EXPECT_EQ(generator.mgPhase, 3895661u);  // trunc(40 x 2^32 / 44100)
}

struct DelayCase {
    int32_t delay;  // frames
    int slice;
};

// After a restart: exactly `delay` zeros, then the sine from phase 0.
TEST_F(ModulationFixture, RestartDelaysThenStartsFromPhaseZero) {
    const DelayCase cases[] = {
        {44100, 512},  // Mod-Delay 1; runs out inside slice 87
        {100, 256},    // inside the first slice
        {256, 256},    // exactly one slice
        {0, 128},
    };
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(c.delay);
        generator.mgPhase = 0x12345678u;
        generate(300, 300);  // some earlier motion
        generator.mgDelaySamples = c.delay;
        generator.restart();
        const int total = c.delay + 2000;
        const std::vector<float> out = generate(total, c.slice);
        const uint32_t inc = increment();
        for (int j = 0; j < total; ++j) {
            const float expected =
                j < c.delay ? 0.0f : generator.sineTable[(static_cast<uint32_t>(j - c.delay) * inc) >> 21];
            ASSERT_EQ(out[j], expected) << "frame " << j;
        }
        EXPECT_EQ(generator.mgPhase, 2000u * inc);
        EXPECT_EQ(generator.mgDelayCount, 0u);
    }
}

struct DepthCase {
    float mgVelocity, modWheel, mgSlope, lastVelocity;
    float scale;
};

TEST_F(ModulationFixture, DepthFollowsWheelAndVelocity) {
    const DepthCase cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 1.0f},                                   // neither controls the depth
        {1.0f, 0.0f, 0.0f, 0.0f, 0.0f},                                   // wheel down silences
        {1.0f, 0.5f, 0.0f, 0.0f, 0.5f},  {0.5f, 0.0f, 0.0f, 0.0f, 0.5f},  // half wheel control
        {0.0f, 0.0f, 1.0f, 0.5f, 0.5f},                                   // velocity 64
        {1.0f, 0.5f, 1.0f, 0.5f, 0.25f},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.mgVelocity << " " << c.modWheel << " " << c.mgSlope << " " << c.lastVelocity);
        generator.mgVelocity = c.mgVelocity;
        generator.modWheel = c.modWheel;
        generator.mgSlope = c.mgSlope;
        lastVelocity = c.lastVelocity;
        generator.mgPhase = 0;
        const std::vector<float> out = generate(1000, 1000);
        for (int j = 0; j < 1000; ++j)
            ASSERT_EQ(out[j], generator.sineTable[(static_cast<uint32_t>(j) * increment()) >> 21] * c.scale)
                << j;
        EXPECT_EQ(generator.mgPhase, 1000u * increment());  // the phase runs even when silent
    }
}

TEST_F(ModulationFixture, OutputStaysWithinTheTableRange) {
    generator.mgFrequency = 0.1f;
    const std::vector<float> out = generate(44100 * 10, 4096);  // a whole cycle
    const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
    EXPECT_FLOAT_EQ(*hi, 0.999f);
    EXPECT_FLOAT_EQ(*lo, -0.999f);
}

}  // namespace

// --- Vibrato on a held note, through render ---

struct VibratoCase {
    float modDco, modFrq;
    double depthSemitones, rateHz;
};

TEST(VibratoTest, DepthAndRateFollowModDcoAndModFrq) {
    const VibratoCase cases[] = {
        {1.0f, 0.5f, 1.998, 2.0},  // 0.999 x 256 pitch units; 0.1 x 400^0.5 Hz
        {0.5f, 0.7f, 0.999, 0.1 * std::pow(400.0, 0.7)},
    };
    for (const VibratoCase& c : cases) {
        SCOPED_TRACE(c.modDco);
        SynthEngine engine{nullptr};
        harness::prepare(engine);  // a plain 2' square, filter open
        harness::set(engine, harness::kModDco, c.modDco);
        harness::set(engine, param::kModFrq, c.modFrq);
        engine.noteOn(57, 100, 0);
        const std::vector<float> left = harness::render(engine, 44100 * 3, 441).left;

        // Pitch per cycle from the upward zero crossings, from 0.1 s on.
        std::vector<double> at, semitones;
        double previous = -1.0;
        for (size_t i = 4410; i < left.size(); ++i) {
            if (left[i - 1] < 0.0f && left[i] >= 0.0f) {
                const double t = (i - 1) + left[i - 1] / double(left[i - 1] - left[i]);
                if (previous >= 0.0) {
                    at.push_back(t);
                    semitones.push_back(12.0 * std::log2(44100.0 / (t - previous)));
                }
                previous = t;
            }
        }
        const auto [lo, hi] = std::minmax_element(semitones.begin(), semitones.end());
        EXPECT_NEAR((*hi - *lo) / 2.0, c.depthSemitones, 0.05);

        // Vibrato rate from the upward crossings of the pitch track through its centre.
        const double centre = (*hi + *lo) / 2.0;
        double first = -1.0, last = -1.0;
        int cycles = -1;
        for (size_t i = 1; i < semitones.size(); ++i)
            if (semitones[i - 1] < centre && semitones[i] >= centre) {
                last = at[i];
                if (first < 0.0) first = at[i];
                ++cycles;
            }
        ASSERT_GT(cycles, 3);
        EXPECT_NEAR(cycles * 44100.0 / (last - first), c.rateHz, c.rateHz * 0.02);
    }
}
