// The host kit through the plug-in: what reaches it through the routing
// callback, the event list's record, and calls on an empty instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "NameLookup.h"
#include "PluginInstance.h"
#include "VstXSynth.h"

namespace {

AEffect* entry(audioMasterCallback master) { return shellEntry(master); }

class CountingHost : public hostkit::HostCallback {
public:
    VstIntPtr answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                     float opt) override {
        ++calls;
        if (opcode == audioMasterVersion) ++versionQuestions;
        if (opcode == audioMasterGetSampleRate) throw std::runtime_error("no rate");
        return HostCallback::answer(effect, opcode, index, value, ptr, opt);
    }
    int calls = 0, versionQuestions = 0;
};

TEST(HostKit, CreationAsksTheInstancesHostAndLaterCallsFindItThroughTheRecord) {
    CountingHost host;
    hostkit::PluginInstance instance;
    ASSERT_EQ(instance.create(&entry, &host), hostkit::PluginInstance::Created::ok);
    EXPECT_GE(host.versionQuestions, 1);  // asked while the entry point ran
    EXPECT_EQ(instance.aeffect()->user, &host);
    const int before = host.calls;
    EXPECT_EQ(hostkit::routingCallback(instance.aeffect(), audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
    EXPECT_EQ(host.calls, before + 1);
    // An exception of the host's stays on the host's side.
    EXPECT_EQ(hostkit::routingCallback(instance.aeffect(), audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 0);
}

TEST(HostKit, AHostAnsweringVersionZeroGetsNoPlugin) {
    EXPECT_EQ(shellEntry(&hostkit::silentCallback), nullptr);
    hostkit::PluginInstance instance;
    EXPECT_EQ(instance.create(nullptr), hostkit::PluginInstance::Created::refused);
    EXPECT_FALSE(instance.ok());
}

TEST(HostKit, AnEmptyInstanceAnswersZeroAndCallsNothing) {
    hostkit::PluginInstance instance;
    hostkit::EventList events(4);
    float buffer[4] = {1, 1, 1, 1};
    float* outputs[2] = {buffer, buffer};
    instance.prepare(44100.0f, 64);
    instance.resume();
    EXPECT_FALSE(instance.resumed());
    EXPECT_EQ(instance.dispatch(effGetVendorVersion), 0);
    EXPECT_EQ(instance.send(events), 0);
    instance.processReplacing(nullptr, outputs, 4);
    EXPECT_EQ(buffer[0], 1.0f);
    EXPECT_TRUE(instance.chunk().empty());
    EXPECT_EQ(instance.editorRect(), nullptr);
    EXPECT_FALSE(instance.openEditor(nullptr));
}

TEST(HostKit, TheEventListHoldsItsCapacityAndPointsAtItsOwnEvents) {
    hostkit::EventList events(3);
    EXPECT_EQ(events.list()->numEvents, 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(events.add(0x90, static_cast<uint8_t>(60 + i), 100, i * 10));
    EXPECT_FALSE(events.add(0x80, 60, 0, 0));
    EXPECT_TRUE(events.full());
    VstEvents* list = events.list();
    ASSERT_EQ(list->numEvents, 3);
    for (size_t i = 0; i < 3; ++i) {
        VstEvent* pointer = nullptr;
        std::memcpy(&pointer,
                    reinterpret_cast<unsigned char*>(list) + offsetof(VstEvents, events) + i * sizeof pointer,
                    sizeof pointer);
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(pointer);
        EXPECT_EQ(midi, &events[i]);
        EXPECT_EQ(midi->type, kVstMidiType);
        EXPECT_EQ(midi->byteSize, static_cast<VstInt32>(sizeof(VstMidiEvent)));
        EXPECT_EQ(midi->deltaFrames, static_cast<VstInt32>(i * 10));
        EXPECT_EQ(static_cast<unsigned char>(midi->midiData[1]), 60 + i);
    }
    events.clear();
    EXPECT_EQ(events.list()->numEvents, 0);
}

TEST(HostKit, AnInstanceTakesTheHostSequenceAndRendersANote) {
    hostkit::PluginInstance instance;
    ASSERT_EQ(instance.create(&entry), hostkit::PluginInstance::Created::ok);
    instance.prepare(44100.0f, 256);
    instance.resume();
    instance.startProcess();
    EXPECT_TRUE(instance.resumed() && instance.processing());
    hostkit::EventList events(2);
    events.add(0x90, 60, 100, 100);
    instance.send(events);
    float left[256] = {}, right[256] = {};
    float* outputs[2] = {left, right};
    instance.processReplacing(nullptr, outputs, 256);
    EXPECT_EQ(left[99], 0.0f);
    float peak = 0.0f;
    for (float s : left) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.0f);
    std::vector<unsigned char> bank = instance.chunk();
    EXPECT_FALSE(bank.empty());
    EXPECT_EQ(instance.setChunk(bank.data(), bank.size()), static_cast<VstIntPtr>(bank.size()));
}

}  // namespace

// The one rule every tool here names programs and parameters by.
TEST(HostKit, ProgramsAndParametersAreFoundByNumberOrNameInAnyCase) {
    const std::vector<std::string> names{"Softpad", "Rez Pad", "rez pad", "Rez Pad II", "12", "Pad"};
    const struct {
        const char* given;
        int index;
    } cases[] = {
        {"Softpad", 0},    {"SOFTPAD", 0},      {"rez pad", 2}, {"REZ PAD", 1},  // exact first, then any case
        {"rez pad ii", 3}, {"12", 4},           {"5", 5},       {"05", 5},       // a name before a number
        {"6", -1},         {"-1", -1},          {"0x1", -1},    {"", -1},       {"Rez", -1},
        {" Softpad", -1},  {"99999999999", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(hostkit::findByNameOrNumber(names, c.given), c.index) << c.given;

    hostkit::PluginInstance instance;
    ASSERT_EQ(instance.create(&entry), hostkit::PluginInstance::Created::ok);
    EXPECT_EQ(hostkit::findProgram(instance, "lucid DREAMS"), 2);
    EXPECT_EQ(hostkit::findProgram(instance, "95"), 95);
    EXPECT_EQ(hostkit::findProgram(instance, "96"), -1);
    EXPECT_EQ(hostkit::findParameter(instance, "volume"), 47);
}
