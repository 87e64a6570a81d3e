// The render loop: slice pipeline, event frames, frozen voices, dual voices,
// determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "EngineFixture.h"
#include "FactoryBank.h"
#include "SynthEngine.h"

namespace {

using harness::render;
using harness::set;

using Render = EngineTest;

TEST_F(Render, OneFrameSliceStartsTheNote) {
    engine.noteOn(60, 100, 0);
    const harness::Stereo out = render(engine, 1);
    const Voice& v = engine.voice(0);
    EXPECT_EQ(v.released, 0);
    EXPECT_EQ(v.age, 1u);
    EXPECT_EQ(v.startOffset, -1);
    EXPECT_EQ(v.pitch1, 60 * 128);
    EXPECT_EQ(out.left[0], 0.0f);  // the envelope's gain before its first step
    EXPECT_GT(v.eg1.level, 0.0f);
}

TEST_F(Render, OneFrameSliceStartsAndReleases) {
    engine.noteOn(60, 100, 0);
    engine.noteOff(60, 0, 0);
    render(engine, 1);
    EXPECT_EQ(engine.voice(0).released, 1);
    EXPECT_EQ(engine.voice(0).eg1.phase, Releasing);
}

// The slice is the call's first stretch up to a grid line, whatever the
// call's length: a note-on and note-off between the same two calls sound as
// long at every block size.
TEST_F(Render, NoteOnAndOffBeforeAnyFrameSoundForTheWholeSlice) {
    engine.noteOn(60, 100, 0);
    engine.noteOff(60, 0, 0);
    const harness::Stereo out = render(engine, 1024, 1024);
    const Voice& v = engine.voice(0);
    EXPECT_EQ(v.released, 1);
    EXPECT_EQ(v.eg1.phase, Releasing);
    EXPECT_GT(audio::peak(audio::slice(out.left, 200, kDecisionGrid)), 0.2);
    // The release runs from the slice's last frame: 2 ms at the shortest,
    // then only the DC blocker's tail is left.
    EXPECT_LT(audio::peak(audio::slice(out.left, kDecisionGrid + 100, 1024)), 0.01);
    EXPECT_EQ(engine.voice(0).active, 0);
}

// Render cuts long calls into slices; an event waits for the slice it falls in.
TEST_F(Render, OffsetsInsideTheCallAreHonoured) {
    struct {
        int32_t offset, call;
    } cases[] = {{100, 256}, {600, 1000}, {40000, 65536}};
    for (const auto& c : cases) {
        engine.reset();
        engine.noteOn(60, 100, c.offset);
        const harness::Stereo out = render(engine, c.call, c.call);
        EXPECT_EQ(audio::peak(audio::slice(out.left, 0, c.offset + 1)), 0.0) << c.offset;
        EXPECT_GT(audio::peak(audio::slice(out.left, c.offset + 1, c.call)), 0.1) << c.offset;
        EXPECT_EQ(engine.voice(0).startOffset, -1);
        EXPECT_EQ(engine.voice(0).releaseOffset, -1);
    }
}

// Odd event frames still start and end their note: no hanging voice.
TEST_F(Render, ReleaseBeforeStartOrBeyondTheSliceStillEnds) {
    struct {
        int32_t on, off;
    } cases[] = {{200, 50}, {10, 5000}, {-7, -3}, {5000, 5000}};
    for (const auto& c : cases) {
        engine.reset();
        engine.noteOn(60, 100, c.on);
        engine.noteOff(60, 0, c.off);
        render(engine, 256, 256);
        EXPECT_EQ(engine.voice(0).released, 1) << c.on << " " << c.off;
        render(engine, 2048);
        EXPECT_EQ(engine.voice(0).active, 0) << c.on << " " << c.off;
    }
}

TEST_F(Render, IdleEngineRendersExactZero) {
    // EG3 released to 0 and no voice: nothing moves, outputs are zero.
    engine.noteOn(60, 100, 0);
    render(engine, 512);
    engine.noteOff(60, 0, 0);
    render(engine, 44100);
    ASSERT_EQ(engine.filterStage().eg3State.phase, Releasing);
    ASSERT_EQ(engine.filterStage().eg3State.level, 0.0f);
    ASSERT_EQ(engine.voice(0).active, 0);
    float left[64], right[64];
    std::fill_n(left, 64, 1.0f);
    std::fill_n(right, 64, -1.0f);
    float* outputs[2] = {left, right};
    engine.render(64, outputs);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(left[i] + right[i], 0.0f);
}

TEST_F(Render, CountsOfZeroOrLessDoNothingAndHugeCountsAreSplit) {
    engine.noteOn(60, 100, 0);
    float dummy[1] = {5.0f};
    float* outputs[2] = {dummy, dummy};
    engine.render(0, outputs);
    engine.render(-10, outputs);
    EXPECT_EQ(dummy[0], 5.0f);
    EXPECT_EQ(engine.voice(0).age, 0u);
    render(engine, 40000, 40000);
    EXPECT_EQ(engine.voice(0).age, 40000u);
}

TEST_F(Render, VoicesAbovePolyphonyAreFrozen) {
    for (int8_t key : {60, 64, 67, 71}) engine.noteOn(key, 100, 0);
    render(engine, 1000);
    engine.setPolyphony(2);
    Voice frozen[2];
    std::memcpy(static_cast<void*>(frozen), &engine.voice(2), sizeof(frozen));
    engine.noteOff(67, 0, 0);  // not reached: beyond the voices in use
    render(engine, 3000);
    EXPECT_EQ(engine.voice(2).releaseOffset, -1);
    EXPECT_EQ(std::memcmp(frozen, &engine.voice(2), sizeof(frozen)), 0);
    EXPECT_EQ(engine.voice(0).age, 4000u);

    engine.setPolyphony(4);
    render(engine, 500);
    EXPECT_EQ(engine.voice(2).age, 1500u);  // continues where it stopped
    EXPECT_EQ(engine.voice(2).phase1,
              frozen[0].phase1 + 500u * engine.oscillatorBank().phaseIncTable[67 * 128]);
}

TEST_F(Render, PolyphonyZeroProcessesNoVoice) {
    engine.setPolyphony(0);
    engine.noteOn(60, 100, 0);
    const harness::Stereo out = render(engine, 512);
    EXPECT_EQ(engine.voice(0).age, 0u);
    EXPECT_EQ(audio::peak(out.left), 0.0);
}

TEST_F(Render, DualVoiceMirrorsPanAndDetune) {
    // Osc1 hard right: the first voice sounds right, its twin left, each
    // detuned the other way by the fine offset.
    set(engine, harness::kDualVoice, 1.0f);
    set(engine, harness::kPanOsc1, 1.0f);
    set(engine, harness::kOsc1Fine, (64 + 10) / 128.0f);
    engine.noteOn(69, 100, 0);
    const harness::Stereo out = render(engine, 44100);
    EXPECT_EQ(engine.voice(0).pitch1, 69 * 128 + 10);
    EXPECT_EQ(engine.voice(1).pitch1, 69 * 128 - 10);
    const double up = engine.oscillatorBank().phaseIncTable[69 * 128 + 10] * 44100.0 / 4294967296.0;
    const double down = engine.oscillatorBank().phaseIncTable[69 * 128 - 10] * 44100.0 / 4294967296.0;
    EXPECT_NEAR(audio::frequencyByZeroCrossings(audio::slice(out.right, 2000, 44100), 44100.0), up, 0.01);
    EXPECT_NEAR(audio::frequencyByZeroCrossings(audio::slice(out.left, 2000, 44100), 44100.0), down, 0.01);
    // Hard right: sqrt(2) x the gain on one side, nothing of that oscillator on the other.
    EXPECT_NEAR(audio::peak(audio::slice(out.right, 2000, 44100)),
                audio::peak(audio::slice(out.left, 2000, 44100)), 0.01);
}

TEST_F(Render, DualVoicesBeatAtTheirFrequencyDifference) {
    set(engine, harness::kDualVoice, 1.0f);
    set(engine, harness::kOsc1Fine, (64 + 10) / 128.0f);
    engine.noteOn(69, 100, 0);
    const harness::Stereo out = render(engine, 3 * 44100);
    const double up = engine.oscillatorBank().phaseIncTable[69 * 128 + 10] * 44100.0 / 4294967296.0;
    const double down = engine.oscillatorBank().phaseIncTable[69 * 128 - 10] * 44100.0 / 4294967296.0;
    const audio::Signal power = audio::powerEnvelope(audio::slice(out.left, 4410, 3 * 44100), 441);
    const double beat = audio::frequencyByZeroCrossings(audio::slice(power, 1000, power.size()), 44100.0);
    EXPECT_NEAR(beat, up - down, 0.02);  // about 3.97 Hz
}

TEST_F(Render, SameInputGivesIdenticalOutput) {
    auto play = [](SynthEngine& e) {
        set(e, harness::kNoise, 0.3f);
        set(e, harness::kChorus, 0.7f);
        set(e, harness::kFltFrq, 0.4f);
        set(e, harness::kModDco, 0.5f);
        e.noteOn(48, 90, 0);
        harness::Stereo out = render(e, 3000, 200);
        e.noteOn(55, 70, 0);
        e.setPitchBend(-700);
        harness::append(out, render(e, 3000, 333));
        e.noteOff(48, 0, 0);
        harness::append(out, render(e, 5000, 64));
        return out;
    };
    auto other = std::make_unique<SynthEngine>(nullptr);
    harness::prepare(*other);
    const harness::Stereo a = play(engine), b = play(*other);
    ASSERT_EQ(a.left.size(), b.left.size());
    EXPECT_EQ(std::memcmp(a.left.data(), b.left.data(), a.left.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(a.right.data(), b.right.data(), a.right.size() * sizeof(float)), 0);
    EXPECT_TRUE(audio::allFinite(a.left));
}

TEST_F(Render, CutoffGlideSnapsWhenItsCountRunsOut) {
    set(engine, harness::kFltFrq, 0.2f);
    engine.noteOn(60, 100, 0);
    render(engine, 512, 512);
    set(engine, harness::kFltFrq, 0.6f);
    for (int slice = 0; slice < 4; ++slice) render(engine, 512, 512);
    EXPECT_LT(engine.filterStage().cutoffCurrent, 0.6f);  // 2000 frames of glide, moving for whole slices
    render(engine, 512, 512);
    EXPECT_EQ(engine.filterStage().cutoffCurrent, 0.6f);
    EXPECT_EQ(engine.filterStage().cutoffStep, 0.0f);
}

TEST_F(Render, CutoffJumpsWhenTheSliceOutlastsTheGlide) {
    set(engine, harness::kFltFrq, 0.2f);
    render(engine, 64);
    set(engine, harness::kFltFrq, 0.6f);
    render(engine, 4096, 4096);
    EXPECT_EQ(engine.filterStage().cutoffCurrent, 0.6f);
}

TEST_F(Render, CutoffHoldsWithoutAnActiveVoice) {
    // EG3 still open keeps the slice active; with no voice the glide
    // increment is 0, so the cutoff waits for the count to run out.
    set(engine, harness::kEg3Rel, 1.0f);  // 9.5 s: EG3 outlasts the voice
    set(engine, harness::kFltFrq, 0.2f);
    engine.noteOn(60, 100, 0);
    render(engine, 4096, 4096);  // longer than the glide: done
    ASSERT_EQ(engine.filterStage().cutoffCurrent, 0.2f);
    engine.noteOff(60, 0, 0);
    render(engine, 4096, 4096);
    ASSERT_EQ(engine.voice(0).active, 0);
    ASSERT_GT(engine.filterStage().eg3State.level, 0.0f);
    set(engine, harness::kFltFrq, 0.6f);
    render(engine, 512, 512);
    EXPECT_EQ(engine.filterStage().cutoffCurrent, 0.2f);
}

// A factory program's chord, released after 1 s, in host blocks of `block`
// frames cut at the note events as the plug-in's intake cuts them.
audio::Signal chordInBlocks(int program, int32_t block) {
    auto e = std::make_unique<SynthEngine>(factoryBank());
    e->setSampleRate(44100.0);
    e->setProgram(program);
    const int32_t total = 2 * 44100, release = 44100;
    harness::Stereo out{audio::Signal(total), audio::Signal(total)};
    auto part = [&](int32_t from, int32_t to) {
        float* outputs[2] = {out.left.data() + from, out.right.data() + from};
        if (to > from) e->render(to - from, outputs);
    };
    for (int8_t key : {60, 64, 67}) e->noteOn(key, 100, 0);
    for (int32_t start = 0; start < total; start += block) {
        const int32_t end = std::min(start + block, total);
        if (release >= start && release < end) {
            part(start, release);
            for (int8_t key : {60, 64, 67}) e->noteOff(key, 0, 0);
            part(release, end);
        } else {
            part(start, end);
        }
    }
    return out.left;
}

// Largest level difference, in dB over 10 ms windows (floor -120 dB).
double worstLevelDifference(const audio::Signal& a, const audio::Signal& b) {
    const audio::Signal pa = audio::powerEnvelope(a, 441), pb = audio::powerEnvelope(b, 441);
    double worst = 0.0;
    for (size_t i = 0; i < pa.size(); ++i) {
        const double da = std::max(-120.0, 10.0 * std::log10(pa[i] + 1e-30));
        const double db = std::max(-120.0, 10.0 * std::log10(pb[i] + 1e-30));
        worst = std::max(worst, std::fabs(da - db));
    }
    return worst;
}

// Slice-long decisions (the filter envelope's release once every key is up,
// a voice's end, going idle) must not wait for a long host block to end.
TEST(RenderBlocks, TheHostBlockSizeDoesNotMoveTheSound) {
    for (int program : {0, 5}) {
        const audio::Signal reference = chordInBlocks(program, 256);
        for (int32_t block : {512, 4096, 65536}) {
            const audio::Signal other = chordInBlocks(program, block);
            EXPECT_EQ(std::memcmp(other.data(), reference.data(), other.size() * sizeof(float)), 0)
                << "program " << program << ", " << block << "-frame blocks";
        }
        // Blocks off the grid cut slices shorter, no further from 256 than 64 are.
        const double bar = worstLevelDifference(chordInBlocks(program, 64), reference);
        for (int32_t block : {100, 1000, 3000})
            EXPECT_LE(worstLevelDifference(chordInBlocks(program, block), reference), bar + 0.1)
                << "program " << program << ", " << block << "-frame blocks";
    }
}

}  // namespace
