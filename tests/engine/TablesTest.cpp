// Lookup tables, wave buffers and the engine's construction and rate changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "EngineHarness.h"
#include "FactoryBank.h"
#include "SynthEngine.h"
#include "WaveRom.h"

namespace {

const int16_t* romSet(const int16_t* rom, int set) { return rom + set * kWaveRomLevels * kWaveRomLength; }

TEST(Tables, ExactEntries) {
    SynthEngine engine(nullptr);
    engine.setSampleRate(44100.0);
    EXPECT_EQ(engine.oscillatorBank().phaseIncTable[69 * 128], 42852270u);  // A above middle C
    EXPECT_EQ(engine.filterStage().keyTrackTable[60], 1.0f);
    EXPECT_EQ(engine.filterStage().keyTrackTable[72], 2.0f);
    EXPECT_EQ(engine.filterStage().keyTrackTable[48], 0.5f);
    EXPECT_EQ(engine.filterStage().cutoffTable[0], static_cast<float>(2.0 * 3.141592653589793 * 31000.0));
    EXPECT_NEAR(engine.filterStage().cutoffTable[2048] / (2.0 * 3.141592653589793), 420.6, 0.05);
    EXPECT_NEAR(engine.filterStage().cutoffTable[4095] / (2.0 * 3.141592653589793), 5.72, 0.005);
    EXPECT_EQ(engine.modulationGenerator().sineTable[0], 0.0f);
    EXPECT_NEAR(engine.modulationGenerator().sineTable[512], 0.999f, 1e-7);
    EXPECT_EQ(engine.modulationGenerator().sineTable[2048], engine.modulationGenerator().sineTable[0]);
    EXPECT_EQ(engine.chorusStage().triangleTable[1024], 1.0f);
    EXPECT_EQ(engine.chorusStage().triangleTable[512], 0.5f);
    EXPECT_EQ(engine.chorusStage().triangleTable[2048], 0.0f);
}

TEST(Tables, PhaseStepsDoubleEachOctave) {
    SynthEngine engine(nullptr);
    engine.setSampleRate(48000.0);
    // Each octave is computed from the first (one truncation), so an octave up
    // is twice the step to within the truncation of one entry.
    for (int n : {0, 700, 1535, 5000, 16000})
        EXPECT_NEAR(static_cast<double>(engine.oscillatorBank().phaseIncTable[n + 1536]),
                    2.0 * engine.oscillatorBank().phaseIncTable[n], 2.0)
            << n;
}

TEST(Tables, SharedTablesAreShared) {
    SynthEngine a(nullptr), b(nullptr);
    a.setSampleRate(44100.0);
    b.setSampleRate(96000.0);
    EXPECT_EQ(a.modulationGenerator().sineTable, b.modulationGenerator().sineTable);
    EXPECT_EQ(a.filterStage().cutoffTable, b.filterStage().cutoffTable);
    EXPECT_NE(a.oscillatorBank().phaseIncTable[8832], b.oscillatorBank().phaseIncTable[8832]);
}

struct WaveCase {
    uint8_t mask;
    float mixValue;
};

class RebuildWaves : public ::testing::TestWithParam<WaveCase> {};

// Every level of oscillator 1 against the ROM mixed per sample, truncated
// toward zero; oscillator 2 is built the same way from its own settings.
TEST_P(RebuildWaves, MixesTheRomsPerSample) {
    const WaveCase c = GetParam();
    SynthEngine engine(nullptr);
    harness::prepare(engine);
    for (int bit = 0; bit < 4; ++bit)
        harness::set(engine, harness::kOsc1Foot2 + bit, (c.mask >> bit) & 1 ? 1.0f : 0.0f);
    harness::set(engine, harness::kOsc1Mix, c.mixValue);
    const int m = engine.oscillatorBank().mix1;
    const int16_t* a = romSet(waveRomA, c.mask);
    const int16_t* b = romSet(waveRomB, c.mask);
    int mismatches = 0;
    for (int level = 0; level < kWaveLevels; ++level) {
        ASSERT_EQ(engine.oscillatorBank().waveLevel1[level],
                  engine.oscillatorBank().waveBuf1.get() + level * kWaveBand);
        EXPECT_EQ(engine.oscillatorBank().waveLevel1[level][kWaveLength],
                  engine.oscillatorBank().waveLevel1[level][0]);
        for (int j = 0; j < kWaveLength; ++j) {
            const int i = level * kWaveLength + j;
            const double mixed = (a[i] * (128.0 - m) + b[i] * static_cast<double>(m)) / 128.0;
            mismatches +=
                engine.oscillatorBank().waveLevel1[level][j] != static_cast<int16_t>(std::trunc(mixed));
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Masks, RebuildWaves,
                         ::testing::Values(WaveCase{15, 0.0f}, WaveCase{15, 1.0f}, WaveCase{15, 0.5f},
                                           WaveCase{5, 0.3f}, WaveCase{1, 0.5f}));

TEST(RebuildWavesEdges, MaskZeroIsSilentWhateverTheMix) {
    SynthEngine engine(nullptr);
    harness::prepare(engine);
    harness::set(engine, harness::kOsc1Foot2, 0.0f);
    for (float mix : {0.0f, 0.37f, 1.0f}) {
        harness::set(engine, harness::kOsc1Mix, mix);
        harness::set(engine, param::kOsc2Mix, mix);
        for (int i = 0; i < kWaveLevels * kWaveBand; ++i) {
            ASSERT_EQ(engine.oscillatorBank().waveBuf1[i], 0) << mix;
            ASSERT_EQ(engine.oscillatorBank().waveBuf2[i], 0) << mix;
        }
    }
}

TEST(RebuildWavesEdges, Mix64TruncatesTowardZero) {
    // The average of an odd negative sum rounds up: -3 and 0 give -1.
    SynthEngine engine(nullptr);
    harness::prepare(engine);
    for (int bit = 0; bit < 4; ++bit) harness::set(engine, harness::kOsc1Foot2 + bit, 1.0f);
    harness::set(engine, harness::kOsc1Mix, 0.5f);
    ASSERT_EQ(engine.oscillatorBank().mix1, 64);
    const int16_t* a = romSet(waveRomA, 15);
    const int16_t* b = romSet(waveRomB, 15);
    int oddNegative = 0;
    for (int i = 0; i < kWaveLevels * kWaveLength; ++i) {
        const int sum = a[i] + b[i];
        if (sum < 0 && sum % 2 != 0) {
            ++oddNegative;
            ASSERT_EQ(engine.oscillatorBank().waveLevel1[i / kWaveLength][i % kWaveLength], (sum + 1) / 2)
                << i;
        }
    }
    EXPECT_GT(oddNegative, 0);
}

TEST(Construction, StoreAndDefaults) {
    SynthEngine engine(factoryBank());
    EXPECT_EQ(engine.paramValue(param::kPitchWheel), 0.5f);
    EXPECT_EQ(engine.paramValue(param::kProgramRocker), 0.0f);
    for (int i : {0, 20, 45, 58, 59, 60, 61, 63})
        EXPECT_EQ(engine.paramValue(i), factoryBank()[0].values[i]) << i;
    EXPECT_EQ(engine.polyphony(), 16);
    EXPECT_EQ(engine.bendRange(), 2);
    EXPECT_EQ(engine.voicePool().currentKey, 60);
    EXPECT_EQ(engine.voicePool().allReleased, 1);
    for (const Voice& v : engine.voicePool().voices) {
        EXPECT_EQ(v.active, 0);
        EXPECT_EQ(v.released, 1);
        EXPECT_EQ(v.releaseOffset, -1);
    }
}

TEST(Construction, PolyphonyClamps) {
    SynthEngine engine(nullptr);
    for (auto [in, out] : {std::pair{25, 20}, {0, 0}, {7, 7}, {20, 20}, {-3, 0}}) {
        engine.setPolyphony(in);
        EXPECT_EQ(engine.polyphony(), out) << in;
    }
}

// Everything a rate change builds, compared between two engines.
void expectSameRateState(SynthEngine& a, SynthEngine& b) {
    EXPECT_EQ(std::memcmp(a.oscillatorBank().phaseIncTable, b.oscillatorBank().phaseIncTable,
                          sizeof(a.oscillatorBank().phaseIncTable)),
              0);
    EXPECT_EQ(std::memcmp(a.oscillatorBank().waveBuf1.get(), b.oscillatorBank().waveBuf1.get(),
                          kWaveLevels * kWaveBand * sizeof(int16_t)),
              0);
    EXPECT_EQ(std::memcmp(a.oscillatorBank().waveBuf2.get(), b.oscillatorBank().waveBuf2.get(),
                          kWaveLevels * kWaveBand * sizeof(int16_t)),
              0);
    EXPECT_EQ(a.sampleRate(), b.sampleRate());
    EXPECT_EQ(a.phasePerHz(), b.phasePerHz());
    EXPECT_EQ(a.chorusStage().toneA1, b.chorusStage().toneA1);
    EXPECT_EQ(a.chorusStage().toneB0, b.chorusStage().toneB0);
    EXPECT_EQ(a.filterStage().dcBlockA1, b.filterStage().dcBlockA1);
    EXPECT_EQ(a.filterStage().dcBlockB0, b.filterStage().dcBlockB0);
    EXPECT_EQ(std::memcmp(&a.voicePool().eg1, &b.voicePool().eg1, sizeof(a.voicePool().eg1)), 0);
    EXPECT_EQ(a.chorusStage().chorusDelay, b.chorusStage().chorusDelay);
    EXPECT_EQ(a.chorusStage().chorusLfoInc, b.chorusStage().chorusLfoInc);
    EXPECT_EQ(a.modulationGenerator().mgDelaySamples, b.modulationGenerator().mgDelaySamples);
}

TEST(Construction, TwoRateChangesEqualOne) {
    auto once = std::make_unique<SynthEngine>(factoryBank());
    auto twice = std::make_unique<SynthEngine>(factoryBank());
    for (SynthEngine* e : {once.get(), twice.get()}) harness::set(*e, harness::kOsc1Mix, 0.4f);
    twice->setSampleRate(96000.0);
    twice->reset();
    twice->refreshParameters();
    for (SynthEngine* e : {once.get(), twice.get()}) {
        e->setSampleRate(48000.0);
        e->reset();
        e->refreshParameters();
    }
    expectSameRateState(*once, *twice);
    EXPECT_NEAR(once->chorusStage().toneB0, 0.186, 0.01);  // 3500 Hz one-pole at 48 kHz
}

TEST(Construction, NonsenseRatesAreIgnored) {
    SynthEngine engine(nullptr);
    engine.setSampleRate(48000.0);
    const uint32_t step = engine.oscillatorBank().phaseIncTable[8832];
    for (double rate : {0.0, -44100.0, std::nan(""), 1.0 / 0.0}) {
        engine.setSampleRate(rate);
        EXPECT_EQ(engine.sampleRate(), 48000.0f);
        EXPECT_EQ(engine.oscillatorBank().phaseIncTable[8832], step);
    }
}

}  // namespace
