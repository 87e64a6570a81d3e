// Voice allocation and note events.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "SynthEngine.h"

namespace {

using Allocation = EngineTest;

// The pool on its own: voice records set as the stealing rules need them.
struct PoolAllocation : ::testing::Test {
    VoicePool pool;
    void SetUp() override { pool.reset(nullptr, nullptr); }
    int indexOf(const Voice* v) const { return static_cast<int>(v - pool.voices); }
    Voice* claim(int8_t key, int32_t voicesInUse) { return pool.claim(key, 100, 0, 1, voicesInUse, 0.0f); }
    // A voice sounding: active, started, with the given age and release state.
    void hold(int i, uint32_t age, bool released) {
        Voice& v = pool.voices[i];
        v.active = 1;
        v.released = released ? 1 : 0;
        v.age = age;
        v.key = static_cast<uint8_t>(30 + i);
    }
};

TEST_F(Allocation, FreeVoicesGoLowestFirst) {
    for (int8_t key : {60, 62, 64}) engine.noteOn(key, 100, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(engine.voice(i).active, 1);
        EXPECT_EQ(engine.voice(i).startOffset, 0);
        EXPECT_EQ(engine.voice(i).age, 0u);
    }
    EXPECT_EQ(engine.voice(0).key, 60);
    EXPECT_EQ(engine.voice(2).key, 64);
    EXPECT_EQ(engine.voice(3).active, 0);
}

TEST_F(PoolAllocation, StealingRules) {
    struct {
        const char* what;
        uint32_t ages[4];
        bool released[4];
        int expected;
    } cases[] = {
        {"oldest releasing beats an older held voice", {900, 100, 300, 50}, {false, true, true, false}, 2},
        {"all held: the oldest", {10, 70, 30, 69}, {false, false, false, false}, 1},
        {"equal ages: the highest index", {70, 70, 30, 70}, {false, false, false, false}, 3},
        {"releasing ties: the highest index", {5, 5, 9, 9}, {true, true, false, false}, 1},
        {"age 0 counts as releasing", {0, 0, 9, 9}, {true, false, false, false}, 0},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i) hold(i, c.ages[i], c.released[i]);
        pool.voices[4].active = 0;  // beyond the 4 in use: not a candidate
        EXPECT_EQ(indexOf(claim(50, 4)), c.expected) << c.what;
    }
}

TEST_F(PoolAllocation, NoVoicesInUseFallsBackToVoiceZero) { EXPECT_EQ(indexOf(claim(50, 0)), 0); }

TEST_F(Allocation, ClaimSetsUpTheNote) {
    harness::set(engine, param::kFltVel, 0.5f);
    engine.noteOn(72, 127, 0);
    const Voice& v = engine.voice(0);
    EXPECT_EQ(v.filterVelFactor, static_cast<float>(0.5 * 127 / 128.0 + 0.5));
    EXPECT_EQ(v.velAmp, static_cast<float>(1.3 * 127 / 128.0));
    EXPECT_EQ(v.dualIndex, 0);
    EXPECT_EQ(engine.voicePool().lastVelocity, 127 / 128.0f);
    EXPECT_EQ(engine.voicePool().lastVelocityAmp, static_cast<float>(1.3 * 127 / 128.0));
    EXPECT_EQ(v.released, 1);  // cleared only at the start frame
}

TEST_F(Allocation, DualVoiceClaimsAPair) {
    harness::set(engine, harness::kDualVoice, 1.0f);
    engine.noteOn(60, 100, 0);
    EXPECT_EQ(engine.voice(0).dualIndex, 0);
    EXPECT_EQ(engine.voice(1).dualIndex, 1);
    EXPECT_EQ(engine.voice(1).key, 60);
    EXPECT_EQ(engine.voice(2).active, 0);
}

TEST_F(Allocation, DualVoiceWithOneVoiceSoundsTheSecondHalf) {
    harness::set(engine, harness::kDualVoice, 1.0f);
    engine.setPolyphony(1);
    engine.noteOn(60, 100, 0);
    EXPECT_EQ(engine.voice(0).dualIndex, 1);
    EXPECT_EQ(engine.voice(1).active, 0);
}

TEST_F(Allocation, NoteOffMarksEveryVoiceOfTheKey) {
    harness::set(engine, harness::kDualVoice, 1.0f);
    engine.noteOn(60, 100, 0);
    engine.noteOn(60, 100, 0);
    engine.noteOn(61, 100, 0);
    engine.noteOff(60, 0, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(engine.voice(i).releaseOffset, 0) << i;
    EXPECT_EQ(engine.voice(4).releaseOffset, -1);
    engine.noteOff(99, 0, 0);  // nobody plays it
    EXPECT_EQ(engine.voice(5).releaseOffset, -1);
}

TEST_F(PoolAllocation, ReleasingVoiceClaimedTwiceBeforeARender) {
    // Voice 0 releasing and oldest; both new notes land on it before any frame.
    hold(0, 500, true);
    hold(1, 100, false);
    claim(70, 2);
    EXPECT_EQ(pool.voices[0].key, 70);
    EXPECT_EQ(pool.voices[0].released, 1);
    claim(71, 2);  // voice 0 is still marked released, age 0
    EXPECT_EQ(pool.voices[0].key, 71);
}

// A release scheduled for the previous note of a voice does not carry
// over to the note that takes the voice.
TEST_F(Allocation, ClaimClearsAPendingRelease) {
    engine.setPolyphony(1);
    engine.noteOn(60, 100, 0);
    harness::render(engine, 256);
    engine.noteOff(60, 0, 0);
    engine.noteOn(64, 100, 0);
    EXPECT_EQ(engine.voice(0).releaseOffset, -1);
    harness::render(engine, 256);
    EXPECT_EQ(engine.voice(0).released, 0);
    const harness::Stereo later = harness::render(engine, 4096);
    EXPECT_GT(audio::rms(audio::slice(later.left, 3000, 4096)), 0.2);
}

}  // namespace
