// Oscillators and pitch: note-start pitch and band, interpolation, bend
// smoothing, the table clamp, and the measured pitch of rendered notes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "EngineFixture.h"
#include "Oscillator.h"
#include "SynthEngine.h"

namespace {

using harness::render;
using harness::set;

struct Oscillators : EngineTest {
    const Voice& play(int8_t key) {
        engine.reset();
        engine.noteOn(key, 100, 0);
        render(engine, 1);
        return engine.voice(0);
    }
};

TEST_F(Oscillators, PitchAndBandAtNoteStart) {
    struct {
        int8_t key;
        float semi, fine;  // normalised
        int32_t pitch, band;
    } cases[] = {
        {60, 0.5f, 0.5f, 7680, 5},
        {0, 0.0f, 0.5f + 10 / 128.0f, 10, 0},  // semitone sum clamps to 0, fine survives
        {0, 0.0f, 0.0f, 0, 0},                 // ... or the pitch clamps to 0
        {127, 1.0f, 0.5f, 12800, 8},           // semitone sum clamps to 100
        {11, 0.5f, 1.0f, 11 * 128 + 64, 0},
        {12, 0.5f, 0.5f, 1536, 1},
        {69, 0.5f, 0.5f, 8832, 5},
    };
    for (const auto& c : cases) {
        set(engine, harness::kOsc1Semi, c.semi);
        set(engine, harness::kOsc1Fine, c.fine);
        const Voice& v = play(c.key);
        EXPECT_EQ(v.pitch1, c.pitch) << int{c.key};
        EXPECT_EQ(v.wave1, engine.oscillatorBank().waveLevel1[c.band]) << int{c.key};
    }
}

TEST_F(Oscillators, AmplitudeIsFixedAtNoteStart) {
    set(engine, harness::kOsc1Lvl, 0.5f);
    engine.noteOn(60, 64, 0);
    render(engine, 64);
    const float amp = engine.voice(0).amp1;
    EXPECT_EQ(amp, static_cast<float>(0.25 / 32768.0 * static_cast<float>(1.3 * 0.5)));
    set(engine, harness::kOsc1Lvl, 1.0f);
    render(engine, 64);
    EXPECT_EQ(engine.voice(0).amp1, amp);
}

TEST(OscillatorSample, InterpolatesInIntegersAndWrapsInTheBand) {
    int16_t wave[kWaveLength] = {};
    wave[0] = 1000;
    wave[5] = -300;
    wave[6] = 101;
    wave[kWaveLength - 1] = -1000;
    const float amp = 1.0f;
    EXPECT_EQ(oscillatorSample(wave, 5u << 21, amp), -300.0f);  // fraction 0: the sample itself
    EXPECT_EQ(oscillatorSample(wave, (5u << 21) | (128u << 13), amp), -100.0f);        // -300 + 401*128/256
    EXPECT_EQ(oscillatorSample(wave, (5u << 21) | (1u << 13) | 8191u, amp), -299.0f);  // low bits ignored
    EXPECT_EQ(oscillatorSample(wave, (2047u << 21) | (192u << 13), amp), 500.0f);      // toward sample 0
    EXPECT_EQ(oscillatorSample(wave, (6u << 21) | (255u << 13), amp), 1.0f);  // 101 - 101*255/256 truncates
}

// The four- and eight-frame mixes against the per-frame definition, bit for
// bit: random samples of the whole int16 range, random phases with every
// fraction, the last sample of the band (its successor is the band's copy of
// sample 0) and a count that leaves a remainder.
TEST(OscillatorSample, FourFrameMixMatchesTheSingleFrameDefinition) {
    std::vector<int16_t> band(kWaveBand);
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (auto& s : band) s = static_cast<int16_t>(next() >> 16);
    band[0] = -32768;
    band[kWaveLength - 1] = 32767;
    band[kWaveLength] = band[0];
    constexpr int n = 203;
    std::vector<uint32_t> phases1(n), phases2(n);
    std::vector<float> gains1(n), gains2(n), left(n), right(n);
    for (int j = 0; j < n; ++j) {
        phases1[j] = j % 5 == 0 ? (2047u << 21) | (next() & 0x1fffff) : next();
        phases2[j] = next();
        gains1[j] = static_cast<float>(next() >> 8) / 16777216.0f;
        gains2[j] = static_cast<float>(next() >> 8) / 16777216.0f;
        left[j] = static_cast<float>(static_cast<int32_t>(next())) / 2147483648.0f;
        right[j] = -left[j];
    }
    const float amp1 = 0.000037f, amp2 = 0.00011f;
    const VoicePan pan{0.61, 1.07, 0.93, 0.2};
    std::vector<float> wantLeft = left, wantRight = right;
    for (int j = 0; j < n; ++j) {
        const double a = gains1[j] * oscillatorSample(band.data(), phases1[j], amp1);
        const double b = gains2[j] * oscillatorSample(band.data(), phases2[j], amp2);
        wantLeft[j] = static_cast<float>(wantLeft[j] + (a * pan.left1 + b * pan.left2));
        wantRight[j] = static_cast<float>(wantRight[j] + (a * pan.right1 + b * pan.right2));
    }
    using Mix = void (*)(const int16_t*, const uint32_t*, float, const float*, const int16_t*,
                         const uint32_t*, float, const float*, const VoicePan&, float*, float*, int32_t);
    std::vector<Mix> mixes{mixVoice};
#if defined(TARVIK_AVX2_MIX)
    if (allowWideVectors(true)) mixes.push_back(mixVoiceAvx2);
#endif
    for (const Mix mix : mixes) {
        std::vector<float> l = left, r = right;
        mix(band.data(), phases1.data(), amp1, gains1.data(), band.data(), phases2.data(), amp2,
            gains2.data(), pan, l.data(), r.data(), n);
        EXPECT_EQ(std::memcmp(l.data(), wantLeft.data(), sizeof(float) * n), 0);
        EXPECT_EQ(std::memcmp(r.data(), wantRight.data(), sizeof(float) * n), 0);
    }
}

// The phase fills against the definition phase + j x inc (modulo 2^32),
// including counts that leave a vector partly used and a wrap past 2^32.
TEST(OscillatorSample, PhaseFillsAreIntegerProgressions) {
    using Fill = uint32_t (*)(uint32_t, uint32_t, uint32_t*, int32_t);
    std::vector<Fill> fills{fillPhases};
#if defined(TARVIK_AVX2_MIX)
    if (allowWideVectors(true)) fills.push_back(fillPhasesAvx2);
#endif
    for (const Fill fill : fills) {
        for (const int n : {1, 3, 8, 13, 128}) {
            const uint32_t phase = 0xfffff000u, inc = 0x12345u;
            std::vector<uint32_t> phases(n + 7, 0xdeadbeefu);
            EXPECT_EQ(fill(phase, inc, phases.data(), n), phase + static_cast<uint32_t>(n) * inc);
            for (int j = 0; j < n; ++j)
                ASSERT_EQ(phases[j], phase + static_cast<uint32_t>(j) * inc) << n << " " << j;
        }
    }
}

// A above middle C, Osc1 2' alone: a hair below 440 Hz, as the table says.
TEST_F(Oscillators, MeasuredPitchOfA4) {
    engine.noteOn(69, 100, 0);
    const harness::Stereo out = render(engine, 2 * 44100);
    const double expected = 42852270.0 * 44100.0 / 4294967296.0;
    const double measured =
        audio::frequencyByZeroCrossings(audio::slice(out.left, 4410, out.left.size()), 44100.0);
    EXPECT_NEAR(measured, expected, 0.002);
    EXPECT_LT(measured, 440.0);
    EXPECT_GT(measured, 439.99);
    RecordProperty("a4_hz", std::to_string(measured));
}

TEST_F(Oscillators, SemitoneAndOctaveSteps) {
    const struct {
        int8_t key;
        float semi;
        double ratio;  // against A4
    } cases[] = {{57, 0.5f, 0.5}, {81, 0.5f, 2.0}, {69, 13 / 24.0f + 0.001f, std::pow(2.0, 1 / 12.0)}};
    for (const auto& c : cases) {
        set(engine, harness::kOsc1Semi, c.semi);
        engine.reset();
        engine.noteOn(c.key, 100, 0);
        const harness::Stereo out = render(engine, 44100);
        const double f = audio::frequencyByZeroCrossings(audio::slice(out.left, 2000, 44100), 44100.0);
        const double a4 = engine.oscillatorBank().phaseIncTable[69 * 128] * 44100.0 / 4294967296.0;
        EXPECT_NEAR(f / a4, c.ratio, 2e-5) << int{c.key};
    }
}

TEST_F(Oscillators, BendIsSmoothedPerVoiceAtAbout10Hz) {
    engine.noteOn(60, 100, 0);
    render(engine, 64);
    engine.setPitchBend(256);  // two semitones
    render(engine, 702);       // one time constant, 1 / (2 pi 10 Hz), at 44.1 kHz
    EXPECT_NEAR(engine.voice(0).bendSmoothed / 256.0, 1.0 - std::exp(-1.0), 0.01);
    render(engine, 4410 - 702);  // a tenth of a second
    EXPECT_GT(engine.voice(0).bendSmoothed, 0.99 * 256);
    render(engine, 44100);
    const harness::Stereo out = render(engine, 44100);
    // Two semitones up, to within the one pitch unit the smoother may settle short.
    const double f = audio::frequencyByZeroCrossings(out.left, 44100.0);
    EXPECT_GT(f, engine.oscillatorBank().phaseIncTable[62 * 128 - 1] * 44100.0 / 4294967296.0 - 0.01);
    EXPECT_LT(f, engine.oscillatorBank().phaseIncTable[62 * 128] * 44100.0 / 4294967296.0 + 0.01);
}

// A low note bent far down, or a high one far up, reads the end of
// the phase table instead of memory beside it.
TEST_F(Oscillators, PitchPlusOffsetIsClampedToTheTable) {
    set(engine, harness::kOsc1Semi, 0.0f);
    engine.setPitchBend(-100000);
    engine.noteOn(0, 100, 0);
    render(engine, 1000);
    EXPECT_EQ(engine.voice(0).pitch1, 0);
    EXPECT_EQ(engine.voice(0).phase1, 1000u * engine.oscillatorBank().phaseIncTable[0]);

    set(engine, harness::kOsc1Semi, 1.0f);
    engine.reset();
    engine.setPitchBend(1 << 30);
    engine.noteOn(127, 100, 0);
    const harness::Stereo out = render(engine, 4096);
    EXPECT_TRUE(audio::allFinite(out.left));
    const uint32_t before = engine.voice(0).phase1;
    render(engine, 1);
    EXPECT_EQ(engine.voice(0).phase1 - before, engine.oscillatorBank().phaseIncTable[kPitchTableSize - 1]);
}

}  // namespace
