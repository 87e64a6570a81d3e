// The sustain pedal: notes released under it sound until it lifts; ignored,
// it changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "EngineFixture.h"

namespace {

using harness::render;

struct Pedal : EngineTest {
    // The level of the left channel over the frames of a render.
    double level(int32_t frames) { return audio::rms(render(engine, frames).left); }
};

TEST_F(Pedal, HoldsReleasedNotesUntilItLifts) {
    engine.noteOn(60, 100, 0);
    engine.setSustainPedal(127, 100);
    render(engine, 4410);
    engine.noteOff(60, 0, 0);
    EXPECT_GT(level(8820), 0.1);  // still sounding well past its note-off
    EXPECT_EQ(engine.voice(0).released, 0);
    engine.setSustainPedal(30, 200);  // below 64: up
    render(engine, 4410);
    EXPECT_EQ(engine.voice(0).released, 1);
    EXPECT_EQ(level(4410), 0.0);  // the shortest release is long over
}

TEST_F(Pedal, ReStruckNoteTakesAVoiceAndBothLiftTogether) {
    engine.setSustainPedal(64, 0);
    engine.noteOn(60, 100, 0);
    engine.noteOff(60, 0, 10);
    engine.noteOn(60, 100, 20);
    engine.noteOff(60, 0, 30);
    engine.noteOn(64, 100, 40);  // held down by hand, not by the pedal
    render(engine, 1000);
    EXPECT_EQ(engine.voice(0).key, 60);
    EXPECT_EQ(engine.voice(1).key, 60);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(engine.voice(i).released, 0) << i;
    engine.setSustainPedal(0, 0);
    render(engine, 10);
    EXPECT_EQ(engine.voice(0).released, 1);
    EXPECT_EQ(engine.voice(1).released, 1);
    EXPECT_EQ(engine.voice(2).released, 0);
    // A note pressed again after the pedal lifted is not held by the old press.
    engine.setSustainPedal(127, 0);
    engine.noteOff(64, 0, 0);
    engine.allNotesOff();
    render(engine, 10);
    for (const Voice& v : engine.voicePool().voices) EXPECT_EQ(v.active, 0);
    engine.setSustainPedal(0, 0);
}

TEST_F(Pedal, IgnoredRendersAsWithoutThePedal) {
    auto song = [](SynthEngine& e, bool pedal) {
        e.noteOn(60, 100, 0);
        e.noteOn(67, 90, 50);
        if (pedal) e.setSustainPedal(127, 10);
        harness::Stereo out = render(e, 3000);
        e.noteOff(60, 0, 5);
        e.noteOff(67, 0, 6);
        harness::append(out, render(e, 3000));
        if (pedal) e.setSustainPedal(0, 7);
        harness::append(out, render(e, 3000));
        return out;
    };
    const auto plain = std::make_unique<SynthEngine>(nullptr);
    harness::prepare(*plain);
    const harness::Stereo expected = song(*plain, false);
    engine.honourSustainPedal(false);
    const harness::Stereo ignored = song(engine, true);
    ASSERT_EQ(ignored.left.size(), expected.left.size());
    EXPECT_EQ(std::memcmp(ignored.left.data(), expected.left.data(), expected.left.size() * sizeof(float)),
              0);
    EXPECT_EQ(std::memcmp(ignored.right.data(), expected.right.data(), expected.right.size() * sizeof(float)),
              0);
}

TEST_F(Pedal, IgnoringItReleasesWhatItHolds) {
    engine.setSustainPedal(127, 0);
    engine.noteOn(60, 100, 0);
    render(engine, 100);
    engine.noteOff(60, 0, 0);
    render(engine, 100);
    EXPECT_EQ(engine.voice(0).released, 0);
    engine.honourSustainPedal(false);
    render(engine, 100);
    EXPECT_EQ(engine.voice(0).released, 1);
}

}  // namespace
