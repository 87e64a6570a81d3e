// The instrument core through its own calls, with no plug-in format around
// it: timed parameter changes, MIDI intake, the state's refusals and the
// texts a face shows and reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "FactoryBank.h"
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

TEST(Instrument, MidiShorterThanItsKindOfOtherKindsOrWithBadDataBytesIsIgnored) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"note without velocity", {0x90, 60}},
        {"status alone", {0xB0}},
        {"data byte first", {0x3C, 100, 0}},
        {"system exclusive", {0xF0, 0x7E, 0xF7}},
        {"aftertouch", {0xD0, 100}},
        {"note with both data bytes above 127", {0x90, 0xBC, 0xE4}},
        {"note with its key above 127", {0x90, 0xBC, 100}},
        {"note with its velocity above 127", {0x90, 60, 0xE4}},
        {"program change above 127", {0xC0, 0x87}},
        {"volume controller at 255", {0xB0, 7, 0xFF}},
        {"controller number above 127", {0xB0, 0x87, 0}},
        {"bend with a bad byte", {0xE0, 0, 0xFF}},
    };
    for (const auto& c : cases) {
        Instrument instrument;
        const float volume = instrument.parameter(param::kVolume);
        instrument.queueMidi(0, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        Stereo out;
        play(instrument, out, 64);
        int active = 0;
        for (const Voice& v : instrument.engine.voicePool().voices) active += v.active != 0;
        EXPECT_EQ(active, 0) << c.what;
        EXPECT_EQ(instrument.program(), 0) << c.what;
        EXPECT_EQ(instrument.parameter(param::kVolume), volume) << c.what;
        EXPECT_EQ(instrument.parameter(param::kPitchWheel), 0.5f) << c.what;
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

// A saved state with one field changed: a value of program 0's record or a header field.
std::vector<uint8_t> stateWith(size_t at, const void* field, size_t bytes) {
    Instrument source;
    const uint8_t* data = nullptr;
    const size_t size = source.saveState(data);
    std::vector<uint8_t> state(data, data + size);
    std::memcpy(state.data() + at, field, bytes);
    return state;
}

size_t valueAt(int32_t index) { return kChunkHeaderSize + kProgramNameSize + 4 * static_cast<size_t>(index); }

TEST(Instrument, ValuesOutOfRangeAreHeldWhereTheyEnter) {
    const float bad[] = {
        -1e30f, -4.0f, -0.5f, -1e-30f, 1.0000001f, 4.0f, 7.5f, 1e30f, std::numeric_limits<float>::max()};
    const int32_t indices[] = {param::kOsc1Semi, param::kFltFrq, param::kVolume, param::kChFbk,
                               kPitchWheelIndex};
    for (int32_t index : indices) {
        for (float value : bad) {
            const float held = value > 0.0f ? 1.0f : 0.0f;
            Instrument host, timed, loaded;
            host.setParameter(index, value);
            EXPECT_EQ(host.parameter(index), held) << "setParameter " << index << " " << value;
            timed.queueParameter(0, index, value);
            EXPECT_EQ(timed.parameter(index), held) << "queueParameter " << index << " " << value;
            Stereo out;
            play(timed, out, 64);
            EXPECT_EQ(timed.engine.paramValue(index), held) << index << " " << value;
            if (index >= kHostParamCount) continue;
            const std::vector<uint8_t> state = stateWith(valueAt(index), &value, sizeof value);
            ASSERT_TRUE(loaded.loadState(state.data(), state.size()).loaded);
            EXPECT_EQ(loaded.parameter(index), held) << "state " << index << " " << value;
        }
    }
    // "EG3-Slp" reaches 2, as two factory programs store it.
    for (const auto& [value, held] : {std::pair{2.0f, 2.0f}, {7.5f, 2.0f}, {-1.0f, 0.0f}}) {
        Instrument host;
        host.setParameter(param::kEg3Slp, value);
        EXPECT_EQ(host.parameter(param::kEg3Slp), held) << value;
    }
    // The settings, as counts n x 0.01 and as the state's header fields.
    const struct {
        int32_t index, at;
        float value;
        int32_t field, count;
    } settings[] = {
        {kPolyphonyIndex, kChunkPolyphonyAt, 0.0f, 0, 1},
        {kPolyphonyIndex, kChunkPolyphonyAt, -1.0f, -5, 1},
        {kPolyphonyIndex, kChunkPolyphonyAt, 0.5f, 21, 20},
        {kPolyphonyIndex, kChunkPolyphonyAt, 1e30f, 1 << 30, 20},
        {kBendRangeIndex, kChunkBendRangeAt, 0.0f, 0, 1},
        {kBendRangeIndex, kChunkBendRangeAt, -0.2f, -1, 1},
        {kBendRangeIndex, kChunkBendRangeAt, 0.13f, 13, 12},
        {kBendRangeIndex, kChunkBendRangeAt, 1.0f, 1024, 12},
    };
    for (const auto& c : settings) {
        Instrument host, loaded;
        host.setParameter(c.index, c.value);
        const int32_t byHost = c.index == kPolyphonyIndex ? host.polyphony() : host.bendRange();
        EXPECT_EQ(byHost, c.count) << c.index << " set to " << c.value;
        EXPECT_EQ(Instrument::heldValue(c.index, host.parameter(c.index)), host.parameter(c.index));
        const std::vector<uint8_t> state = stateWith(static_cast<size_t>(c.at), &c.field, sizeof c.field);
        ASSERT_TRUE(loaded.loadState(state.data(), state.size()).loaded);
        const int32_t byState = c.index == kPolyphonyIndex ? loaded.polyphony() : loaded.bendRange();
        EXPECT_EQ(byState, c.count) << c.index << " loaded as " << c.field;
        EXPECT_EQ(c.index == kPolyphonyIndex ? loaded.engine.polyphony() : loaded.engine.bendRange(),
                  c.count);
    }
    // Values in range are taken as given, bit for bit.
    for (float value : {0.0f, 1e-30f, 0.395f, 0.5f, 0.99999994f, 1.0f})
        EXPECT_EQ(Instrument::heldValue(param::kFltFrq, value), value);
    for (int32_t n = 1; n <= 20; ++n) {
        const float v = static_cast<float>(n) * 0.01f;
        EXPECT_EQ(Instrument::heldValue(kPolyphonyIndex, v), v) << n;
        if (n <= 12) {
            EXPECT_EQ(Instrument::heldValue(kBendRangeIndex, v), v) << n;
        }
    }
}

// The factory's records, compared with what the instrument holds now.
bool sameRecord(Instrument& instrument, int32_t program) {
    const uint8_t* data = nullptr;
    instrument.saveState(data);
    const ProgramRecord& factory = factoryBank()[program];
    return std::memcmp(data + kChunkHeaderSize + program * kRecordSize, &factory, sizeof factory) == 0;
}

TEST(Instrument, RevertBringsBackTheFactorysProgramOrBank) {
    Instrument instrument;
    instrument.setParameter(kPolyphonyIndex, 0.08f);
    for (int32_t program : {3, 7}) {
        instrument.setProgram(program);
        instrument.setProgramName("Edited");
        instrument.setParameter(param::kFltFrq, 0.123f);
        const uint8_t* data = nullptr;
        instrument.saveState(data);  // the edit is now in the program's record
    }
    ASSERT_FALSE(sameRecord(instrument, 3));
    ASSERT_FALSE(sameRecord(instrument, 7));

    instrument.revertProgram();  // program 7, the current one
    EXPECT_EQ(instrument.program(), 7);
    EXPECT_EQ(instrument.parameter(param::kFltFrq), factoryBank()[7].values[param::kFltFrq]);
    EXPECT_EQ(instrument.engine.paramValue(param::kFltFrq), factoryBank()[7].values[param::kFltFrq]);
    EXPECT_TRUE(sameRecord(instrument, 7));
    EXPECT_FALSE(sameRecord(instrument, 3)) << "other programs keep their edits";
    char name[32];
    instrument.programName(3, name, sizeof name);
    EXPECT_STREQ(name, "Edited");

    instrument.revertBank();
    EXPECT_EQ(instrument.program(), 7);
    for (int32_t p = 0; p < kNumPrograms; ++p) EXPECT_TRUE(sameRecord(instrument, p)) << p;
    instrument.programName(3, name, sizeof name);
    EXPECT_STREQ(name, factoryBank()[3].name);
    EXPECT_EQ(instrument.polyphony(), 8) << "the settings stay";
    EXPECT_EQ(instrument.engine.polyphony(), 8);
}

// The bounds every face's string getters state: no value, in range or not, writes a longer text.
TEST(Instrument, TextsStayWithinTheirLongestByDesign) {
    const float values[] = {0.0f,
                            0.001f,
                            0.05f,
                            0.12f,
                            0.2f,
                            0.333f,
                            0.5f,
                            0.75f,
                            0.999f,
                            1.0f,
                            2.0f,
                            -0.5f,
                            -1e30f,
                            1e30f,
                            7.5f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::infinity()};
    size_t longestValue = 0, longestName = 0;
    for (int32_t index = -2; index <= kParamStoreSize + 1; ++index) {
        char name[64];
        Instrument::parameterName(index, name, sizeof name);
        longestName = std::max(longestName, std::strlen(name));
        for (float v : values) {
            char text[64];
            Instrument::parameterText(index, v, text, sizeof text);
            EXPECT_LE(std::strlen(text), static_cast<size_t>(Instrument::kLongestValueText))
                << index << " " << v;
            longestValue = std::max(longestValue, std::strlen(text));
        }
    }
    EXPECT_EQ(longestName, static_cast<size_t>(Instrument::kLongestNameText));
    EXPECT_EQ(longestValue, static_cast<size_t>(Instrument::kLongestValueText)) << "the bound is reached";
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
        {param::kFltFrq, "2 kHz", "2.0 kHz"},
        {param::kFltFrq, "2.9 kHz", "2.9 kHz"},
        {param::kOsc1Fine, "+25", "+25 ct"},
        {param::kOsc2Fine, "-50 ct", "-50 ct"},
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
        {kPolyphonyIndex, "1 voice", "1 voice"},
        {kBendRangeIndex, "1", "1 semitone"},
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
