// What the panel shows against what sounds: the Cutoff and Fine read-outs
// against the cutoff and pitch measured in a render, and every switch lamp
// against the engine's own switch state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "CSwitches.h"
#include "EditorFixture.h"
#include "EngineHarness.h"
#include "ValueText.h"

using namespace editortest;

namespace {

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

std::string text(int32_t tag, float v) {
    char out[64];
    formatValueText(tag, v, out, sizeof out);
    return out;
}

// The number a read-out states, in its base unit (Hz or ct).
double shownNumber(const std::string& shown) {
    const double number = std::strtod(shown.c_str(), nullptr);
    return shown.find("kHz") != std::string::npos ? 1000.0 * number : number;
}

// Amplitude of the sine at hz in s, through a Hann window.
double amplitudeAt(const audio::Signal& s, double hz) {
    double re = 0.0, im = 0.0, weights = 0.0;
    const double n = static_cast<double>(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / n);
        const double phase = 2.0 * kPi * hz * static_cast<double>(i) / kRate;
        re += w * s[i] * std::cos(phase);
        im += w * s[i] * std::sin(phase);
        weights += w;
    }
    return 2.0 * std::hypot(re, im) / weights;
}

// Oscillator 1's 2' square alone at `key`, through the filter at Flt-Frq x
// with its envelope, key tracking and modulation at rest; half a second of
// it after the cutoff's glide has settled.
audio::Signal tone(int key, float cutoff, float fine = 0.5f) {
    SynthEngine e{nullptr};
    harness::prepare(e, kRate);
    harness::set(e, param::kEg3Bp, 0.0f);
    harness::set(e, param::kEg3Sus, 0.0f);
    harness::set(e, param::kFltFrq, cutoff);
    harness::set(e, param::kOsc1Fine, fine);
    e.noteOn(static_cast<int8_t>(key), 100, 0);
    harness::render(e, static_cast<int32_t>(0.2 * kRate));
    return harness::render(e, static_cast<int32_t>(0.5 * kRate)).left;
}

// The square's fundamental: the key's frequency.
double squareHertz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// The -3 dB point of the filter at Flt-Frq x: the fundamental of a note's
// tone through it against the same tone through the filter wide open, note
// by note, interpolated where the loss crosses 3.01 dB.
double measuredCutoff(float x, double near) {
    const int first = std::max(0, static_cast<int>(std::floor(69.0 + 12.0 * std::log2(near / 2.5 / 440.0))));
    double previousDb = 0.0;
    for (int key = first; key < 128; ++key) {
        const double hz = squareHertz(key);
        const double db = 20.0 * std::log10(amplitudeAt(tone(key, x), hz) / amplitudeAt(tone(key, 1.0f), hz));
        if (db < -3.0103) {
            if (key == first) return 0.0;  // already past it: the search started too high
            const double t = (-3.0103 - previousDb) / (db - previousDb);
            return squareHertz(key - 1) * std::pow(2.0, t / 12.0);
        }
        previousDb = db;
    }
    return 0.0;
}

TEST(Readout, CutoffStatesTheMeasuredMinus3DbPoint) {
    // Up to 0.55 the wide-open filter (18 kHz) is flat at the tones compared.
    for (float x : {0.0f, 0.3f, 0.45f, 0.5f, 0.55f}) {
        const std::string shown = text(param::kFltFrq, x);
        const double measured = measuredCutoff(x, shownNumber(shown));
        EXPECT_NEAR(measured / shownNumber(shown), 1.0, 0.03)
            << x << ": shows " << shown << ", measured " << measured;
    }
    EXPECT_EQ(text(param::kFltFrq, 0.5f), "2.9 kHz");
    EXPECT_EQ(text(param::kFltFrq, 1.0f), "18.0 kHz") << "the filter's cap";
}

TEST(Readout, FineStatesTheMeasuredCents) {
    const double centre = audio::frequencyByZeroCrossings(tone(69, 1.0f), kRate);
    ASSERT_NEAR(centre, 440.0, 0.1);
    for (float x : {0.0f, 0.1f, 0.25f, 0.7f, 0.75f, 1.0f}) {
        const std::string shown = text(param::kOsc1Fine, x);
        const double cents =
            1200.0 * std::log2(audio::frequencyByZeroCrossings(tone(69, 1.0f, x), kRate) / centre);
        EXPECT_NEAR(shownNumber(shown), cents, 1.6) << x << ": shows " << shown;
    }
    EXPECT_EQ(text(param::kOsc1Fine, 0.0f), "-50 ct");
    EXPECT_EQ(text(param::kOsc2Fine, 1.0f), "+50 ct");
}

// Is the engine's switch `index` on?
bool engineSwitch(const SynthEngine& e, int32_t index) {
    if (index >= param::kOsc1Foot2 && index <= param::kOsc1Foot16)
        return (e.oscillatorBank().footageMask1 >> (index - param::kOsc1Foot2) & 1) != 0;
    if (index >= param::kOsc2Foot2 && index <= param::kOsc2Foot16)
        return (e.oscillatorBank().footageMask2 >> (index - param::kOsc2Foot2) & 1) != 0;
    if (index == param::kTrigger) return e.voicePool().multiTrigger != 0;
    if (index == param::kFiltInv) return e.filterStage().filterInvert != 0;
    return e.voicePool().dualVoice != 0;
}

using Lamps = EditorTest;

TEST_F(Lamps, LightExactlyWhenTheEngineHasTheSwitchOn) {
    openEditor();
    for (int32_t index = param::kOsc1Foot2; index <= param::kDualVoice; ++index) {
        auto* lamp = dynamic_cast<COnOffButton*>(control(index));
        ASSERT_NE(lamp, nullptr) << index;
        for (float v : {0.0f, 1e-6f, 0.2f, 0.395f, 0.4f, 0.41f, 0.5f, 1.0f}) {
            hostSets(index, v);
            EXPECT_EQ(lamp->isOn(), engineSwitch(synth->core().engine, index)) << index << " at " << v;
        }
    }
    // Program 0's Osc2-8' sits at 0.395 and sounds: its lamp is lit.
    host.dispatch(effSetProgram, 0, 0);
    idle();
    AEffect* effect = synth->getAeffect();
    ASSERT_FLOAT_EQ(effect->getParameter(effect, param::kOsc2Foot8), 0.395f);
    auto* lamp = dynamic_cast<COnOffButton*>(control(param::kOsc2Foot8));
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lamp->isOn());
}

}  // namespace
