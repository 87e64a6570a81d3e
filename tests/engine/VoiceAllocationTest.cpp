// Voice allocation and note events.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "Tarvik850.h"

namespace {

struct Allocation : EngineTest {
    int indexOf(const Voice* v) const { return static_cast<int>(v - engine.voices); }
    // A voice sounding: active, started, with the given age and release state.
    void hold(int i, uint32_t age, bool released) {
        Voice& v = engine.voices[i];
        v.active = 1;
        v.released = released ? 1 : 0;
        v.age = age;
        v.key = static_cast<uint8_t>(30 + i);
    }
};

TEST_F(Allocation, FreeVoicesGoLowestFirst) {
    for (int8_t key : {60, 62, 64}) engine.noteOn(key, 100, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(engine.voices[i].active, 1);
        EXPECT_EQ(engine.voices[i].startOffset, 0);
        EXPECT_EQ(engine.voices[i].age, 0u);
    }
    EXPECT_EQ(engine.voices[0].key, 60);
    EXPECT_EQ(engine.voices[2].key, 64);
    EXPECT_EQ(engine.voices[3].active, 0);
}

TEST_F(Allocation, StealingRules) {
    engine.setPolyphony(4);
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
        engine.voices[4].active = 0;  // beyond polyphony: not a candidate
        EXPECT_EQ(indexOf(engine.claimVoice(50, 100, 0, 1)), c.expected) << c.what;
    }
}

TEST_F(Allocation, NoVoicesInUseFallsBackToVoiceZero) {
    engine.setPolyphony(0);
    EXPECT_EQ(indexOf(engine.claimVoice(50, 100, 0, 1)), 0);
}

TEST_F(Allocation, ClaimSetsUpTheNote) {
    harness::set(engine, param::kFltVel, 0.5f);
    engine.noteOn(72, 127, 0);
    const Voice& v = engine.voices[0];
    EXPECT_EQ(v.filterVelFactor, static_cast<float>(0.5 * 127 / 128.0 + 0.5));
    EXPECT_EQ(v.velAmp, static_cast<float>(1.3 * 127 / 128.0));
    EXPECT_EQ(v.dualIndex, 0);
    EXPECT_EQ(engine.lastVelocity, 127 / 128.0f);
    EXPECT_EQ(engine.lastVelocityAmp, static_cast<float>(1.3 * 127 / 128.0));
    EXPECT_EQ(v.released, 1);  // cleared only at the start frame
}

TEST_F(Allocation, DualVoiceClaimsAPair) {
    harness::set(engine, harness::kDualVoice, 1.0f);
    engine.noteOn(60, 100, 0);
    EXPECT_EQ(engine.voices[0].dualIndex, 0);
    EXPECT_EQ(engine.voices[1].dualIndex, 1);
    EXPECT_EQ(engine.voices[1].key, 60);
    EXPECT_EQ(engine.voices[2].active, 0);
}

TEST_F(Allocation, DualVoiceWithOneVoiceSoundsTheSecondHalf) {
    harness::set(engine, harness::kDualVoice, 1.0f);
    engine.setPolyphony(1);
    engine.noteOn(60, 100, 0);
    EXPECT_EQ(engine.voices[0].dualIndex, 1);
    EXPECT_EQ(engine.voices[1].active, 0);
}

TEST_F(Allocation, NoteOffMarksEveryVoiceOfTheKey) {
    harness::set(engine, harness::kDualVoice, 1.0f);
    engine.noteOn(60, 100, 0);
    engine.noteOn(60, 100, 0);
    engine.noteOn(61, 100, 0);
    engine.noteOff(60, 0, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(engine.voices[i].releaseOffset, 0) << i;
    EXPECT_EQ(engine.voices[4].releaseOffset, -1);
    engine.noteOff(99, 0, 0);  // nobody plays it
    EXPECT_EQ(engine.voices[5].releaseOffset, -1);
}

TEST_F(Allocation, ReleasingVoiceClaimedTwiceBeforeARender) {
    // Voice 0 releasing and oldest; both new notes land on it before any frame.
    engine.setPolyphony(2);
    hold(0, 500, true);
    hold(1, 100, false);
    engine.noteOn(70, 100, 0);
    EXPECT_EQ(engine.voices[0].key, 70);
    EXPECT_EQ(engine.voices[0].released, 1);
    engine.noteOn(71, 100, 0);  // voice 0 is still marked released, age 0
    EXPECT_EQ(engine.voices[0].key, 71);
}

// A release scheduled for the previous note of a voice does not carry
// over to the note that takes the voice.
TEST_F(Allocation, ClaimClearsAPendingRelease) {
    engine.setPolyphony(1);
    engine.noteOn(60, 100, 0);
    harness::render(engine, 256);
    engine.noteOff(60, 0, 0);
    engine.noteOn(64, 100, 0);
    EXPECT_EQ(engine.voices[0].releaseOffset, -1);
    harness::render(engine, 256);
    EXPECT_EQ(engine.voices[0].released, 0);
    const harness::Stereo later = harness::render(engine, 4096);
    EXPECT_GT(audio::rms(audio::slice(later.left, 3000, 4096)), 0.2);
}

}  // namespace
