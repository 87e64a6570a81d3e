// Lookup tables, wave buffers and the engine's construction and rate changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "EngineHarness.h"
#include "FactoryBank.h"
#include "Tarvik850.h"
#include "WaveRom.h"

namespace {

const int16_t* romSet(const int16_t* rom, int set) { return rom + set * kWaveRomLevels * kWaveRomLength; }

TEST(Tables, ExactEntries) {
    Tarvik850 engine(nullptr);
    engine.setSampleRate(44100.0);
    EXPECT_EQ(engine.oscillators.phaseIncTable[69 * 128], 42852270u);  // A above middle C
    EXPECT_EQ(engine.filter.keyTrackTable[60], 1.0f);
    EXPECT_EQ(engine.filter.keyTrackTable[72], 2.0f);
    EXPECT_EQ(engine.filter.keyTrackTable[48], 0.5f);
    EXPECT_EQ(engine.filter.cutoffTable[0], static_cast<float>(2.0 * 3.141592653589793 * 31000.0));
    EXPECT_NEAR(engine.filter.cutoffTable[2048] / (2.0 * 3.141592653589793), 420.6, 0.05);
    EXPECT_NEAR(engine.filter.cutoffTable[4095] / (2.0 * 3.141592653589793), 5.72, 0.005);
    EXPECT_EQ(engine.modulation.sineTable[0], 0.0f);
    EXPECT_NEAR(engine.modulation.sineTable[512], 0.999f, 1e-7);
    EXPECT_EQ(engine.modulation.sineTable[2048], engine.modulation.sineTable[0]);
    EXPECT_EQ(engine.chorus.triangleTable[1024], 1.0f);
    EXPECT_EQ(engine.chorus.triangleTable[512], 0.5f);
    EXPECT_EQ(engine.chorus.triangleTable[2048], 0.0f);
}

TEST(Tables, PhaseStepsDoubleEachOctave) {
    Tarvik850 engine(nullptr);
    engine.setSampleRate(48000.0);
    // Each octave is computed from the first (one truncation), so an octave up
    // is twice the step to within the truncation of one entry.
    for (int n : {0, 700, 1535, 5000, 16000})
        EXPECT_NEAR(static_cast<double>(engine.oscillators.phaseIncTable[n + 1536]),
                    2.0 * engine.oscillators.phaseIncTable[n], 2.0)
            << n;
}

TEST(Tables, SharedTablesAreShared) {
    Tarvik850 a(nullptr), b(nullptr);
    a.setSampleRate(44100.0);
    b.setSampleRate(96000.0);
    EXPECT_EQ(a.modulation.sineTable, b.modulation.sineTable);
    EXPECT_EQ(a.filter.cutoffTable, b.filter.cutoffTable);
    EXPECT_NE(a.oscillators.phaseIncTable[8832], b.oscillators.phaseIncTable[8832]);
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
    Tarvik850 engine(nullptr);
    harness::prepare(engine);
    for (int bit = 0; bit < 4; ++bit)
        harness::set(engine, harness::kOsc1Foot2 + bit, (c.mask >> bit) & 1 ? 1.0f : 0.0f);
    harness::set(engine, harness::kOsc1Mix, c.mixValue);
    const int m = engine.oscillators.mix1;
    const int16_t* a = romSet(waveRomA, c.mask);
    const int16_t* b = romSet(waveRomB, c.mask);
    int mismatches = 0;
    for (int level = 0; level < kWaveLevels; ++level) {
        ASSERT_EQ(engine.oscillators.waveLevel1[level],
                  engine.oscillators.waveBuf1.get() + level * kWaveBand);
        EXPECT_EQ(engine.oscillators.waveLevel1[level][kWaveLength], engine.oscillators.waveLevel1[level][0]);
        for (int j = 0; j < kWaveLength; ++j) {
            const int i = level * kWaveLength + j;
            const double mixed = (a[i] * (128.0 - m) + b[i] * static_cast<double>(m)) / 128.0;
            mismatches += engine.oscillators.waveLevel1[level][j] != static_cast<int16_t>(std::trunc(mixed));
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Masks, RebuildWaves,
                         ::testing::Values(WaveCase{15, 0.0f}, WaveCase{15, 1.0f}, WaveCase{15, 0.5f},
                                           WaveCase{5, 0.3f}, WaveCase{1, 0.5f}));

TEST(RebuildWavesEdges, MaskZeroIsSilentWhateverTheMix) {
    Tarvik850 engine(nullptr);
    harness::prepare(engine);
    harness::set(engine, harness::kOsc1Foot2, 0.0f);
    for (float mix : {0.0f, 0.37f, 1.0f}) {
        harness::set(engine, harness::kOsc1Mix, mix);
        harness::set(engine, param::kOsc2Mix, mix);
        for (int i = 0; i < kWaveLevels * kWaveBand; ++i) {
            ASSERT_EQ(engine.oscillators.waveBuf1[i], 0) << mix;
            ASSERT_EQ(engine.oscillators.waveBuf2[i], 0) << mix;
        }
    }
}

TEST(RebuildWavesEdges, Mix64TruncatesTowardZero) {
    // The average of an odd negative sum rounds up: -3 and 0 give -1.
    Tarvik850 engine(nullptr);
    harness::prepare(engine);
    for (int bit = 0; bit < 4; ++bit) harness::set(engine, harness::kOsc1Foot2 + bit, 1.0f);
    harness::set(engine, harness::kOsc1Mix, 0.5f);
    ASSERT_EQ(engine.oscillators.mix1, 64);
    const int16_t* a = romSet(waveRomA, 15);
    const int16_t* b = romSet(waveRomB, 15);
    int oddNegative = 0;
    for (int i = 0; i < kWaveLevels * kWaveLength; ++i) {
        const int sum = a[i] + b[i];
        if (sum < 0 && sum % 2 != 0) {
            ++oddNegative;
            ASSERT_EQ(engine.oscillators.waveLevel1[i / kWaveLength][i % kWaveLength], (sum + 1) / 2) << i;
        }
    }
    EXPECT_GT(oddNegative, 0);
}

TEST(Construction, StoreAndDefaults) {
    Tarvik850 engine(factoryBank());
    EXPECT_EQ(engine.paramValues[param::kPitchWheel], 0.5f);
    EXPECT_EQ(engine.paramValues[param::kProgramRocker], 0.0f);
    for (int i : {0, 20, 45, 58, 59, 60, 61, 63})
        EXPECT_EQ(engine.paramValues[i], factoryBank()[0].values[i]) << i;
    EXPECT_EQ(engine.polyphony, 16);
    EXPECT_EQ(engine.bendRange, 2);
    EXPECT_EQ(engine.currentKey, 60);
    EXPECT_EQ(engine.allReleased, 1);
    for (const Voice& v : engine.voices) {
        EXPECT_EQ(v.active, 0);
        EXPECT_EQ(v.released, 1);
        EXPECT_EQ(v.releaseOffset, -1);
    }
}

TEST(Construction, PolyphonyClamps) {
    Tarvik850 engine(nullptr);
    for (auto [in, out] : {std::pair{25, 20}, {0, 0}, {7, 7}, {20, 20}, {-3, 0}}) {
        engine.setPolyphony(in);
        EXPECT_EQ(engine.polyphony, out) << in;
    }
}

// Everything a rate change builds, compared between two engines.
void expectSameRateState(Tarvik850& a, Tarvik850& b) {
    EXPECT_EQ(std::memcmp(a.oscillators.phaseIncTable, b.oscillators.phaseIncTable,
                          sizeof(a.oscillators.phaseIncTable)),
              0);
    EXPECT_EQ(std::memcmp(a.oscillators.waveBuf1.get(), b.oscillators.waveBuf1.get(),
                          kWaveLevels * kWaveBand * sizeof(int16_t)),
              0);
    EXPECT_EQ(std::memcmp(a.oscillators.waveBuf2.get(), b.oscillators.waveBuf2.get(),
                          kWaveLevels * kWaveBand * sizeof(int16_t)),
              0);
    EXPECT_EQ(a.sampleRate, b.sampleRate);
    EXPECT_EQ(a.phasePerHz, b.phasePerHz);
    EXPECT_EQ(a.chorus.toneA1, b.chorus.toneA1);
    EXPECT_EQ(a.chorus.toneB0, b.chorus.toneB0);
    EXPECT_EQ(a.filter.dcBlockA1, b.filter.dcBlockA1);
    EXPECT_EQ(a.filter.dcBlockB0, b.filter.dcBlockB0);
    EXPECT_EQ(std::memcmp(&a.eg1, &b.eg1, sizeof(a.eg1)), 0);
    EXPECT_EQ(a.chorus.chorusDelay, b.chorus.chorusDelay);
    EXPECT_EQ(a.chorus.chorusLfoInc, b.chorus.chorusLfoInc);
    EXPECT_EQ(a.modulation.mgDelaySamples, b.modulation.mgDelaySamples);
}

TEST(Construction, TwoRateChangesEqualOne) {
    auto once = std::make_unique<Tarvik850>(factoryBank());
    auto twice = std::make_unique<Tarvik850>(factoryBank());
    for (Tarvik850* e : {once.get(), twice.get()}) harness::set(*e, harness::kOsc1Mix, 0.4f);
    twice->setSampleRate(96000.0);
    twice->reset();
    twice->refreshParameters();
    for (Tarvik850* e : {once.get(), twice.get()}) {
        e->setSampleRate(48000.0);
        e->reset();
        e->refreshParameters();
    }
    expectSameRateState(*once, *twice);
    EXPECT_NEAR(once->chorus.toneB0, 0.186, 0.01);  // 3500 Hz one-pole at 48 kHz
}

TEST(Construction, NonsenseRatesAreIgnored) {
    Tarvik850 engine(nullptr);
    engine.setSampleRate(48000.0);
    const uint32_t step = engine.oscillators.phaseIncTable[8832];
    for (double rate : {0.0, -44100.0, std::nan(""), 1.0 / 0.0}) {
        engine.setSampleRate(rate);
        EXPECT_EQ(engine.sampleRate, 48000.0f);
        EXPECT_EQ(engine.oscillators.phaseIncTable[8832], step);
    }
}

}  // namespace
