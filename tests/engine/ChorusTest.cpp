// Chorus: dry/wet gains and their ramps, delay taps, stereo inversion, tail,
// delay-change crossfade, line limits at high rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "BlockSetup.h"
#include "Chorus.h"

namespace {

struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(size_t n, float value = 0.0f) : left(n, value), right(n, value) {}
};

struct ChorusFixture : ::testing::Test {
    Chorus chorus;

    void SetUp() override { prepare(44100.0); }

    // Dry only, no sweep, no feedback, delay in frames.
    void prepare(double rate, float delayFrames = 1000.0f) {
        blocks::setUp(chorus, rate);
        chorus.chorusLfoInc = static_cast<uint32_t>(blocks::phasePerHz(rate) * 0.55);
        chorus.chorusDelay = delayFrames;
        chorus.chorusDelayCurrent = -1.0f;
        chorus.chorusModDepth = 0.0f;
        chorus.chorusFeedback = 0.0f;
        setGains(1.0f, 0.0f);
        chorus.chorusTail = 0;
        chorus.chorusLfoPhase = 0;
    }

    void setGains(float dry, float wet) {
        chorus.chorusDryGain = chorus.chorusDryCurrent = dry;
        chorus.chorusWetGain = chorus.chorusWetCurrent = wet;
    }

    // One call as the render makes it, which then takes the target delay.
    void run(Stereo& s, bool active = true) {
        chorus.process(static_cast<int32_t>(s.left.size()), s.left.data(), s.right.data(), active);
        chorus.endSlice();
    }

    // Right channel's wet response to a unit impulse at frame 0.
    std::vector<float> impulseResponse(float delayFrames, int frames) {
        prepare(44100.0, delayFrames);
        setGains(0.0f, 1.0f);
        Stereo s(frames);
        s.right[0] = 1.0f;
        run(s);
        return s.right;
    }
};

bool allZero(const std::vector<float>& v) {
    return std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f; });
}

TEST_F(ChorusFixture, DryOnlyPassesTheInputExactlyWhileFeedingTheLines) {
    chorus.chorusModDepth = 100.0f;
    chorus.chorusFeedback = 0.7f;
    for (int slice = 0; slice < 8; ++slice) {
        Stereo s(512);
        for (int j = 0; j < 512; ++j) {
            s.left[j] = std::sin(0.01f * (slice * 512 + j));
            s.right[j] = 0.5f * std::cos(0.03f * (slice * 512 + j));
        }
        const Stereo in = s;
        run(s);
        ASSERT_EQ(s.left, in.left);
        ASSERT_EQ(s.right, in.right);
    }
    EXPECT_NE(chorus.chorusLine[0][0][100], 0.0f);
    EXPECT_TRUE(chorus.chorusTail);
}

// Integer delay, right channel: the impulse comes back k frames later through
// the tone filter, at full weight on the first call (no crossfade from the unset delay).
TEST_F(ChorusFixture, ReadsTheDelayAndInterpolatesBetweenFrames) {
    const std::vector<float> h100 = impulseResponse(100.0f, 400);
    for (int j = 0; j < 100; ++j) ASSERT_EQ(h100[j], 0.0f) << j;
    EXPECT_EQ(h100[100], chorus.toneB0);

    // Half a frame: the Catmull-Rom weights -1/16, 9/16, 9/16, -1/16 around the point.
    const std::vector<float> h99 = impulseResponse(99.0f, 400);
    const std::vector<float> h101 = impulseResponse(101.0f, 400);
    const std::vector<float> h102 = impulseResponse(102.0f, 400);
    const std::vector<float> half = impulseResponse(100.5f, 400);
    for (int j = 0; j < 400; ++j) {
        const double expected = -0.0625 * h99[j] + 0.5625 * h100[j] + 0.5625 * h101[j] - 0.0625 * h102[j];
        ASSERT_NEAR(half[j], expected, 2e-5) << j;  // the tone gate zeroes values below 1e-5
    }
}

TEST_F(ChorusFixture, MonoInputComesOutWithTheWetPartInvertedOnTheLeft) {
    setGains(0.0f, 1.0f);
    chorus.chorusModDepth = 150.0f;
    chorus.chorusFeedback = 0.5f;
    float peak = 0.0f;
    for (int slice = 0; slice < 10; ++slice) {
        Stereo s(512);
        for (int j = 0; j < 512; ++j) s.left[j] = s.right[j] = std::sin(0.02f * (slice * 512 + j));
        run(s);
        for (int j = 0; j < 512; ++j) {
            ASSERT_EQ(s.left[j], -s.right[j]);
            peak = std::max(peak, std::fabs(s.right[j]));
        }
    }
    EXPECT_GT(peak, 0.5f);
}

TEST_F(ChorusFixture, GainsRampAtMostOneThousandthPerFrame) {
    // Chorus from 0 to 1. The long delay keeps the wet path silent, so the output is the dry gain.
    chorus.chorusDelay = 11000.0f;
    chorus.chorusDryGain = std::sqrt(0.5f);
    chorus.chorusWetGain = std::sqrt(0.5f);
    std::vector<float> dry;
    float wetBefore = chorus.chorusWetCurrent;
    for (int slice = 0; slice < 12; ++slice) {
        Stereo s(64, 1.0f);
        run(s);
        dry.insert(dry.end(), s.right.begin(), s.right.end());
        EXPECT_LE(chorus.chorusWetCurrent - wetBefore, 64 * 0.001f + 1e-6f);
        wetBefore = chorus.chorusWetCurrent;
    }
    EXPECT_EQ(dry[0], 1.0f);
    for (size_t j = 1; j < dry.size(); ++j) ASSERT_LE(std::fabs(dry[j] - dry[j - 1]), 0.001f + 1e-6f) << j;
    EXPECT_NEAR(dry[256], 1.0f - 0.256f, 1e-4);  // limited, not the per-slice target step
    EXPECT_NEAR(dry.back(), std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(chorus.chorusWetCurrent, std::sqrt(0.5f), 1e-5);
}

TEST_F(ChorusFixture, TailRingsOutThenGoesExactlySilentAndStops) {
    setGains(std::sqrt(0.5f), std::sqrt(0.5f));
    chorus.chorusDelay = 200.0f;  // the echo starts inside the last active slice
    chorus.chorusFeedback = 0.5f;
    chorus.chorusModDepth = 50.0f;
    Stereo burst(512);
    for (int j = 0; j < 512; ++j) burst.left[j] = burst.right[j] = std::sin(0.2f * j);
    run(burst);

    bool echoHeard = false;
    int slices = 0;
    for (; chorus.chorusTail; ++slices) {
        ASSERT_LT(slices, 20000) << "the tail never ended";
        Stereo s(512);
        run(s, false);
        echoHeard = echoHeard || !allZero(s.right);
    }
    EXPECT_TRUE(echoHeard);
    EXPECT_GT(slices, 5);

    // Skipped from now on: nothing moves and the outputs stay as they were.
    const uint32_t phase = chorus.chorusLfoPhase;
    const int32_t pos = chorus.chorusWritePos[0][1];
    for (int i = 0; i < 3; ++i) {
        Stereo s(512);
        run(s, false);
        ASSERT_TRUE(allZero(s.left) && allZero(s.right));
    }
    EXPECT_EQ(chorus.chorusLfoPhase, phase);
    EXPECT_EQ(chorus.chorusWritePos[0][1], pos);
    EXPECT_EQ(chorus.chorusPrevDelayInt, 0);
}

// A Ch-Dly change fades from the old tap to the new delay over one slice: the
// wet output of a slow sine moves smoothly across the change and the next slice.
TEST_F(ChorusFixture, DelayChangeCrossfadesOverOneSliceWithoutAJump) {
    setGains(0.0f, 1.0f);
    chorus.chorusDelay = 400.0f;
    std::vector<float> out;
    int frame = 0;
    auto slice = [&] {
        Stereo s(512);
        for (int j = 0; j < 512; ++j, ++frame)
            s.left[j] = s.right[j] = std::sin(2.0f * float(M_PI) * 100.0f * frame / 44100.0f);
        run(s);
        out.insert(out.end(), s.right.begin(), s.right.end());
    };
    for (int i = 0; i < 6; ++i) slice();
    chorus.chorusDelay = 2825.5f;  // 5.5 periods later: the new tap is in opposite phase
    for (int i = 0; i < 12; ++i) slice();

    auto largestStep = [&out](size_t from, size_t to) {
        double largest = 0.0;
        for (size_t j = from; j < to; ++j)
            largest = std::max<double>(largest, std::fabs(out[j] - out[j - 1]));
        return largest;
    };
    const double steady = largestStep(1, 3072);
    EXPECT_GT(steady, 0.01);
    // At most the sine's own slope plus the full tap difference spread over 512 frames.
    EXPECT_LT(largestStep(3072, out.size()), steady + 2.0 / 512);
    EXPECT_EQ(chorus.chorusPrevDelayInt, 2825);
}

struct LineCase {
    double rate;
    float delay, depth;     // frames: 251.5 ms and 4.5 ms at the rate, or no sweep
    int32_t expectedFrame;  // where an impulse returns with the sweep at its low point
};

// Longest settings: inside the line at 192 kHz; above it the delay is limited.
TEST_F(ChorusFixture, LongestDelayFitsTheLineAndIsLimitedAbove192k) {
    const LineCase cases[] = {
        {192000.0, 48288.0f, 864.0f, 48288},
        {384000.0, 96576.0f, 0.0f, kChorusLineCapacity - 4},
        {384000.0, 96576.0f, 1728.0f, kChorusLineCapacity - 4 - 1728},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.rate);
        prepare(c.rate, c.delay);
        chorus.chorusModDepth = c.depth;
        chorus.chorusLfoInc = 0;  // the sweep stays at its low point: triangle 0
        setGains(0.0f, 1.0f);
        std::vector<float> response;
        for (int done = 0; done < 52000; done += 4096) {
            Stereo s(4096);
            if (done == 0) s.right[0] = 1.0f;
            run(s);
            for (float v : s.right) ASSERT_TRUE(std::isfinite(v));
            response.insert(response.end(), s.right.begin(), s.right.end());
        }
        const auto first = std::find_if(response.begin(), response.end(), [](float v) { return v != 0.0f; });
        EXPECT_EQ(first - response.begin(), c.expectedFrame);
    }
}

// Full feedback at rates where the tone filter passes most of the band lets
// the loop gain pass 1 (the cubic read peaks at 1.25): the output grows, but
// stays finite, whatever the rate, the delay and the block size.
TEST_F(ChorusFixture, FullFeedbackStaysFiniteAtAnyRate) {
    struct RunawayCase {
        double rate;
        float delayFrames;
        int32_t block;
    };
    const RunawayCase cases[] = {
        {1024.66, 1.537f, 772}, {1000.0, 0.0f, 4096}, {8000.0, 3.0f, 64}, {44100.0, 2.0f, 512}};
    for (const RunawayCase& c : cases) {
        SCOPED_TRACE(c.rate);
        prepare(c.rate, c.delayFrames);
        chorus.chorusFeedback = 1.0f;
        setGains(0.7071f, 0.7071f);
        uint32_t seed = 1;
        float largest = 0.0f;
        for (int32_t done = 0; done < 200000; done += c.block) {
            Stereo s(static_cast<size_t>(c.block));
            for (int32_t i = 0; i < c.block; ++i) {
                seed = seed * 1664525u + 1013904223u;
                s.left[i] = s.right[i] = static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f;
            }
            run(s);
            for (int32_t i = 0; i < c.block; ++i) {
                ASSERT_TRUE(std::isfinite(s.left[i]) && std::isfinite(s.right[i])) << "frame " << done + i;
                largest = std::max({largest, std::fabs(s.left[i]), std::fabs(s.right[i])});
            }
        }
        EXPECT_LT(largest, 1.0e10f);
    }
}

}  // namespace
