// The bank of 96 programs: factory contents, selection, names and copies.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FactoryBank.h"
#include "TestHost.h"

namespace {

const char* const kNames[96] = {
    "Progressive Stab", "Mars Tube",        "Lucid Dreams",   "Softpad",      "Ghost Cry",
    "Pushy Bass",       "SID Bass",         "Spacious Pad",   "Starpad",      "Tee Bee Attack",
    "Come Back",        "Martian Flute",    "Fantasy Perc",   "Implode",      "Icicles",
    "Saigon",           "Percussive Lead",  "Super Strings",  "Vibes",        "Vibes II",
    "Fat Brass",        "King Brass",       "King Organ",     "Perc Synth",   "Saw Synth",
    "Room Brass",       "Synth Brass",      "Synth Cellos",   "Synth Organ",  "CS Perc",
    "Delay Lead",       "DM Bass",          "Electro Kick",   "Filter Bass",  "Flat Bass",
    "FX Alien",         "Glass Lead",       "Swell Lead",     "Pizz Lead",    "Lead One",
    "Strings",          "Rez Pad",          "Seq Bass",       "Soft Bass",    "Simple Sound",
    "Squarebell",       "Try Low",          "Rez Lead",       "Bell Pad",     "LFO Lead",
    "Crystal",          "80s Bass",         "Wide Bass",      "Wide Lead",    "Stringpad",
    "Sleep Well",       "Spacious Lead",    "Mysterious",     "Square Touch", "High Pad",
    "Space Helicopter", "High Square Lead", "Slapback Synth", "Vibes III",    "Hourglass",
    "Some Flute",       "Rez Pad II",       "Carpet Pad",     "Synth Viola",  "Squarish Bass",
    "Phase It",         "SID Pad",          "Vocal Pad",      "Sweep Up",     "Growing Pains",
    "Versatile Drum",   "60s Martian Pad",  "Majestic",       "Motor Bass",   "80s Dance Chord",
    "Ice Climber",      "Blue Room",        "Tube Kiss",      "Predator",     "Rise and Fall",
    "Hard Bass",        "Desert Rose",      "Cone Blower",    "Air",          "Pax",
    "Upright Bass",     "Prodigy",          "Stinger",        "Love Leads",   "Bassmosphere",
    "Off the Wall"};

const float kProgram0[59] = {0.815f, 0.505f, 0,      0.875f, 1,      0.46f,  0,     0.82f,  0.14f,  0.65f,
                             1,      0.68f,  0.125f, 0.49f,  0,      1,      0,     0.76f,  1,      0.605f,
                             0.275f, 0,      0.175f, 0,      0.575f, 0,      0,     0.455f, 0.72f,  0.475f,
                             0.215f, 0.51f,  1,      1,      1,      1,      1,     1,      0.395f, 0,
                             1,      0,      1,      0.01f,  0.255f, 0.05f,  0.86f, 0.365f, 0.65f,  0.145f,
                             0.64f,  0.22f,  0.15f,  1,      0,      0.555f, 0,     0,      0};
const float kProgram2[59] = {0.5f,   0.465f, 0.645f, 0.5f,   0.5f,   0.635f, 0,      0.32f,  0,      0.585f,
                             0.805f, 0.765f, 0,      0.885f, 0.755f, 0.75f,  0.755f, 0.76f,  0.585f, 0.86f,
                             0.485f, 0.09f,  0.51f,  0,      0,      0,      0,      0,      0,      0,
                             0,      0.14f,  0,      1,      0,      0,      0.83f,  0.825f, 0.395f, 1,
                             1,      0,      0,      0.01f,  0,      1,      0,      0.695f, 0.595f, 0.49f,
                             0,      0.25f,  0,      0.78f,  0,      0.5f,   0.5f,   0,      1};
const float kProgram5[59] = {0,     0.49f,  0,      0.525f, 0.51f,  0.5f,   1,      0.615f, 0.27f,  0.485f,
                             0.82f, 1,      0.995f, 0.55f,  0.115f, 0.675f, 0.197f, 1,      0.514f, 0.465f,
                             0.23f, 0.155f, 0.66f,  0.002f, 0.29f,  0,      0,      0.54f,  0,      0,
                             0,     0.79f,  1,      0,      0,      0,      1,      1,      1,      0,
                             1,     0,      1,      0.17f,  0,      0,      0,      0.39f,  0,      0,
                             0,     0,      0.035f, 0,      0,      0.25f,  0.75f,  0,      1};

TEST(FactoryBank, NamesAndTheThreeGivenPrograms) {
    const ProgramRecord* bank = factoryBank();
    for (int p = 0; p < 96; ++p) {
        EXPECT_STREQ(bank[p].name, kNames[p]) << p;
        for (size_t i = std::strlen(bank[p].name); i < 32; ++i) EXPECT_EQ(bank[p].name[i], 0) << p;
        for (int v = 59; v < 73; ++v) EXPECT_EQ(bank[p].values[v], 0.0f) << p;
    }
    // Tools pick programs by name: a name two programs share picks only one of them.
    EXPECT_EQ(std::set<std::string>(std::begin(kNames), std::end(kNames)).size(), 96u);
    const struct {
        int program;
        const float* values;
    } rows[] = {{0, kProgram0}, {2, kProgram2}, {5, kProgram5}};
    for (const auto& row : rows)
        for (int v = 0; v < 59; ++v)
            EXPECT_EQ(bank[row.program].values[v], row.values[v]) << row.program << ":" << v;
}

TEST(Programs, SelectionAppliesTheRecord) {
    TestHost host;
    AEffect* e = host.effect;
    host.dispatch(effSetProgram, 0, 2);
    EXPECT_EQ(host.dispatch(effGetProgram), 2);
    EXPECT_EQ(host.text(effGetProgramName), "Lucid Dreams");
    for (int v = 0; v < 59; ++v) EXPECT_EQ(e->getParameter(e, v), kProgram2[v]) << v;
    // Live changes are discarded when the same program is selected again.
    e->setParameter(e, param::kFltFrq, 0.9f);
    for (int8_t key : {60, 62}) host.synth().engine.noteOn(key, 100, 0);  // voices 0 and 1 at least
    ASSERT_EQ(host.synth().engine.voice(1).active, 1);
    host.dispatch(effSetProgram, 0, 2);
    EXPECT_EQ(e->getParameter(e, param::kFltFrq), 0.485f);
    EXPECT_EQ(host.synth().engine.voice(1).active, 0);
    // The editor slots are not part of a selection.
    EXPECT_EQ(e->getParameter(e, param::kPitchWheel), 0.5f);
}

// What an editor is told of a selection: each of the 59 values in order,
// from the store the host reads, then the program itself.
TEST(Programs, SelectionReachesTheEditorOnceEachInOrder) {
    struct Recorder : EditorHooks {
        Instrument* synth = nullptr;
        std::vector<std::pair<int32_t, float>> values;
        std::vector<int32_t> programs;
        bool mirrorsAgreed = true;
        void setParameter(int32_t index, float value) override {
            values.emplace_back(index, value);
            mirrorsAgreed = mirrorsAgreed && synth->parameter(index) == value;
        }
        void programChanged(int32_t program) override { programs.push_back(program); }
        void noteDisplay(int32_t, bool) override {}
    } recorder;
    TestHost host;
    recorder.synth = &host.synth();
    host.synth().setEditorHooks(&recorder);
    for (const auto& select : {+[](TestHost& h) { h.dispatch(effSetProgram, 0, 2); },
                               +[](TestHost& h) {
                                   h.sendMidi({{0xC0, 2, 0}});
                               }}) {
        recorder.values.clear();
        recorder.programs.clear();
        select(host);
        float left[64], right[64];
        float* outputs[2] = {left, right};
        host.effect->processReplacing(host.effect, nullptr, outputs, 64);
        ASSERT_EQ(recorder.values.size(), 59u);
        for (int v = 0; v < 59; ++v) {
            EXPECT_EQ(recorder.values[v].first, v);
            EXPECT_EQ(recorder.values[v].second, kProgram2[v]) << v;
        }
        EXPECT_EQ(recorder.programs, std::vector<int32_t>{2});
        EXPECT_TRUE(recorder.mirrorsAgreed);
    }
    host.synth().setEditorHooks(nullptr);
}

TEST(Programs, IndicesOutsideTheBankSelectNothing) {
    TestHost host;
    Instrument& synth = host.synth();
    host.dispatch(effSetProgram, 0, 95);
    EXPECT_EQ(host.text(effGetProgramName), "Off the Wall");
    for (VstInt32 bad : {96, -1, 1000}) {
        synth.setProgram(bad);
        host.dispatch(effSetProgram, 0, bad);
        EXPECT_EQ(synth.program(), 95) << bad;
    }
}

TEST(Programs, PreviousAndNextStopAtTheEnds) {
    TestHost host;
    Instrument& synth = host.synth();
    synth.previousProgram();
    EXPECT_EQ(synth.program(), 0);
    synth.nextProgram();
    EXPECT_EQ(synth.program(), 1);
    synth.setProgram(95);
    synth.nextProgram();
    EXPECT_EQ(synth.program(), 95);
    synth.previousProgram();
    EXPECT_EQ(synth.program(), 94);
}

TEST(Programs, NamesByIndex) {
    TestHost host;
    EXPECT_EQ(host.text(effGetProgramNameIndexed, 41), "Rez Pad");
    EXPECT_EQ(host.text(effGetProgramNameIndexed, 66), "Rez Pad II");
    char text[32] = "untouched";
    for (VstInt32 bad : {96, -1}) EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, bad, 0, text), 0);
    EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, 3, 7, text), 1) << "category ignored";
    EXPECT_STREQ(text, "Softpad");
}

TEST(Programs, CopyProgramCopiesTheWholeRecord) {
    TestHost host;
    Instrument& synth = host.synth();
    host.dispatch(effSetProgram, 0, 3);
    EXPECT_EQ(host.dispatch(effCopyProgram, 10), 1);
    EXPECT_EQ(host.text(effGetProgramNameIndexed, 10), "Softpad");
    EXPECT_EQ(std::memcmp(&synth.programs[10], &synth.programs[3], sizeof(ProgramRecord)), 0);
    EXPECT_EQ(synth.program(), 3);
    for (VstInt32 bad : {96, -1}) EXPECT_EQ(host.dispatch(effCopyProgram, bad), 0);
}

TEST(Programs, RenamingTouchesOnlyTheCurrentName) {
    TestHost host;
    Instrument& synth = host.synth();
    host.dispatch(effSetProgram, 0, 4);
    const ProgramRecord before = synth.programs[4];
    char name[] = "My Sound";
    host.dispatch(effSetProgramName, 0, 0, name);
    EXPECT_EQ(host.text(effGetProgramName), "My Sound");
    EXPECT_STREQ(synth.programs[4].name, "My Sound");
    EXPECT_EQ(std::memcmp(synth.programs[4].values, before.values, sizeof before.values), 0);
    EXPECT_EQ(host.text(effGetProgramNameIndexed, 5), "Pushy Bass");
}

TEST(Programs, NamesNeverExceed24Characters) {
    TestHost host;
    Instrument& synth = host.synth();
    std::string longName(200, 'n');
    host.dispatch(effSetProgramName, 0, 0, longName.data());
    EXPECT_EQ(host.text(effGetProgramName), std::string(24, 'n'));
    EXPECT_EQ(std::strlen(synth.programs[0].name), 24u);
    // A 31-character name from a chunk is still handed out within 24 + terminator.
    auto chunk = host.chunk();
    std::memset(chunk.data() + 48 + 7 * 324, 'k', 31);
    host.setChunk(chunk);
    char buffer[40];
    std::memset(buffer, 'x', sizeof buffer);
    host.dispatch(effGetProgramNameIndexed, 7, 0, buffer);
    EXPECT_EQ(std::string(buffer), std::string(24, 'k'));
    EXPECT_EQ(buffer[25], 'x');
}

}  // namespace
