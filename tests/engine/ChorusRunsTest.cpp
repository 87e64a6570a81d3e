// Chorus over runs of any length: the line is a ring, so neither where a
// slice is cut nor where the line's end lies relative to the write and read
// positions may change a sample; and one buffer given for both outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "BlockSetup.h"
#include "Chorus.h"
#include "ChorusTaps.h"
#include "FilterStage.h"
#include "WideVectors.h"

namespace {

struct RunCase {
    double rate;
    float delay, depth;  // frames
};

// Steady gains and no delay change, so the pass depends on the frames alone.
// Each line holds the same content relative to its write position, w[0] or w[1].
void prepare(Chorus& e, const RunCase& c, const int32_t (&w)[2]) {
    blocks::setUp(e, c.rate);
    e.chorusLfoInc =
        static_cast<uint32_t>(blocks::phasePerHz(c.rate) * 3.0f);  // fast, so the read point moves a lot
    e.chorusLfoPhase = 0x12345678u;
    e.chorusDelay = e.chorusDelayCurrent = c.delay;
    e.chorusModDepth = c.depth;
    e.chorusFeedback = 0.6f;
    e.chorusDryGain = e.chorusDryCurrent = 0.7f;
    e.chorusWetGain = e.chorusWetCurrent = 0.8f;
    const int32_t length = e.chorusLineLength;
    e.chorusLineWritten = length;
    for (int ch = 0; ch < 2; ++ch) {
        e.chorusWritePos[0][ch] = w[ch];
        for (int32_t back = 1; back <= length; ++back)
            e.chorusLine[0][ch][(w[ch] - back + length) % length] = std::sin(0.002f * back * (ch + 1)) + 0.1f;
    }
}

std::vector<float> input(int32_t frames, float frequency) {
    std::vector<float> v(static_cast<size_t>(frames));
    for (int32_t j = 0; j < frames; ++j)
        v[static_cast<size_t>(j)] = std::sin(frequency * static_cast<float>(j));
    return v;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The chorus state a later call reads, the lines taken from the write position back.
void expectSameState(const Chorus& a, const Chorus& b) {
    const int32_t length = a.chorusLineLength;
    for (int ch = 0; ch < 2; ++ch) {
        const int32_t wa = a.chorusWritePos[0][ch], wb = b.chorusWritePos[0][ch];
        int32_t differing = 0;
        for (int32_t back = 1; back <= length; ++back)
            differing += a.chorusLine[0][ch][(wa - back + length) % length] !=
                         b.chorusLine[0][ch][(wb - back + length) % length];
        EXPECT_EQ(differing, 0) << "channel " << ch;
    }
    EXPECT_EQ(std::memcmp(a.chorusState, b.chorusState, sizeof a.chorusState), 0);
    EXPECT_EQ(a.chorusLfoPhase, b.chorusLfoPhase);
    EXPECT_EQ(a.chorusPrevDelayInt, b.chorusPrevDelayInt);
}

TEST(ChorusRuns, NeitherSliceCutsNorTheLinesEndChangeASample) {
    const int32_t length = kChorusLineCapacity;
    const RunCase cases[] = {
        {44100.0, 300.0f, 40.0f},       // short delay
        {44100.0, 2.0f, 1.5f},          // the newest frames
        {48000.0, 1000.0f, 200.0f},     // medium
        {192000.0, 48288.0f, 864.0f},   // longest delay at 192 kHz
        {384000.0, 96576.0f, 1728.0f},  // limited to the line
    };
    // Write positions: far from the end, the write wrapping within the run,
    // reads on the far side of the end, reads crossing it; the channels' apart.
    const int32_t starts[] = {length / 2, length - 700, 0, 37, 1200, length - 1};
    const int32_t count = static_cast<int32_t>(std::size(starts));
    const int32_t pieces[] = {1, 2, 3, 5, 17, 64, 127, 128, 129, 255, 256, 257, 511, 700};
    const int32_t total = 4000;
    const std::vector<float> inLeft = input(total, 0.05f), inRight = input(total, 0.031f);
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.delay);
        Chorus reference;
        prepare(reference, c, {length / 2, length / 2});
        std::vector<float> left = inLeft, right = inRight;
        reference.process(total, left.data(), right.data(), true);
        EXPECT_NE(right, inRight);  // the wet part is heard

        for (int32_t i = 0; i < 2 * count; ++i) {
            const int32_t w[2] = {starts[i % count], starts[i < count ? i : (i + 1) % count]};
            for (const bool sliced : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "starts " << w[0] << ", " << w[1] << (sliced ? " sliced" : ""));
                Chorus e;
                prepare(e, c, w);
                std::vector<float> l = inLeft, r = inRight;
                for (int32_t from = 0, piece = 0; from < total; ++piece) {
                    const int32_t n =
                        sliced ? std::min(pieces[piece % std::size(pieces)], total - from) : total;
                    e.process(n, l.data() + from, r.data() + from, true);
                    from += n;
                }
                EXPECT_TRUE(sameBits(l, left));
                EXPECT_TRUE(sameBits(r, right));
                expectSameState(e, reference);
            }
        }
    }
}

// One array for both outputs: as with a left pass before a right pass, the
// right channel's input is what the left channel has just written.
TEST(ChorusRuns, OneBufferForBothOutputsFeedsTheLeftResultToTheRight) {
    const RunCase c{44100.0, 150.0f, 30.0f};
    const int32_t frames = 1000;
    const std::vector<float> in = input(frames, 0.07f);

    Chorus shared, leftOnly, separate;
    prepare(shared, c, {5, 5});
    prepare(leftOnly, c, {5, 5});
    prepare(separate, c, {5, 5});
    std::vector<float> both = in;
    shared.process(frames, both.data(), both.data(), true);

    // The left output does not depend on the right channel.
    std::vector<float> left = in, scratch(static_cast<size_t>(frames), 0.0f);
    leftOnly.process(frames, left.data(), scratch.data(), true);
    std::vector<float> right = left;
    left = in;
    separate.process(frames, left.data(), right.data(), true);

    EXPECT_TRUE(sameBits(both, right));
    expectSameState(shared, separate);
}

// The pass built for AVX2 processors gives the SSE2 pass's output bit for bit:
// steady gains, ramping gains and a delay change, with reads far from the
// line's end and across it.
TEST(ChorusRuns, WidePassMatchesTheSse2PassBitForBit) {
    if (!allowWideVectors(true)) GTEST_SKIP() << "the processor has no AVX2";
    enum class Change { none, gains, delay };
    const int32_t length = kChorusLineCapacity, frames = 3000;
    const RunCase c{48000.0, 1000.0f, 200.0f};
    const std::vector<float> inLeft = input(frames, 0.05f), inRight = input(frames, 0.031f);
    for (const Change change : {Change::none, Change::gains, Change::delay}) {
        for (const int32_t start : {length / 2, 37, length - 700}) {
            SCOPED_TRACE(testing::Message() << "change " << static_cast<int>(change) << ", start " << start);
            std::vector<float> left[2], right[2];
            Chorus e[2];
            for (int wide = 0; wide < 2; ++wide) {
                allowWideVectors(wide == 1);
                prepare(e[wide], c, {start, start + 1});
                if (change == Change::gains) {
                    e[wide].chorusDryGain = 0.2f;
                    e[wide].chorusWetGain = 1.0f;
                }
                if (change == Change::delay) e[wide].chorusDelay = 700.0f;
                left[wide] = inLeft;
                right[wide] = inRight;
                e[wide].process(frames, left[wide].data(), right[wide].data(), true);
            }
            allowWideVectors(true);
            EXPECT_TRUE(sameBits(left[0], left[1]));
            EXPECT_TRUE(sameBits(right[0], right[1]));
            EXPECT_NE(right[1], inRight);
            expectSameState(e[0], e[1]);
        }
    }
}

// A reset leaves both lines silent whether the chorus wrote part of them or
// went round them more than once, and whatever block sizes wrote them.
TEST(ChorusRuns, ResetSilencesAllThatWasWritten) {
    const int32_t length = kChorusLineCapacity;
    for (const int32_t frames : {1, 700, length - 1, length, length + 3, 3 * length + 17}) {
        SCOPED_TRACE(testing::Message() << frames << " frames");
        Chorus e;
        prepare(e, RunCase{48000.0, 1000.0f, 200.0f}, {0, 0});
        e.reset();
        std::vector<float> left = input(frames, 0.05f), right = input(frames, 0.031f);
        for (int32_t from = 0; from < frames; from += 4096) {
            const int32_t n = std::min(4096, frames - from);
            e.process(n, left.data() + from, right.data() + from, true);
        }
        e.reset();
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ(std::count(e.chorusLine[0][ch].get(), e.chorusLine[0][ch].get() + length, 0.0f),
                      length);
    }
}

// Reads and tone filter outputs formed ahead inside the filter stage give the
// chorus's own output bit for bit, with the AVX2 paths and without; a slice whose reads could reach
// its own writes, cross a line's end, or come with a delay change is not
// planned. The boundary cases have a fraction, so the newest of the four
// values read is heard.
TEST(ChorusRuns, ReadsFormedAheadMatchTheChorusOwnBitForBit) {
    enum class Change { none, gains, delay };
    struct Case {
        float delay, depth;
        int32_t count, start;
        Change change;
        bool planned;
    };
    const int32_t length = kChorusLineCapacity;
    const Case cases[] = {
        {1000.0f, 200.0f, chorusTaps::kPlanFrames, length / 2, Change::none, true},
        {1000.0f, 200.0f, 256, length - 100, Change::gains, true},  // the write wraps within the slice
        {300.0f, 0.0f, 256, 37, Change::none, true},                // every read beyond the line's end
        {257.5f, 0.0f, 256, length / 2, Change::none, true},        // the newest read just before the slice
        {256.5f, 0.0f, 256, length / 2, Change::none, false},  // the last frame would read the first's write
        {300.0f, 0.0f, 256, 200, Change::none, false},         // the reads cross the line's end
        {1000.0f, 200.0f, 256, length / 2, Change::delay, false},
        {1000.0f, 200.0f, chorusTaps::kPlanFrames + 1, length / 2, Change::none, false},
    };
    const RunCase run{48000.0, 0.0f, 0.0f};
    for (const Case& c : cases) {
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(testing::Message() << "delay " << c.delay << ", start " << c.start << ", count "
                                            << c.count << (wide ? ", wide" : ""));
            allowWideVectors(wide);
            const std::vector<float> inLeft = input(c.count, 0.05f), inRight = input(c.count, 0.031f);
            std::vector<float> left[2], right[2];
            Chorus e[2];
            for (int ahead = 0; ahead < 2; ++ahead) {
                prepare(e[ahead], {run.rate, c.delay, c.depth}, {c.start, c.start + 3});
                if (c.change == Change::gains) e[ahead].chorusWetGain = 0.1f;
                if (c.change == Change::delay) e[ahead].chorusDelay = 700.0f;
                left[ahead] = inLeft;
                right[ahead] = inRight;
                chorusTaps::Plan plan;
                if (ahead == 1) {
                    e[ahead].plan(c.count, left[ahead].data(), right[ahead].data(), plan);
                    EXPECT_EQ(plan.valid, c.planned);
                    std::vector<float> l(c.count), r(c.count), modulation(c.count);
                    FilterStage filter;
                    blocks::setUp(filter, run.rate);
                    const FilterInputs quiet{60, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
                    filterFormingChorusReads(filter, plan, 0, c.count, c.count, l.data(), r.data(),
                                             modulation.data(), quiet);
                }
                e[ahead].process(c.count, left[ahead].data(), right[ahead].data(), true, &plan);
            }
            EXPECT_TRUE(sameBits(left[0], left[1]));
            EXPECT_TRUE(sameBits(right[0], right[1]));
            EXPECT_NE(right[1], inRight);
            expectSameState(e[0], e[1]);
            EXPECT_EQ(e[0].chorusTail, e[1].chorusTail);
        }
    }
    allowWideVectors(true);
}

}  // namespace
