// Envelope generators: the stage machine, the square-law release of EG1/EG2,
// EG3's linear release and triggering, and envelope timing in rendered audio.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "EngineFixture.h"
#include "Envelope.h"
#include "EnvelopePasses.h"
#include "SynthEngine.h"

namespace {

using harness::render;
using harness::set;

// Settings as the mapping makes them at 44100 Hz: Atk, Dec, BP, Slp, Sus, Rel.
EnvelopeSettings settingsFor(float atk, float dec, float bp, float slp, float sus, float rel) {
    SynthEngine engine(nullptr);
    engine.setSampleRate(44100.0);
    const float values[6] = {atk, dec, bp, slp, sus, rel};
    for (int i = 0; i < 6; ++i) engine.setParameter(harness::kEg1Atk + i, values[i]);
    return engine.voicePool().eg1;
}

EnvelopeState fresh(float level = 0.0f) { return {level, 0.0f, 0.0f, 0, Rising}; }

// Steps until the stage changes; returns the frames taken.
int runStage(EnvelopeState& eg, const EnvelopeSettings& s) {
    const int32_t stage = eg.stage;
    int frames = 0;
    while (eg.stage == stage && frames < 10000000) {
        amplitudeEnvelopeStep(eg, s);
        ++frames;
    }
    return frames;
}

TEST(EnvelopeStages, ShortestAttackOvershootsByLessThanOneRate) {
    const EnvelopeSettings s = settingsFor(0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f);
    EXPECT_EQ(s.rates[0], static_cast<float>(1.0 / (0.002 * 44100.0)));
    EnvelopeState eg = fresh();
    envelopeStart(eg, s);
    EXPECT_EQ(eg.phase, Rising);
    EXPECT_EQ(runStage(eg, s), 89);  // 88.2 frames of 2 ms, rounded up
    EXPECT_GE(eg.level, 1.0f);
    EXPECT_LT(eg.level, 1.0f + s.rates[0]);
    EXPECT_EQ(eg.phase, Falling);  // toward the breakpoint
}

TEST(EnvelopeStages, DirectionFollowsEachTarget) {
    struct {
        const char* what;
        float bp, sus;
        EgPhase decay, slope, sustain;
    } cases[] = {
        {"sustain above breakpoint: slope rises", 0.3f, 0.6f, Falling, Rising, Rising},
        {"sustain below breakpoint", 0.6f, 0.3f, Falling, Falling, Falling},
        {"sustain equal: slope makes up the decay overshoot", 0.5f, 0.5f, Falling, Rising, Rising},
    };
    for (const auto& c : cases) {
        const EnvelopeSettings s = settingsFor(0.0f, 0.1f, c.bp, 0.1f, c.sus, 0.0f);
        EnvelopeState eg = fresh();
        envelopeStart(eg, s);
        runStage(eg, s);
        EXPECT_EQ(eg.phase, c.decay) << c.what;
        runStage(eg, s);
        EXPECT_EQ(eg.stage, 2) << c.what;
        EXPECT_EQ(eg.phase, c.slope) << c.what;
        EXPECT_NEAR(eg.level, c.bp, s.rates[1]) << c.what;
        runStage(eg, s);
        EXPECT_EQ(eg.stage, kSustainStage) << c.what;
        EXPECT_EQ(eg.phase, c.sustain) << c.what;
        const float held = eg.level;
        for (int i = 0; i < 1000; ++i) amplitudeEnvelopeStep(eg, s);
        EXPECT_EQ(eg.level, held) << c.what;
        EXPECT_NEAR(held, c.sus, s.rates[2]) << c.what;
    }
}

TEST(EnvelopeStages, SustainHoldsEvenWhenTheLevelIsNotFinite) {
    const EnvelopeSettings s = settingsFor(0.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f);
    EnvelopeState eg{INFINITY, 0.0f, 1000.0f, kSustainStage, Rising};
    for (int i = 0; i < 10; ++i) amplitudeEnvelopeStep(eg, s);
    EXPECT_EQ(eg.stage, kSustainStage);
}

TEST(EnvelopeRelease, GainFallsAlongAParabola) {
    EnvelopeSettings s = settingsFor(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.3f);
    const float rate = s.releaseRate;
    EnvelopeState eg = fresh(0.64f);  // gain 0.64 at the release frame
    eg.phase = Falling;
    amplitudeEnvelopeRelease(eg);
    EXPECT_EQ(eg.level, 0.8f);
    const int zeroAt = static_cast<int>(std::ceil(0.8 / rate));
    for (int n = 1; n < zeroAt; ++n) {
        const float gain = amplitudeEnvelopeStep(eg, s);
        ASSERT_NEAR(gain, std::pow(0.8 - n * static_cast<double>(rate), 2.0), 1e-5) << n;
    }
    amplitudeEnvelopeStep(eg, s);  // the frame that crosses 0
    EXPECT_LE(eg.level, 0.0f);
    EXPECT_EQ(amplitudeEnvelopeStep(eg, s), 0.0f);
    EXPECT_EQ(eg.level, 0.0f);
}

// A second release keeps the level; a second square root would
// raise the gain in mid-release.
TEST(EnvelopeRelease, ReleasingTwiceChangesNothing) {
    EnvelopeState eg = fresh(0.25f);
    amplitudeEnvelopeRelease(eg);
    EXPECT_EQ(eg.level, 0.5f);
    amplitudeEnvelopeRelease(eg);
    EXPECT_EQ(eg.level, 0.5f);
    EnvelopeState negative = fresh(-0.001f);
    amplitudeEnvelopeRelease(negative);
    EXPECT_EQ(negative.level, 0.0f);
}

TEST(EnvelopeRelease, RetriggerAttacksFromTheHeldSquareRoot) {
    const EnvelopeSettings s = settingsFor(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    EnvelopeState eg = fresh(0.25f);
    amplitudeEnvelopeRelease(eg);
    envelopeStart(eg, s);
    EXPECT_EQ(eg.level, 0.5f);
    EXPECT_EQ(eg.phase, Rising);
    EXPECT_EQ(amplitudeEnvelopeStep(eg, s), 0.5f);
}

struct EnvelopeRender : EngineTest {
    // Normalised value for a stage time in ms, inverse of expMap(x, 2, top).
    static float timeValue(double ms, double top) {
        return static_cast<float>(std::log(ms / 2.0) / std::log(top / 2.0));
    }
};

TEST_F(EnvelopeRender, AttackAndReleaseTimesMatchTheSettings) {
    set(engine, harness::kEg1Atk, timeValue(100.0, 14000.0));
    set(engine, harness::kEg1Rel, timeValue(200.0, 9500.0));
    engine.noteOn(69, 100, 0);
    const harness::Stereo held = render(engine, 22050);
    engine.noteOff(69, 0, 0);
    const harness::Stereo released = render(engine, 22050);

    const size_t window = 101;  // one period of the tone, frames
    const audio::Signal attack = audio::peakEnvelope(held.left, window);
    const double full = attack.back();
    const double ms = 1000.0 * window / 44100.0;
    // Linear rise: 90 % of full level after 90 ms.
    const double t90 = ms * audio::firstIndexAtOrAbove(attack, 0.9 * full);
    EXPECT_NEAR(t90, 90.0, 2.5);
    // Square-law fall from full level: a quarter of the gain at half the
    // release time, nothing left at the full time.
    const audio::Signal release = audio::peakEnvelope(released.left, window);
    EXPECT_NEAR(ms * audio::firstIndexAtOrBelow(release, 0.25 * full), 100.0, 2.5);
    EXPECT_NEAR(ms * audio::firstIndexAtOrBelow(release, 0.01 * full), 180.0, 2.5);  // (1 - 0.9)^2
    EXPECT_EQ(engine.voice(0).active, 0);
    EXPECT_EQ(engine.voice(0).eg1.level, 0.0f);
    RecordProperty("attack_t90_ms", std::to_string(t90));
}

TEST_F(EnvelopeRender, NoteOffDuringAttackFallsFromTheCurrentGain) {
    set(engine, harness::kEg1Atk, timeValue(1000.0, 14000.0));
    set(engine, harness::kEg2Atk, timeValue(1000.0, 14000.0));
    engine.noteOn(60, 100, 0);
    render(engine, 11025);  // a quarter of the attack
    const float gain = engine.voice(0).eg1.level;
    EXPECT_NEAR(gain, 0.25f, 0.01f);
    engine.noteOff(60, 0, 0);
    render(engine, 1);
    EXPECT_NEAR(engine.voice(0).eg1.level, std::sqrt(gain), 0.01f);
    const int frames = static_cast<int>(std::ceil(std::sqrt(gain) / engine.voicePool().eg1.releaseRate)) + 2;
    render(engine, frames);
    EXPECT_EQ(engine.voice(0).active, 0);
}

TEST_F(EnvelopeRender, ReleaseRateChangeActsAtOnce) {
    set(engine, harness::kEg1Rel, timeValue(2000.0, 9500.0));
    set(engine, harness::kEg2Rel, timeValue(2000.0, 9500.0));
    engine.noteOn(60, 100, 0);
    render(engine, 512);
    engine.noteOff(60, 0, 0);
    render(engine, 512);
    const float before = engine.voice(0).eg1.level;
    set(engine, harness::kEg1Rel, timeValue(100.0, 9500.0));
    render(engine, 100);
    EXPECT_NEAR(before - engine.voice(0).eg1.level, 100 * engine.voicePool().eg1.releaseRate, 1e-4);
}

// A note-off for a voice already releasing leaves its fall alone.
TEST_F(EnvelopeRender, SecondNoteOffDoesNotRaiseTheGain) {
    auto other = std::make_unique<SynthEngine>(nullptr);
    harness::prepare(*other);
    for (SynthEngine* e : {&engine, other.get()}) {
        set(*e, harness::kEg1Rel, timeValue(500.0, 9500.0));
        e->noteOn(60, 100, 0);
        render(*e, 1024);
        e->noteOff(60, 0, 0);
        render(*e, 2048);
    }
    engine.noteOff(60, 0, 0);
    const harness::Stereo twice = render(engine, 8192);
    const harness::Stereo once = render(*other, 8192);
    EXPECT_EQ(twice.left, once.left);
}

// EG3 as the filter stage runs it, with the settings the mapping gave it.
TEST_F(EnvelopeRender, Eg3ReleaseIsLinear) {
    set(engine, harness::kEg3Rel, 0.3f);
    FilterStage filter = engine.filterStage();
    filter.eg3State.level = 0.5f;
    filter.eg3State.phase = Releasing;
    float level = 0.5f;
    for (int i = 0; i < 50; ++i) {
        level -= filter.eg3.releaseRate;
        ASSERT_EQ(filter.eg3Step(), level);
    }
    filter.eg3State.level = -0.0001f;
    EXPECT_EQ(filter.eg3Step(), 0.0f);
}

TEST_F(EnvelopeRender, Eg3OutputIsTheLevelAfterTheStep) {
    FilterStage filter = engine.filterStage();
    filter.eg3State.level = 0.0f;
    filter.eg3Start();
    EXPECT_EQ(filter.eg3State.phase, Rising);
    EXPECT_EQ(filter.eg3Step(), filter.eg3.rates[0]);
}

// EG3 in the middle of its decay when a second note arrives over a held one.
TEST_F(EnvelopeRender, TriggerSwitchDecidesWhetherEg3Restarts) {
    set(engine, harness::kEg3Bp, 0.5f);
    set(engine, harness::kEg3Dec,
        0.45f);  // about 0.11 s a full sweep: well below 1 when the second note comes
    for (float trigger : {0.0f, 1.0f}) {
        for (int8_t key : {60, 64}) engine.noteOff(key, 0, 0);
        render(engine, 8192);  // EG3 closed again
        ASSERT_EQ(engine.filterStage().eg3State.level, 0.0f);
        set(engine, harness::kTrigger, trigger);
        engine.noteOn(60, 100, 0);
        render(engine, 64);
        EXPECT_EQ(engine.filterStage().eg3State.stage, 0) << "first note triggers";
        render(engine, 512);  // the 2 ms attack is over
        ASSERT_EQ(engine.filterStage().eg3State.stage, 1);
        ASSERT_EQ(engine.filterStage().eg3State.phase, Falling);
        engine.noteOn(64, 100, 0);
        render(engine, 1);
        EXPECT_EQ(engine.filterStage().eg3State.stage, trigger > 0.0f ? 0 : 1) << trigger;
        EXPECT_EQ(engine.filterStage().eg3State.phase, trigger > 0.0f ? Rising : Falling) << trigger;
    }
}

TEST_F(EnvelopeRender, Eg3ReleasesOnceEveryVoiceIsReleased) {
    engine.noteOn(60, 100, 0);
    engine.noteOn(64, 100, 0);
    render(engine, 256);
    engine.noteOff(60, 0, 0);
    render(engine, 256);
    render(engine, 256);
    EXPECT_NE(engine.filterStage().eg3State.phase, Releasing);
    engine.noteOff(64, 0, 0);
    render(engine, 256);  // released on its first frame
    render(engine, 1);    // the next slice begins with every voice released
    EXPECT_EQ(engine.filterStage().eg3State.phase, Releasing);
    EXPECT_EQ(engine.voicePool().allReleased, 1);
}

// EG3's run form against filterEnvelopeStep frame by frame, bit for bit:
// envelopes caught in every stage and direction, crossings inside a run,
// release reaching 0 inside a run, a sustain of -0 and levels that are not
// finite.
TEST(EnvelopeRuns, Eg3LevelsMatchSingleStepsBitForBit) {
    const EnvelopeSettings settings[3] = {
        settingsFor(0.0f, 0.02f, 0.7f, 0.05f, 0.0f, 0.01f),
        settingsFor(0.3f, 0.4f, 0.2f, 0.6f, 0.9f, 0.5f),
        settingsFor(0.1f, 0.0f, 1.0f, 0.0f, 0.5f, 0.0f),
    };
    std::vector<EnvelopeState> start;
    for (int i = 0; i < 15; ++i) {
        EnvelopeState eg = fresh(i % 4 == 3 ? 1.0f : 0.05f * static_cast<float>(i));
        envelopeStart(eg, settings[i % 3]);
        for (int f = 0; f < 53 * i; ++f) filterEnvelopeStep(eg, settings[i % 3]);
        if (i % 5 == 4) eg.phase = Releasing;
        start.push_back(eg);
    }
    start[7] = {-0.0f, 0.0f, -1000.0f, kSustainStage, Falling};
    start[11].level = std::nanf("");
    start[12] = {INFINITY, 0.0f, 1000.0f, kSustainStage, Rising};
    start[13] = {0.002f, 0.0f, 0.0f, 0, Releasing};  // reaches 0 within a few frames
    for (size_t i = 0; i < start.size(); ++i) {
        const EnvelopeSettings& s = settings[i % 3];
        for (const int n : {1, 5, 256, 3000}) {
            EnvelopeState run = start[i], stepped = start[i];
            std::vector<float> levels(n), steps(n);
            eg3Levels(run, s, levels.data(), n);
            for (int j = 0; j < n; ++j) steps[j] = filterEnvelopeStep(stepped, s);
            SCOPED_TRACE(testing::Message() << "envelope " << i << ", frames " << n);
            ASSERT_EQ(std::memcmp(levels.data(), steps.data(), sizeof(float) * n), 0);
            EXPECT_EQ(std::memcmp(&run.level, &stepped.level, sizeof(float)), 0);
            EXPECT_EQ(run.stage, stepped.stage);
            EXPECT_EQ(run.phase, stepped.phase);
            EXPECT_EQ(run.rate, stepped.rate);
            EXPECT_EQ(run.target, stepped.target);
        }
    }
}

// The side-by-side passes against amplitudeEnvelopeGains, bit for bit, over
// envelopes caught in every stage and direction (several crossings per run,
// a sustain of -0, a level that is not finite, in release too) and lane
// counts that leave part of a vector unused.
TEST(EnvelopeSideBySide, GainsMatchTheScalarStageMachineBitForBit) {
    const EnvelopeSettings settings[3] = {
        settingsFor(0.0f, 0.02f, 0.7f, 0.05f, 0.0f, 0.01f),  // fast: stages end within one run
        settingsFor(0.3f, 0.4f, 0.2f, 0.6f, 0.9f, 0.5f),     // breakpoint below sustain: falls, then rises
        settingsFor(0.1f, 0.0f, 1.0f, 0.0f, 0.5f, 0.0f),
    };
    std::vector<EnvelopeState> start;
    for (int i = 0; i < 30; ++i) {
        EnvelopeState eg = fresh(i % 4 == 3 ? 1.0f : 0.05f * static_cast<float>(i % 19));
        envelopeStart(eg, settings[i % 3]);
        for (int f = 0; f < 37 * i; ++f)
            amplitudeEnvelopeStep(eg, settings[i % 3]);           // somewhere in its course
        if (i % 5 == 4 || i >= 19) amplitudeEnvelopeRelease(eg);  // 14 of 30 releasing
        start.push_back(eg);
    }
    start[7].level = -0.0f;
    start[7].stage = kSustainStage;
    start[7].rate = 0.0f;
    start[7].target = -1000.0f;
    start[7].phase = Falling;
    start[11].level = std::nanf("");
    start[22].level = std::nanf("");
    struct Passes {
        const char* name;
        void (*stage)(EnvelopeState* const*, const EnvelopeSettings* const*, float* const*, int32_t, int32_t);
        void (*release)(EnvelopeState* const*, const float*, float* const*, int32_t, int32_t);
    };
    std::vector<Passes> passes{{"SSE2", stageGainsSideBySide, releaseGainsSideBySide}};
#if defined(TARVIK_AVX2_MIX)
    if (allowWideVectors(true))
        passes.push_back({"AVX2", stageGainsSideBySideAvx2, releaseGainsSideBySideAvx2});
#endif
    for (const Passes& pass : passes)
        for (const int count : {1, 3, 4, 6, 8, 9, 19, 30}) {
            for (const int n : {1, 7, 64, kSideBySideFrames}) {
                std::vector<EnvelopeState> fast(start.begin(), start.begin() + count), slow = fast;
                std::vector<std::vector<float>> fastGains(count, std::vector<float>(n)),
                    slowGains = fastGains;
                std::vector<EnvelopeState*> staged, releasing;
                std::vector<const EnvelopeSettings*> stagedSettings;
                std::vector<float*> stagedOut, releasingOut;
                std::vector<float> rates;
                for (int i = 0; i < count; ++i) {
                    amplitudeEnvelopeGains(slow[i], settings[i % 3], slowGains[i].data(), n);
                    if (fast[i].phase == Releasing) {
                        releasing.push_back(&fast[i]);
                        rates.push_back(settings[i % 3].releaseRate);
                        releasingOut.push_back(fastGains[i].data());
                    } else {
                        staged.push_back(&fast[i]);
                        stagedSettings.push_back(&settings[i % 3]);
                        stagedOut.push_back(fastGains[i].data());
                    }
                }
                pass.stage(staged.data(), stagedSettings.data(), stagedOut.data(),
                           static_cast<int32_t>(staged.size()), n);
                pass.release(releasing.data(), rates.data(), releasingOut.data(),
                             static_cast<int32_t>(releasing.size()), n);
                for (int i = 0; i < count; ++i) {
                    SCOPED_TRACE(testing::Message() << "pass " << pass.name << ", lanes " << count
                                                    << ", frames " << n << ", envelope " << i);
                    ASSERT_EQ(std::memcmp(fastGains[i].data(), slowGains[i].data(), sizeof(float) * n), 0);
                    EXPECT_EQ(std::memcmp(&fast[i].level, &slow[i].level, sizeof(float)), 0);
                    EXPECT_EQ(fast[i].stage, slow[i].stage);
                    EXPECT_EQ(fast[i].phase, slow[i].phase);
                    EXPECT_EQ(fast[i].rate, slow[i].rate);
                    EXPECT_EQ(fast[i].target, slow[i].target);
                }
            }
        }
}

// Groups of lanes that hold still take a shortcut (one gain for the run); it
// must give what the stage machine gives, and lanes that only seem still (a
// sustain of -0, a level past its sustain bound) must leave it.
TEST(EnvelopeSideBySide, LanesHoldingStillMatchTheStageMachine) {
    const EnvelopeSettings s = settingsFor(0.1f, 0.2f, 0.5f, 0.3f, 0.6f, 0.2f);
    auto sustain = [](float level) { return EnvelopeState{level, 0.0f, 1000.0f, kSustainStage, Rising}; };
    const EnvelopeState absorbed{1.0f, 1e-9f, 0.5f, 1, Falling};  // a decay step too small to move the level
    const struct {
        const char* what;
        EnvelopeState odd;  // lane 5; the others sustain at 0.1 .. 0.8
    } cases[] = {
        {"all sustaining", sustain(0.55f)},
        {"a step the level absorbs", absorbed},
        {"a sustain of -0", {-0.0f, 0.0f, -1000.0f, kSustainStage, Falling}},
        {"a sustain past its bound", sustain(INFINITY)},
        {"a sustain that is not a number", sustain(std::nanf(""))},
        {"one lane still moving", {0.2f, 0.01f, 1.0f, 0, Rising}},
    };
    using StagePass =
        void (*)(EnvelopeState* const*, const EnvelopeSettings* const*, float* const*, int32_t, int32_t);
    std::vector<StagePass> passes{stageGainsSideBySide};
#if defined(TARVIK_AVX2_MIX)
    if (allowWideVectors(true)) passes.push_back(stageGainsSideBySideAvx2);
#endif
    for (const auto& c : cases) {
        for (const StagePass pass : passes) {
            for (const int n : {1, 5, kSideBySideFrames}) {
                std::vector<EnvelopeState> fast, slow;
                for (int k = 0; k < 8; ++k)
                    fast.push_back(k == 5 ? c.odd : sustain(0.1f * static_cast<float>(k + 1)));
                slow = fast;
                std::vector<std::vector<float>> fastGains(8, std::vector<float>(n)), slowGains = fastGains;
                std::vector<EnvelopeState*> egs;
                std::vector<const EnvelopeSettings*> settings(8, &s);
                std::vector<float*> out;
                for (int k = 0; k < 8; ++k) {
                    amplitudeEnvelopeGains(slow[k], s, slowGains[k].data(), n);
                    egs.push_back(&fast[k]);
                    out.push_back(fastGains[k].data());
                }
                pass(egs.data(), settings.data(), out.data(), 8, n);
                for (int k = 0; k < 8; ++k) {
                    SCOPED_TRACE(testing::Message() << c.what << ", frames " << n << ", lane " << k);
                    ASSERT_EQ(std::memcmp(fastGains[k].data(), slowGains[k].data(), sizeof(float) * n), 0);
                    EXPECT_EQ(std::memcmp(&fast[k].level, &slow[k].level, sizeof(float)), 0);
                    EXPECT_EQ(fast[k].stage, slow[k].stage);
                }
            }
        }
    }
}

}  // namespace
