// The instrument core through its own calls, with no plug-in format around
// it: timed parameter changes, MIDI intake, the state's refusals and the
// texts a face shows and reads back.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Instrument.h"

namespace {

struct Stereo {
    std::vector<float> left, right;
    bool operator==(const Stereo& o) const { return left == o.left && right == o.right; }
};

// Blocks of the given lengths, appended.
void play(Instrument& instrument, Stereo& out, int32_t frames) {
    const size_t at = out.left.size();
    out.left.resize(at + static_cast<size_t>(frames));
    out.right.resize(at + static_cast<size_t>(frames));
    float* const outputs[2] = {out.left.data() + at, out.right.data() + at};
    instrument.process(outputs, frames);
}

const uint8_t kNoteOn[3] = {0x90, 60, 100};

TEST(Instrument, TimedParameterCutsTheBlockWhereItLies) {
    const struct {
        int32_t frame;
        int32_t index;
        float value;
    } cases[] = {{100, param::kFltFrq, 0.2f}, {1, param::kVolume, 0.9f}, {255, param::kOsc1Semi, 1.0f}};
    for (const auto& c : cases) {
        Instrument timed, split, unchanged;
        Stereo a, b, plain;
        timed.queueMidi(0, kNoteOn, 3);
        timed.queueParameter(c.frame, c.index, c.value);
        EXPECT_EQ(timed.parameter(c.index), c.value) << "readers see it at once";
        play(timed, a, 256);

        split.queueMidi(0, kNoteOn, 3);
        play(split, b, c.frame);
        split.setParameter(c.index, c.value);
        play(split, b, 256 - c.frame);
        EXPECT_EQ(a, b) << c.index << " at " << c.frame;

        unchanged.queueMidi(0, kNoteOn, 3);
        play(unchanged, plain, 256);
        EXPECT_FALSE(a == plain) << c.index << ": the change must be heard";
        EXPECT_EQ(timed.engine.paramValue(c.index), c.value);
    }
}

TEST(Instrument, TimedParametersOutsideTheStoreOrNotFiniteAreIgnored) {
    Instrument instrument;
    const float before = instrument.parameter(param::kFltRes);
    instrument.queueParameter(10, param::kFltRes, std::numeric_limits<float>::quiet_NaN());
    instrument.queueParameter(10, -1, 0.5f);
    instrument.queueParameter(10, kParamStoreSize, 0.5f);
    Stereo out;
    play(instrument, out, 64);
    EXPECT_EQ(instrument.parameter(param::kFltRes), before);
    EXPECT_EQ(instrument.numQueuedEvents, 0);
}

TEST(Instrument, MidiShorterThanItsKindOrOfOtherKindsIsIgnored) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"note without velocity", {0x90, 60}}, {"status alone", {0xB0}},
        {"data byte first", {0x3C, 100, 0}},   {"system exclusive", {0xF0, 0x7E, 0xF7}},
        {"aftertouch", {0xD0, 100}},
    };
    for (const auto& c : cases) {
        Instrument instrument;
        instrument.queueMidi(0, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        Stereo out;
        play(instrument, out, 64);
        int active = 0;
        for (const Voice& v : instrument.engine.voicePool().voices) active += v.active != 0;
        EXPECT_EQ(active, 0) << c.what;
        EXPECT_EQ(instrument.program(), 0) << c.what;
    }
    Instrument instrument;
    const uint8_t programChange[2] = {0xC3, 7};
    instrument.queueMidi(0, programChange, 2);
    EXPECT_EQ(instrument.program(), 7) << "a program change has one data byte";
}

TEST(Instrument, StateRoundTripsAndRefusesWhatHasNoHeader) {
    Instrument source;
    source.setProgram(9);
    source.setParameter(param::kFltFrq, 0.125f);
    const uint8_t* data = nullptr;
    const size_t size = source.saveState(data);
    ASSERT_EQ(size, static_cast<size_t>(kChunkSize));
    const std::vector<uint8_t> saved(data, data + size);

    Instrument target;
    const StateLoad load = target.loadState(saved.data(), saved.size());
    EXPECT_TRUE(load.loaded);
    EXPECT_STREQ(load.reason, "");
    EXPECT_EQ(target.program(), 9);
    EXPECT_EQ(target.parameter(param::kFltFrq), 0.125f);
    const uint8_t* again = nullptr;
    ASSERT_EQ(target.saveState(again), size);
    EXPECT_EQ(std::memcmp(again, saved.data(), size), 0);

    for (size_t shortSize : {size_t{0}, size_t{1}, static_cast<size_t>(kChunkHeaderSize - 1)}) {
        Instrument untouched;
        const StateLoad refused = untouched.loadState(shortSize > 0 ? saved.data() : nullptr, shortSize);
        EXPECT_FALSE(refused.loaded) << shortSize;
        EXPECT_NE(std::string(refused.reason), "") << shortSize;
        EXPECT_EQ(untouched.program(), 0) << shortSize;
    }
}

TEST(Instrument, TypedTextReadsBackAsTheTextShown) {
    const struct {
        int32_t index;
        const char* typed;
        const char* shown;
    } cases[] = {
        {param::kOsc1Semi, "+7", "+7"},
        {param::kOsc1Semi, "-12", "-12"},
        {param::kOsc2Semi, "0", "0"},
        {param::kOsc1Fine, "-50 ct", "-50 ct"},
        {param::kPanOsc1, "+20", "+20"},
        {param::kEg1Atk, "1.2 s", "1.2s"},
        {param::kEg1Atk, "350ms", "350ms"},
        {param::kEg1Rel, "9.5s", "9.5s"},
        {param::kFltFrq, "2 kHz", "2 kHz"},
        {param::kFltFrq, "440 Hz", "440 Hz"},
        {param::kModFrq, "5.0 Hz", "5.0 Hz"},
        {param::kChDly, "100ms", "100ms"},
        {param::kModDelay, "0.5 s", "500ms"},
        {param::kVolume, "75 %", "75 %"},
        {param::kVolume, "150", "100 %"},
        {param::kTrigger, "on", "100 %"},
        {param::kDualVoice, "Off", "0 %"},
        {kPolyphonyIndex, "8 voices", "8 voices"},
        {kBendRangeIndex, "12", "12 semitones"},
    };
    for (const auto& c : cases) {
        float value = -1.0f;
        ASSERT_TRUE(Instrument::parseParameterText(c.index, c.typed, value)) << c.index << " " << c.typed;
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0f);
        char text[32];
        Instrument::parameterText(c.index, value, text, sizeof text);
        EXPECT_STREQ(text, c.shown) << c.index << " " << c.typed;
    }
    for (const char* bad : {"", "abc", "5 parsecs", "nan", "1 2"}) {
        float value = 0.25f;
        EXPECT_FALSE(Instrument::parseParameterText(param::kEg1Atk, bad, value)) << bad;
        EXPECT_EQ(value, 0.25f) << bad;
    }
    float value = 0.25f;
    EXPECT_FALSE(Instrument::parseParameterText(kParamStoreSize, "10", value));
}

TEST(Instrument, StepsOfSwitchesAndSemiKnobs) {
    EXPECT_EQ(Instrument::parameterSteps(param::kOsc1Foot8), 1);
    EXPECT_EQ(Instrument::parameterSteps(param::kFiltInv), 1);
    EXPECT_EQ(Instrument::parameterSteps(param::kOsc1Semi), 24);
    EXPECT_EQ(Instrument::parameterSteps(param::kOsc2Semi), 24);
    EXPECT_EQ(Instrument::parameterSteps(param::kOsc1Fine), 0);
    EXPECT_EQ(Instrument::parameterSteps(param::kFltFrq), 0);
    EXPECT_EQ(Instrument::parameterSteps(-1), 0);
    EXPECT_EQ(Instrument::parameterSteps(kHostParamCount), 0);
}

TEST(Instrument, PanelEditsReachTheListenerAfterTheStore) {
    struct Heard final : InstrumentListener {
        Instrument* instrument = nullptr;
        std::vector<std::string> log;
        void beginEdit(int32_t index) override { log.push_back("begin " + std::to_string(index)); }
        void performEdit(int32_t index, float value) override {
            log.push_back("perform " + std::to_string(index) +
                          (instrument->parameter(index) == value ? " held" : ""));
        }
        void endEdit(int32_t index) override { log.push_back("end " + std::to_string(index)); }
    } heard;
    Instrument instrument;
    heard.instrument = &instrument;
    instrument.setListener(&heard);
    instrument.panelBeginEdit(param::kVolume);
    instrument.panelEdit(param::kVolume, 0.3f);
    instrument.panelEndEdit(param::kVolume);
    instrument.setParameter(param::kVolume, 0.6f);  // host automation: not the panel's
    EXPECT_EQ(heard.log, std::vector<std::string>({"begin 47", "perform 47 held", "end 47"}));
}

}  // namespace
