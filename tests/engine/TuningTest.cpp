// Scala scales and keyboard maps: what the readers take and refuse, and the
// pitch every key then plays, measured in the rendered sound.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EngineFixture.h"
#include "ScalaTuning.h"

namespace {

using harness::render;

const char* const k19Edo =
    "! 19edo.scl\n"
    "!\n"
    "19 equal divisions of the octave\n"
    " 19\n"
    "!\n";

std::string nineteenEdo() {
    std::string text = k19Edo;
    for (int i = 1; i <= 19; ++i) text += std::to_string(1200.0 * i / 19.0) + "\n";
    return text;
}

// A five-limit scale in ratios, with text after the values and CRLF endings.
const char* const kJust =
    "! just.scl\r\n"
    "Five-limit just intonation\r\n"
    "12\r\n"
    "16/15\r\n9/8\r\n6/5\r\n5/4 major third\r\n4/3\r\n45/32\r\n3/2 "
    "fifth\r\n8/5\r\n5/3\r\n9/5\r\n15/8\r\n2/1\r\n";
const double kJustRatios[] = {1.0,      16 / 15.0, 9 / 8.0, 6 / 5.0, 5 / 4.0, 4 / 3.0,
                              45 / 32., 3 / 2.0,   8 / 5.0, 5 / 3.0, 9 / 5.0, 15 / 8.0};

// Twelve keys from D (62) repeat the scale; A (69) sounds at 432 Hz; C# is left out.
const char* const kJustMap =
    "! just.kbm\n"
    "12\n0\n127\n62\n69\n432.0\n12\n"
    "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nx\n";

tuning::Scale scale(const std::string& text) {
    const auto parsed = tuning::parseScale(text);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    return parsed.value;
}

tuning::KeyboardMap keyboardMap(const std::string& text) {
    const auto parsed = tuning::parseKeyboardMap(text);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    return parsed.value;
}

struct Refusal {
    const char* text;
    const char* error;
};

template <size_t N, typename Parse>
void expectRefusals(const Refusal (&cases)[N], Parse parse) {
    for (const Refusal& c : cases) EXPECT_EQ(parse(c.text).error, c.error) << c.text;
}

TEST(ScalaScale, ReadsCentsRatiosAndTheOctaveLine) {
    const tuning::Scale s = scale(kJust);
    EXPECT_EQ(s.description, "Five-limit just intonation");
    ASSERT_EQ(s.cents.size(), 12u);
    EXPECT_NEAR(s.cents[3], 1200.0 * std::log2(5 / 4.0), 1e-9);
    EXPECT_DOUBLE_EQ(s.cents[11], 1200.0);
    const tuning::Scale edo = scale(nineteenEdo());
    EXPECT_EQ(edo.description, "19 equal divisions of the octave");
    EXPECT_NEAR(edo.cents[18], 1200.0, 1e-3);
    // A whole number is a ratio over 1; an empty description is allowed.
    EXPECT_DOUBLE_EQ(scale("\n1\n3\n").cents[0], 1200.0 * std::log2(3.0));
}

TEST(ScalaScale, RefusesBadFilesWithTheLine) {
    const Refusal cases[] = {
        {"", "no description line: not a scale"},
        {"! only a comment\n", "no description line: not a scale"},
        {"name\n", "line 1: the number of notes is missing"},
        {"name\ntwelve\n", "line 2: the number of notes is missing"},
        {"name\n0\n", "line 2: a scale has 1 to 65536 notes, not 0"},
        {"name\n100000\n", "line 2: a scale has 1 to 65536 notes, not 100000"},
        {"name\n3\n100.0\n!\n200.0\n", "line 5: the scale ends after 2 of its 3 notes"},
        {"name\n2\n0/5\n2/1\n", "line 3: the ratio 0/5 is not above 0"},
        {"name\n2\n-3/2\n2/1\n", "line 3: the ratio -3/2 is not above 0"},
        {"name\n2\n3/0\n2/1\n", "line 3: the ratio 3/0 is not above 0"},
        {"name\n2\n1.5.5\n2/1\n", "line 3: '1.5.5' is not a value in cents"},
        {"name\n2\n100.0\nfifth\n", "line 4: 'fifth' is not a ratio or a value in cents"},
        {"name\n2\n100.0\n\n", "line 4: '' is not a ratio or a value in cents"},
        {"name\n1\n-1200.0\n", "line 3: the last note, the period, is not above the first"},
        {"name\n1\n1/1\n", "line 3: the last note, the period, is not above the first"},
    };
    expectRefusals(cases, tuning::parseScale);
}

TEST(ScalaScale, TakesTenThousandNotes) {
    std::string text = "many\n10000\n";
    for (int i = 1; i <= 10000; ++i) text += std::to_string(0.12 * i) + "\n";
    const tuning::Scale s = scale(text);
    EXPECT_EQ(s.cents.size(), 10000u);
    const auto pitches = tuning::keyPitches(s, tuning::defaultKeyboardMap(s));
    ASSERT_TRUE(pitches.ok());
    EXPECT_EQ(pitches.value.pitch[61] - pitches.value.pitch[60], 0);  // 0.12 cent steps: below one pitch unit
    EXPECT_EQ(pitches.value.pitch[127] - pitches.value.pitch[60], 10);
}

TEST(KeyboardMap, ReadsItsFieldsAndLeavesMissingEntriesUnmapped) {
    const tuning::KeyboardMap map = keyboardMap(kJustMap);
    EXPECT_EQ(map.size, 12);
    EXPECT_EQ(map.middle, 62);
    EXPECT_EQ(map.reference, 69);
    EXPECT_DOUBLE_EQ(map.frequency, 432.0);
    EXPECT_EQ(map.periodDegree, 12);
    EXPECT_EQ(map.degrees[10], 10);
    EXPECT_EQ(map.degrees[11], tuning::kUnmappedKey);
    const tuning::KeyboardMap shortMap = keyboardMap("4\n0\n127\n60\n60\n261.6\n4\n0\n! two left out\n1\n");
    EXPECT_EQ(shortMap.degrees, (std::vector<int32_t>{0, 1, tuning::kUnmappedKey, tuning::kUnmappedKey}));
}

TEST(KeyboardMap, RefusesBadFilesWithTheLine) {
    const Refusal cases[] = {
        {"", "the file is empty: not a keyboard map"},
        {"! nothing but comments\n", "line 1: the map size is missing"},
        {"-1\n", "line 1: the map size is not a whole number from 0 to 65536"},
        {"12\n0\n128\n", "line 3: the last key is not a whole number from 0 to 127"},
        {"12\n100\n20\n60\n69\n440\n12\n", "line 3: the first key is above the last"},
        {"0\n0\n127\n60\n69\n", "line 5: the reference frequency is missing"},
        {"0\n0\n127\n60\n69\n0.0\n12\n", "line 6: the reference frequency is not a number of Hz above 0"},
        {"0\n0\n127\n60\n69\nnan\n12\n", "line 6: the reference frequency is not a number of Hz above 0"},
        {"0\n0\n127\n60\n69\n440\n-12\n",
         "line 7: the degree of the formal octave is not a whole number from 0 to 16777216"},
        {"2\n0\n127\n60\n69\n440\n2\n0\n-1\n", "line 9: '-1' is not a scale degree or x"},
    };
    expectRefusals(cases, tuning::parseKeyboardMap);
}

TEST(KeyPitchTable, MapsDegreesClampsAndSilences) {
    const tuning::Scale twelve = scale(
        "12-TET\n12\n100.\n200.\n300.\n400.\n500.\n600.\n700.\n800.\n900.\n"
        "1000.\n1100.\n2/1\n");
    // Without a map a 12-TET scale plays the engine's own 12-TET.
    const auto plain = tuning::keyPitches(twelve, tuning::defaultKeyboardMap(twelve));
    ASSERT_TRUE(plain.ok());
    for (int key = 0; key < 120; ++key) EXPECT_EQ(plain.value.pitch[key], key * 128) << key;
    EXPECT_EQ(plain.value.pitch[127], kMaxKeyPitch);  // beyond what the engine plays: held at its top

    // The white keys alone, C to C, play the scale's first seven degrees; the
    // black keys and the keys outside 36..96 play nothing.
    const auto white = tuning::keyPitches(
        scale("seven\n7\n200.\n400.\n500.\n700.\n900.\n1100.\n1200.\n"),
        keyboardMap("12\n36\n96\n60\n60\n261.6255653\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n"));
    ASSERT_TRUE(white.ok());
    EXPECT_EQ(white.value.pitch[60], 60 * 128);
    EXPECT_EQ(white.value.pitch[62], 62 * 128);
    EXPECT_EQ(white.value.pitch[72], 72 * 128);
    EXPECT_EQ(white.value.pitch[59], 59 * 128);
    EXPECT_EQ(white.value.pitch[61], kKeyPitchSilent);
    EXPECT_EQ(white.value.pitch[35], kKeyPitchSilent);
    EXPECT_EQ(white.value.pitch[97], kKeyPitchSilent);

    // 100 kHz asked of every key is held at the top; 1 Hz at the bottom.
    for (const char* hz : {"100000.0", "1.0"}) {
        const auto extreme =
            tuning::keyPitches(twelve, keyboardMap(std::string("0\n0\n127\n60\n60\n") + hz + "\n12\n"));
        ASSERT_TRUE(extreme.ok());
        EXPECT_EQ(extreme.value.pitch[60], hz[1] == '0' ? kMaxKeyPitch : 0);
    }
    // The reference key must play a degree.
    const auto orphan = tuning::keyPitches(twelve, keyboardMap("2\n0\n127\n60\n61\n440\n12\n0\nx\n"));
    EXPECT_EQ(orphan.error, "the reference key 61 plays no scale degree");
}

struct TunedEngine : EngineTest {
    void tune(const tuning::Scale& s, const tuning::KeyboardMap& map) {
        const auto pitches = tuning::keyPitches(s, map);
        ASSERT_TRUE(pitches.ok()) << pitches.error;
        engine.setKeyPitches(&pitches.value);
    }
    // The measured fundamental of a key held for half a second.
    double play(int key) {
        engine.reset();
        engine.noteOn(static_cast<int8_t>(key), 100, 0);
        const harness::Stereo out = render(engine, 22050);
        return audio::frequencyByZeroCrossings(audio::slice(out.left, 2000, out.left.size()), 44100.0);
    }
    static double cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }
};

TEST_F(TunedEngine, NineteenEqualPlaysEachKeyWithinHalfACent) {
    const tuning::Scale s = scale(nineteenEdo());
    tune(s, tuning::defaultKeyboardMap(s));
    for (int key = 30; key <= 100; key += 7) {
        const double expected = 440.0 * std::pow(2.0, -9.0 / 12.0) * std::pow(2.0, (key - 60) / 19.0);
        EXPECT_NEAR(cents(play(key), expected), 0.0, 0.5) << key;
    }
}

TEST_F(TunedEngine, JustScaleWithAMapPlaysEachKeyWithinHalfACent) {
    tune(scale(kJust), keyboardMap(kJustMap));
    const double a = 432.0 / kJustRatios[7];  // 69 is degree 7 above 62
    for (int key = 40; key <= 90; key += 3) {
        const int step = ((key - 62) % 12 + 12) % 12;
        if (step == 11) continue;
        const double expected = a * std::pow(2.0, std::floor((key - 62) / 12.0)) * kJustRatios[step];
        EXPECT_NEAR(cents(play(key), expected), 0.0, 0.5) << key;
    }
    // The key the map leaves out plays nothing; so does its note-off.
    engine.reset();
    engine.noteOn(61, 100, 0);
    engine.noteOff(61, 0, 10);
    EXPECT_EQ(audio::peak(render(engine, 4410).left), 0.0);
    // Back to 12-TET: A is the engine's own again.
    engine.setKeyPitches(nullptr);
    EXPECT_NEAR(play(69), engine.oscillatorBank().phaseIncTable[69 * 128] * 44100.0 / 4294967296.0, 0.01);
}

}  // namespace
