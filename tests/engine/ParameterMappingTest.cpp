// Parameter mapping: the narrowing points and edge values of each index.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "EngineHarness.h"
#include "SynthEngine.h"

namespace {

struct MappingCase {
    const char* what;
    int32_t index;
    float x;
    std::function<double(const SynthEngine&)> field;
    double expected;
    double tolerance;  // 0: exact
};

std::ostream& operator<<(std::ostream& os, const MappingCase& c) { return os << c.what; }

class Mapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(Mapping, GivesTheDocumentedValue) {
    const MappingCase& c = GetParam();
    SynthEngine engine(nullptr);
    engine.setSampleRate(44100.0);
    engine.setParameter(c.index, c.x);
    if (c.tolerance == 0.0)
        EXPECT_EQ(c.field(engine), c.expected);
    else
        EXPECT_NEAR(c.field(engine), c.expected, c.tolerance);
}

double semi1(const SynthEngine& e) { return e.oscillatorBank().semi1; }
double fine1(const SynthEngine& e) { return e.oscillatorBank().fine1; }
double mix1(const SynthEngine& e) { return e.oscillatorBank().mix1; }
double level1(const SynthEngine& e) { return e.oscillatorBank().level1; }
double attack1(const SynthEngine& e) { return e.voicePool().eg1.rates[0]; }
double release2(const SynthEngine& e) { return e.voicePool().eg2.releaseRate; }
double resonance(const SynthEngine& e) { return e.filterStage().resonance; }
double mgFrequency(const SynthEngine& e) { return e.modulationGenerator().mgFrequency; }
double filterInvert(const SynthEngine& e) { return e.filterStage().filterInvert; }
double dryGain(const SynthEngine& e) { return e.chorusStage().chorusDryGain; }
double wetGain(const SynthEngine& e) { return e.chorusStage().chorusWetGain; }
double polyphony(const SynthEngine& e) { return e.polyphony(); }
double bendRange(const SynthEngine& e) { return e.bendRange(); }
double reserved(const SynthEngine& e) { return e.reservedSwitch(); }
double egAmount(const SynthEngine& e) { return e.filterStage().filterEgAmount; }
double noise(const SynthEngine& e) { return e.filterStage().noiseLevel; }
double delaySamples(const SynthEngine& e) { return e.modulationGenerator().mgDelaySamples; }
double chorusDelay(const SynthEngine& e) { return e.chorusStage().chorusDelay; }
double lfoInc(const SynthEngine& e) { return e.chorusStage().chorusLfoInc; }
double pan1(const SynthEngine& e) { return e.voicePool().pan1; }

const float kHalfRoot = static_cast<float>(std::sqrt(0.5));

INSTANTIATE_TEST_SUITE_P(
    Indices, Mapping,
    ::testing::Values(
        MappingCase{"semi centre", 0, 0.5f, semi1, 0, 0}, MappingCase{"semi 0.49", 0, 0.49f, semi1, -1, 0},
        MappingCase{"semi top", 0, 1.0f, semi1, 12, 0}, MappingCase{"semi bottom", 0, 0.0f, semi1, -12, 0},
        MappingCase{"fine top", 1, 1.0f, fine1, 64, 0}, MappingCase{"fine bottom", 1, 0.0f, fine1, -64, 0},
        MappingCase{"mix 1.0 is pure B", 2, 1.0f, mix1, 128, 0},
        MappingCase{"mix 0.999", 2, 0.999f, mix1, 127, 0},
        MappingCase{"level floor", 3, 0.0f, level1, 0.0001f, 0},
        MappingCase{"level squared", 3, 0.5f, level1, 0.25, 0},
        MappingCase{"attack 2 ms", 8, 0.0f, attack1, static_cast<float>(1.0 / (0.002 * 44100.0)), 0},
        MappingCase{"attack 14 s", 8, 1.0f, attack1, 1.0 / (14.0 * 44100.0), 1e-11},
        MappingCase{"release 9.5 s", 19, 1.0f, release2, 1.0 / (9.5 * 44100.0), 1e-11},
        MappingCase{"resonance 0.5", 21, 0.5f, resonance, 6.7266, 0.0002},
        MappingCase{"eg depth floor", 24, 0.0f, egAmount, 0.01f, 0},
        MappingCase{"mod 2 Hz", 48, 0.5f, mgFrequency, 2.0, 0.0001},
        MappingCase{"FiltInv 0.4 is off", 41, 0.4f, filterInvert, 0, 0},
        MappingCase{"FiltInv just above", 41, std::nextafter(0.4f, 1.0f), filterInvert, 1, 0},
        MappingCase{"chorus dry", 45, 1.0f, dryGain, kHalfRoot, 0},
        MappingCase{"chorus wet", 45, 1.0f, wetGain, kHalfRoot, 0},
        MappingCase{"chorus off", 45, 0.0f, dryGain, 1.0, 0},
        MappingCase{"noise", 44, 1.0f, noise, 1.0 / 65536.0, 0},
        MappingCase{"reserved", 43, 1.0f, reserved, 1, 0},
        MappingCase{"reserved 0.99", 43, 0.99f, reserved, 0, 0},
        MappingCase{"mod delay 1 s", 49, 1.0f, delaySamples, 44100, 0},
        MappingCase{"chorus delay 251.5 ms", 46, 1.0f, chorusDelay, 251.5 * 44.1, 0.01},
        MappingCase{"chorus rate 0.55 Hz", 46, 0.3f, lfoInc,
                    std::trunc(static_cast<float>(4294967296.0 / 44100) * 0.55), 0},
        MappingCase{"pan hard left", 55, 0.0f, pan1, -1.0, 0},
        MappingCase{"voices 16", 65, 0.16f, polyphony, 16, 0},
        MappingCase{"voices 25 clamps", 65, 0.25f, polyphony, 20, 0},
        MappingCase{"bend 12", 66, 0.12f, bendRange, 12, 0},
        MappingCase{"bend 48", 66, 0.48f, bendRange, 48, 0},
        // Out of the normalised range: saturating, never undefined.
        MappingCase{"semi huge", 0, 3.0e38f, semi1, 2147483636.0, 0},
        MappingCase{"semi huge negative", 0, -3.0e38f, semi1, std::numeric_limits<int32_t>::min(), 0},
        MappingCase{"fine huge", 1, 3.0e38f, fine1, 2147483647.0 - 64, 0},
        MappingCase{"fine NaN", 1, std::nanf(""), fine1, -64, 0},
        MappingCase{"mix huge", 2, 1.0e30f, mix1, 128, 0}, MappingCase{"mix negative", 2, -5.0f, mix1, 0, 0},
        MappingCase{"voices huge", 65, 1.0e30f, polyphony, 20, 0},
        MappingCase{"voices negative", 65, -1.0f, polyphony, 0, 0},
        MappingCase{"bend huge", 66, 1.0e30f, bendRange, 1024, 0},
        MappingCase{"bend negative", 66, -1.0e30f, bendRange, 0, 0},
        MappingCase{"mod delay huge", 49, 1.0e30f, delaySamples, std::numeric_limits<int32_t>::max(), 0},
        MappingCase{"reserved -huge", 43, -1.0e30f, reserved, std::numeric_limits<int32_t>::min(), 0}));

TEST(MappingEdges, FootageDependsOnlyOnTheSign) {
    SynthEngine engine(nullptr);
    const struct {
        int32_t index;
        float x;
        uint8_t mask1, mask2;
    } steps[] = {{32, 0.147f, 1, 0}, {35, 0.83f, 9, 0}, {32, 0.147f, 9, 0}, {35, 0.0f, 1, 0},
                 {33, -0.5f, 1, 0},  {39, 1.0f, 1, 8},  {36, 1e-30f, 1, 9}};
    for (const auto& s : steps) {
        engine.setParameter(s.index, s.x);
        EXPECT_EQ(engine.oscillatorBank().footageMask1, s.mask1) << s.index;
        EXPECT_EQ(engine.oscillatorBank().footageMask2, s.mask2) << s.index;
    }
}

TEST(MappingEdges, BreakpointSetsTheAttackTarget) {
    SynthEngine engine(nullptr);
    engine.setParameter(param::kEg1Bp, 0.3f);
    engine.setParameter(param::kEg2Bp, 0.4f);
    engine.setParameter(param::kEg3Bp, 0.5f);
    EXPECT_EQ(engine.voicePool().eg1.targets[0], 1.0f);
    EXPECT_EQ(engine.voicePool().eg1.targets[1], 0.3f);
    EXPECT_EQ(engine.voicePool().eg2.targets[1], 0.4f);
    EXPECT_EQ(engine.filterStage().eg3.targets[0], 1.0f);
    EXPECT_EQ(engine.filterStage().eg3.targets[1], 0.5f);
}

TEST(MappingEdges, CutoffStartsAGlideFromWhereItStands) {
    SynthEngine engine(nullptr);
    engine.setParameter(param::kFltFrq, 0.2f);
    harness::render(engine, 4096);  // the glide's count runs out
    ASSERT_EQ(engine.filterStage().cutoffCurrent, 0.2f);
    engine.setParameter(param::kFltFrq, 0.6f);
    EXPECT_EQ(engine.filterStage().cutoffTarget, 0.6f);
    EXPECT_EQ(engine.filterStage().cutoffStep,
              static_cast<float>((static_cast<double>(0.6f) - 0.2f) / 2000.0));
    EXPECT_EQ(engine.filterStage().cutoffGlideCount, 2000);
    EXPECT_EQ(engine.filterStage().cutoffGlidePending, 1);
}

TEST(MappingEdges, EditorSlotsAndUnknownIndicesChangeNothing) {
    SynthEngine engine(nullptr);
    auto before = std::make_unique<unsigned char[]>(sizeof(SynthEngine));
    std::memcpy(before.get(), static_cast<void*>(&engine), sizeof(SynthEngine));
    for (int32_t index : {59, 60, 61, 62, 63, 64, 67, 1000, -1, std::numeric_limits<int32_t>::min()})
        engine.setParameter(index, 0.77f);
    EXPECT_EQ(std::memcmp(before.get(), static_cast<void*>(&engine), sizeof(SynthEngine)), 0);
}

}  // namespace
