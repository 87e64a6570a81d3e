// The plug-in as a host first meets it: entry point, AEffect, identity,
// capabilities, output pins and the sample-rate call.
#include <gtest/gtest.h>

#include "TestHost.h"

namespace {

int versionCalls = 0;
VstIntPtr VSTCALLBACK oldHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    if (opcode == audioMasterVersion) ++versionCalls;
    return 0;
}

TEST(HostInterface, AHostAnsweringVersionZeroGetsNothing) {
    versionCalls = 0;
    EXPECT_EQ(shellEntry(&oldHost), nullptr);
    EXPECT_EQ(versionCalls, 1);
    EXPECT_EQ(shellEntry(nullptr), nullptr);
}

TEST(HostInterface, AEffectReportsTheInstrument) {
    TestHost host;
    const AEffect& e = *host.effect;
    EXPECT_EQ(e.magic, kEffectMagic);
    EXPECT_EQ(e.numPrograms, 96);
    EXPECT_EQ(e.numParams, 59);
    EXPECT_EQ(e.numInputs, 0);
    EXPECT_EQ(e.numOutputs, 2);
    // The shell library links no editor, so has-editor stays off here; the
    // plug-in binary carries one (tests/editor).
    EXPECT_EQ(e.flags, effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth);
    EXPECT_EQ(e.uniqueID, 0x5144574D);  // 'Q' 'D' 'W' 'M', first in the top byte
    EXPECT_EQ(e.version, 1);
    EXPECT_EQ(e.initialDelay, 0);
    EXPECT_NE(e.processReplacing, nullptr);
    EXPECT_NE(e.process, nullptr);
}

TEST(HostInterface, IdentityAndDefaultAnswers) {
    TestHost host;
    EXPECT_EQ(host.text(effGetEffectName), "Tarvik");
    EXPECT_EQ(host.text(effGetProductString), "Tarvik");
    EXPECT_EQ(host.text(effGetVendorString), "Morvath Audio");
    EXPECT_EQ(host.dispatch(effGetEffectName, 0, 0, nullptr), 0);
    char name[64];
    EXPECT_EQ(host.dispatch(effGetEffectName, 0, 0, name), 1);
    EXPECT_EQ(host.dispatch(effGetVendorVersion), 1);
    EXPECT_EQ(host.dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(host.dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(host.dispatch(effGetTailSize), 0);
    EXPECT_EQ(host.dispatch(effEditKeyDown, 0, 'a'), 0);
    EXPECT_EQ(host.dispatch(effEditKeyUp, 0, 'a'), 0);
    for (VstInt32 i : {0, 30, 58}) EXPECT_EQ(host.dispatch(effCanBeAutomated, i), 1) << i;
    EXPECT_EQ(host.dispatch(effCanBeAutomated, 59), 0);
    EXPECT_EQ(host.dispatch(effCanBeAutomated, -1), 0);
}

TEST(HostInterface, CanDoKnowsExactlyTwoCapabilities) {
    TestHost host;
    const struct {
        const char* text;
        VstIntPtr answer;
    } cases[] = {
        {"receiveVstEvents", 1},
        {"receiveVstMidiEvent", 1},
        {"receiveVstEvents ", -1},
        {"receiveVstMidiEvent ", -1},
        {"", -1},
        {"sendVstMidiEvent", -1},
        {"receivevstevents", -1},
        {"receiveVstTimeInfo", -1},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(host.dispatch(effCanDo, 0, 0, text.data()), c.answer) << '"' << c.text << '"';
    }
}

TEST(HostInterface, OutputPropertiesForTwoPins) {
    TestHost host;
    for (VstInt32 index : {0, 1, 2, -1}) {
        VstPinProperties pin;
        std::memset(&pin, 0x55, sizeof pin);
        pin.label[63] = 0;
        const VstIntPtr answer = host.dispatch(effGetOutputProperties, index, 0, &pin);
        if (index == 0 || index == 1) {
            EXPECT_EQ(answer, 1);
            EXPECT_STREQ(pin.label, index == 0 ? "Vstx 1" : "Vstx 2");
            EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
        } else {
            EXPECT_EQ(answer, 0) << index;
            EXPECT_EQ(pin.flags, 0x55555555) << "untouched";
        }
        EXPECT_EQ(pin.shortLabel[0], 0x55) << "short label left as given";
        EXPECT_EQ(pin.arrangementType, 0x55555555);
    }
}

TEST(HostInterface, SampleRateRebuildsResetsAndReapplies) {
    TestHost host;
    Instrument& synth = host.synth();
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(synth.engine.sampleRate(), 48000.0f);
    EXPECT_EQ(host.face().getSampleRate(), 48000.0f);
    EXPECT_FLOAT_EQ(synth.engine.phasePerHz(), static_cast<float>(4294967296.0 / 48000.0));
    // The same rate again still silences every voice.
    for (int8_t key : {60, 62, 64, 65}) synth.engine.noteOn(key, 100, 0);  // voices 0 to 3 at least
    ASSERT_EQ(synth.engine.voice(3).active, 1);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(synth.engine.voice(3).active, 0);
    // Rates no table can be built for are ignored.
    for (float bad :
         {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        host.dispatch(effSetSampleRate, 0, 0, nullptr, bad);
        EXPECT_EQ(synth.engine.sampleRate(), 48000.0f) << bad;
    }
}

TEST(HostInterface, SampleRateReappliesTheStoredValues) {
    TestHost host;
    Instrument& synth = host.synth();
    host.dispatch(effSetProgram, 0, 2);
    const float volume = synth.engine.volume();
    synth.engine.setParameter(param::kVolume,
                              1.0f);  // mapped, not stored: the re-application must restore it
    ASSERT_NE(synth.engine.volume(), volume);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    EXPECT_EQ(synth.engine.volume(), volume);
}

}  // namespace
