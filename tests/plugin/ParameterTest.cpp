// The parameter road: names, label, display, the store, and the MIDI
// controller map, through the dispatcher and AEffect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "TestHost.h"

namespace {

TEST(Parameters, NamesFromTheTable) {
    TestHost host;
    const struct {
        VstInt32 index;
        const char* name;
    } cases[] = {{0, "Osc1-Semi"}, {16, "EG2-BP"},   {20, "Flt-Frq"},   {35, "Osc1-16'"}, {42, "Dual Voice"},
                 {43, "Reserved"}, {54, "Modwheel"}, {55, "Pan Osc-1"}, {58, "Ch-Mod"}};
    for (const auto& c : cases) EXPECT_EQ(host.text(effGetParamName, c.index), c.name) << c.index;
    EXPECT_EQ(host.text(effGetParamName, 59), "");
    EXPECT_EQ(host.text(effGetParamName, -1), "");
}

TEST(Parameters, KindsOfTheTableEntries) {
    const int32_t editorKinds[] = {9, 6, 7, 12, 10, 11};
    for (int i = 0; i < kParamTableSize; ++i) {
        const param::Row& p = param::kRows[i];
        const bool twoState = i >= 32 && i <= 43;
        if (i >= kHostParamCount) {
            EXPECT_EQ(p.kind, editorKinds[i - kHostParamCount]) << i;
            EXPECT_STREQ(p.name, "") << i;
        } else if (i == 43) {
            EXPECT_EQ(p.kind, kKindNone);
        } else if (i == 54) {
            EXPECT_EQ(p.kind, kKindWheel);
        } else {
            EXPECT_EQ(p.kind, twoState ? kKindOnOff : kKindKnob) << i;
        }
    }
}

TEST(Parameters, LabelAndDisplay) {
    TestHost host;
    for (VstInt32 i : {0, 20, 58}) EXPECT_EQ(host.text(effGetParamLabel, i), "Unknown ");
    const struct {
        float value;
        const char* shown;
    } cases[] = {
        {0.5f, "0.500000"}, {1.0f, "1.000000"}, {0.0f, "0.000000"}, {2.0f, "1.000000"}, {-0.25f, "0.000000"}};
    for (const auto& c : cases) {
        host.effect->setParameter(host.effect, 7, c.value);
        EXPECT_EQ(host.text(effGetParamDisplay, 7), c.shown);
    }
}

// Each getter writes at most its longest text by design, whatever the host set before.
TEST(Parameters, StringGettersWriteNoMoreThanTheirLongestText) {
    const struct {
        VstInt32 opcode;
        size_t bytes;  // terminator included
    } getters[] = {{effGetParamLabel, 9},     {effGetParamDisplay, 9},       {effGetParamName, 11},
                   {effGetProgramName, 25},   {effGetEffectName, 32},        {effGetVendorString, 64},
                   {effGetProductString, 64}, {effGetProgramNameIndexed, 25}};
    const float hostile[] = {-0.5f, 1e30f, -1e30f, std::numeric_limits<float>::max(), 2.0f, 0.3f};
    for (float value : hostile) {
        TestHost host;
        for (VstInt32 i = 0; i < 129; ++i) host.effect->setParameter(host.effect, i, value);
        for (const auto& g : getters) {
            for (VstInt32 index : {-1, 0, 29, 42, 58, 65, 66, 128, 129}) {
                char buffer[128];
                std::memset(buffer, 'x', sizeof buffer);
                host.dispatch(g.opcode, index, 0, buffer);
                const size_t written =
                    sizeof buffer - static_cast<size_t>(std::count(buffer, buffer + sizeof buffer, 'x'));
                EXPECT_LE(written, g.bytes) << g.opcode << " " << index << " after " << value;
                EXPECT_EQ(buffer[g.bytes], 'x') << g.opcode << " " << index << " after " << value;
            }
        }
    }
}

TEST(Parameters, GetReturnsTheLastValueSetHeldToItsRange) {
    TestHost host;
    AEffect* e = host.effect;
    for (auto [v, held] :
         {std::pair{0.123456f, 0.123456f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {2.0f, 1.0f}, {-1.0f, 0.0f}}) {
        e->setParameter(e, param::kEg1Sus, v);
        EXPECT_EQ(e->getParameter(e, param::kEg1Sus), held);
        EXPECT_EQ(host.synth().engine.paramValue(param::kEg1Sus), held);
    }
}

TEST(Parameters, NonFiniteValuesAreIgnored) {
    TestHost host;
    AEffect* e = host.effect;
    e->setParameter(e, param::kEg1Sus, 0.25f);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        e->setParameter(e, param::kEg1Sus, bad);
        EXPECT_EQ(e->getParameter(e, param::kEg1Sus), 0.25f);
        EXPECT_EQ(host.synth().engine.paramValue(param::kEg1Sus), 0.25f);
    }
}

TEST(Parameters, IndicesOutsideTheStoreAreIgnored) {
    TestHost host;
    AEffect* e = host.effect;
    for (VstInt32 index : {-1, 129, 1000, std::numeric_limits<VstInt32>::min()}) {
        e->setParameter(e, index, 0.7f);
        EXPECT_EQ(e->getParameter(e, index), 0.0f);
    }
    e->setParameter(e, 128, 0.7f);  // the store's last slot is still served
    EXPECT_EQ(e->getParameter(e, 128), 0.7f);
}

TEST(Parameters, EditorSlotsAtConstruction) {
    TestHost host;
    AEffect* e = host.effect;
    EXPECT_EQ(e->getParameter(e, param::kPitchWheel), 0.5f);
    EXPECT_EQ(e->getParameter(e, param::kProgramRocker), 0.0f);
    EXPECT_EQ(e->getParameter(e, param::kFltFrq), 0.275f);  // program 0's "Flt-Frq"
}

TEST(ControllerMap, DefaultTables) {
    TestHost host;
    const Instrument& synth = host.synth();
    for (int i = 0; i < 59; ++i) {
        int listed = 16 + i;
        if (i == 54) listed = 1;
        if (i == 47) listed = 7;
        if (i == 20) listed = 81;
        if (i == 48) listed = 82;
        EXPECT_EQ(synth.paramController[i], listed) << i;
    }
    for (int c = 0; c < 128; ++c) {
        int driven = (c >= 16 && c <= 74 && c != 32 && c != 64) ? c - 16 : -1;
        if (c == 1) driven = 54;
        if (c == 7) driven = 47;
        if (c == 81) driven = 20;
        if (c == 82) driven = 48;
        EXPECT_EQ(synth.controllerParam[c], driven) << c;
    }
}

TEST(ControllerMap, ControllersMoveTheirParameters) {
    const struct {
        int controller, value, param;
    } cases[] = {{36, 127, 20}, {81, 64, 20}, {1, 127, 54},  {70, 10, 54}, {7, 0, 47},
                 {7, 64, 47},   {63, 5, 47},  {82, 100, 48}, {16, 1, 0},   {74, 127, 58}};
    for (const auto& c : cases) {
        TestHost host;
        host.sendMidi(
            {{0xB0, static_cast<unsigned char>(c.controller), static_cast<unsigned char>(c.value)}});
        EXPECT_EQ(host.effect->getParameter(host.effect, c.param), static_cast<float>(c.value / 127.0))
            << "controller " << c.controller;
        EXPECT_EQ(host.synth().engine.paramValue(c.param), static_cast<float>(c.value / 127.0));
    }
}

TEST(ControllerMap, UnroutedControllersChangeNoParameter) {
    for (int controller : {32, 64, 0, 75, 120, 123, 127}) {
        TestHost host;
        float before[129];
        for (int i = 0; i < 129; ++i) before[i] = host.effect->getParameter(host.effect, i);
        host.sendMidi({{0xB5, static_cast<unsigned char>(controller), 77}});
        for (int i = 0; i < 129; ++i)
            EXPECT_EQ(host.effect->getParameter(host.effect, i), before[i]) << controller << " moved " << i;
    }
}

// Controller 21 taught to Flt-Frq from the panel drives it, and the binding
// travels with the host's chunk into another instance.
TEST(ControllerMap, ATaughtControllerSurvivesTheChunk) {
    TestHost host;
    host.synth().learnController(param::kFltFrq);
    host.sendMidi({{0xB4, 21, 10}});
    host.render(64);
    EXPECT_EQ(host.effect->getParameter(host.effect, param::kFltFrq), 10 / 127.0f);
    VstIntPtr size = 0;
    const std::vector<unsigned char> chunk = host.chunk(&size);
    EXPECT_EQ(size, kChunkSize + kExtensionSize);

    TestHost other;
    other.setChunk(chunk);
    other.sendMidi({{0xB0, 21, 100}});
    other.render(64);
    EXPECT_EQ(other.effect->getParameter(other.effect, param::kFltFrq), 100 / 127.0f);
    EXPECT_EQ(other.synth().learnedController(param::kFltFrq), 21);
}

// The pedal takes its frame among the notes: pressed before a note-off it
// holds the note, pressed after it, it does not.
TEST(ControllerMap, SustainActsAtItsFrameAndBothAllOffControllersSilence) {
    TestHost host;
    Instrument& synth = host.synth();
    for (const bool before : {true, false}) {
        host.sendMidi({{0x90, 60, 100, 0}, {0xB3, 64, 99, before ? 50 : 150}, {0x80, 60, 0, 100}});
        host.render(512);
        EXPECT_EQ(synth.engine.sustainPedal(), 99);
        EXPECT_EQ(synth.engine.voice(0).released, before ? 0 : 1) << before;
        host.sendMidi({{0xB0, 64, 0}});
        host.render(512);
        EXPECT_EQ(synth.engine.voice(0).released, 1) << before;
    }
    for (unsigned char controller : {123, 120}) {
        // Every voice sounding, the last one above the 16 in use.
        synth.engine.setPolyphony(20);
        for (int key = 40; key < 60; ++key) synth.engine.noteOn(static_cast<int8_t>(key), 100, 0);
        synth.engine.setPolyphony(16);
        ASSERT_EQ(synth.engine.voice(19).active, 1);
        host.sendMidi({{0xB0, controller, 0}});
        EXPECT_EQ(synth.engine.voice(0).active, 0) << int(controller);
        EXPECT_EQ(synth.engine.voice(19).active, 0) << int(controller);
    }
}

}  // namespace
