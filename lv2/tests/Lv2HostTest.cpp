// The installed bundle in a lilv host against the VST build in a VST host:
// the same script at the same block size gives the same samples.
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "FactoryBank.h"
#include "Hosts.h"
#include "Lv2Layout.h"
#include "Messages.h"
#include "PlayingState.h"

namespace {

Lv2World& world() {
    static Lv2World w(TARVIK_LV2_INSTALLED_BUNDLE);
    return w;
}

using Bytes = std::vector<uint8_t>;

// Events at absolute frames, placed into blocks of `block` frames.
struct ScriptBuilder {
    uint32_t block;
    std::vector<ScriptBlock> blocks;
    ScriptBuilder(uint32_t block, uint32_t totalFrames)
        : block(block), blocks((totalFrames + block - 1) / block) {}
    ScriptBlock& at(uint32_t frame) { return blocks.at(frame / block); }
    void midi(uint32_t frame, Bytes bytes) {
        at(frame).midi.push_back({static_cast<int32_t>(frame % block), std::move(bytes)});
    }
    void parameter(uint32_t frame, int index, float value) { at(frame).parameters.push_back({index, value}); }
};

// Notes, controllers, bend, program changes, CC 120/123 and port changes,
// with events out of order, before and beyond their block.
std::vector<ScriptBlock> performance(uint32_t block) {
    ScriptBuilder s(block, 60000);
    s.midi(0, {0x90, 60, 100});
    s.midi(300, {0x90, 64, 90});
    s.parameter(2000, 20, 0.8f);   // Flt-Frq
    s.midi(5000, {0xB0, 1, 100});  // mod wheel
    s.midi(8000, {0xE0, 0, 80});
    s.midi(11000, {0x80, 60, 0});
    s.midi(11000, {0x91, 67, 70});
    s.midi(14000, {0xC0, 5});
    s.midi(15000, {0x90, 72, 110});
    s.midi(20000, {0xB0, 7, 90});
    s.parameter(21000, 47, 0.6f);  // Volume
    s.parameter(21000, 45, 0.9f);  // Chorus
    s.midi(24000, {0xB0, 120, 0});
    s.midi(26000, {0x90, 48, 100});
    s.midi(26000, {0x90, 52, 100});
    s.midi(30000, {0xB0, 123, 0});
    s.midi(32000, {0x90, 55, 127});
    ScriptBlock& odd = s.at(34000);
    odd.midi.push_back({50, {0x90, 59, 80}});
    odd.midi.push_back({10, {0x90, 62, 80}});
    odd.midi.push_back({static_cast<int32_t>(block) + 500, {0x80, 55, 0}});
    odd.midi.push_back({-5, {0x90, 65, 80}});
    s.midi(40000, {0x80, 59, 0});
    s.midi(40000, {0x90, 62, 0});
    s.midi(40100, {0x80, 65, 64});
    s.midi(45000, {0xE0, 0, 64});
    s.parameter(46000, 0, 0.3f);  // Osc1-Semi, heard from the next note
    s.midi(47000, {0x90, 57, 100});
    s.midi(52000, {0x80, 57, 0});
    return s.blocks;
}

void expectSame(const Stereo& lv2, const Stereo& vst) {
    ASSERT_EQ(lv2.left.size(), vst.left.size());
    const long at = firstDifference(lv2, vst);
    EXPECT_EQ(at, -1) << "LV2 " << lv2.left[static_cast<size_t>(at)] << " / VST "
                      << vst.left[static_cast<size_t>(at)];
    EXPECT_GT(peakOf(vst), 0.01);
}

struct RateCase {
    double rate;
    uint32_t block;
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.rate << " Hz, blocks of " << c.block; }

class SameSound : public testing::TestWithParam<RateCase> {};

TEST_P(SameSound, AsTheVstBuildSampleForSample) {
    const RateCase c = GetParam();
    Lv2Host lv2(world(), c.rate, c.block);
    ASSERT_NE(lv2.instance(), nullptr);
    VstHost vst(TARVIK_VST_PLUGIN, static_cast<float>(c.rate), static_cast<int32_t>(c.block));
    const auto script = performance(c.block);
    expectSame(lv2.play(script, c.block), vst.play(script, c.block));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, SameSound, testing::Values(RateCase{44100.0, 64}, RateCase{48000.0, 256}, RateCase{96000.0, 997}),
    [](const testing::TestParamInfo<RateCase>& i) {
        return std::to_string(static_cast<int>(i.param.rate)) + "Hz_block" + std::to_string(i.param.block);
    });

// A few held notes and their release, the same in every use.
std::vector<ScriptBlock> notes(uint32_t block, uint32_t frames) {
    ScriptBuilder s(block, frames);
    s.midi(0, {0x90, 60, 100});
    s.midi(100, {0x90, 67, 90});
    s.midi(frames / 2, {0x80, 60, 0});
    s.midi(frames / 2, {0x80, 67, 0});
    return s.blocks;
}

// An atom event of any type and body, appended to a sequence.
void appendEvent(Bytes& seq, int64_t frame, uint32_t type, const Bytes& body, uint32_t claimedSize = 0) {
    LV2_Atom_Event ev{};
    ev.time.frames = frame;
    ev.body.size = claimedSize != 0 ? claimedSize : static_cast<uint32_t>(body.size());
    ev.body.type = type;
    const auto* p = reinterpret_cast<const uint8_t*>(&ev);
    seq.insert(seq.end(), p, p + sizeof ev);
    seq.insert(seq.end(), body.begin(), body.end());
    seq.resize((seq.size() + 7) / 8 * 8, 0);
    auto* head = reinterpret_cast<LV2_Atom*>(seq.data());
    head->size = static_cast<uint32_t>(seq.size() - sizeof(LV2_Atom));
}

TEST(Lv2Events, OtherTypesMalformedMessagesAndOverlongEventsAreSkippedAlsoFromAMisalignedPort) {
    constexpr uint32_t kBlock = 256;
    Lv2Host lv2(world(), 48000.0, kBlock);
    VstHost vst(TARVIK_VST_PLUGIN, 48000.0f, kBlock);
    UridTable& u = world().urids;
    const uint32_t midi = u.map(LV2_MIDI__MidiEvent), atomInt = u.map(LV2_ATOM__Int);
    Bytes seq = sequenceOf(u, {});
    appendEvent(seq, 10, midi, {0x90, 60, 100});
    appendEvent(seq, 20, atomInt, {1, 0, 0, 0});
    appendEvent(seq, 30, midi, {0xF0, 0x7E, 0x7F, 0xF7});
    appendEvent(seq, 40, midi, {0x40, 0x40});  // data bytes without a status
    appendEvent(seq, 45, midi, {0x90});        // a note-on without its data
    appendEvent(seq, 50, midi, {0x90, 64, 90});
    appendEvent(seq, 60, midi, {0x90, 67, 90}, 100000);  // runs past the sequence
    Stereo fromLv2, fromVst;
    lv2.runRaw(seq, kBlock, fromLv2, true);
    vst.runBlock(ScriptBlock{{}, {{10, {0x90, 60, 100}}, {50, {0x90, 64, 90}}}}, kBlock, fromVst);
    ScriptBlock release{{}, {{0, {0x80, 60, 0}}, {0, {0x80, 64, 0}}}};
    lv2.runBlock(release, kBlock, fromLv2);
    vst.runBlock(release, kBlock, fromVst);
    for (int i = 0; i < 200; ++i) {
        lv2.runBlock({}, kBlock, fromLv2);
        vst.runBlock({}, kBlock, fromVst);
    }
    expectSame(fromLv2, fromVst);
    // Nothing the bad events started still sounds once the two notes have been released.
    const Stereo tail{std::vector<float>(fromLv2.left.end() - kBlock, fromLv2.left.end()),
                      std::vector<float>(fromLv2.right.end() - kBlock, fromLv2.right.end())};
    EXPECT_LT(peakOf(tail), 1e-4);
}

TEST(Lv2Presets, EveryPresetIsItsProgramAndSounds) {
    constexpr uint32_t kBlock = 512, kFrames = 24576;
    Lv2World& w = world();
    Lv2Host lv2(w, 48000.0, kBlock);
    VstHost vst(TARVIK_VST_PLUGIN, 48000.0f, kBlock);
    const auto script = notes(kBlock, kFrames);
    for (int p = 0; p < kNumPrograms; ++p) {
        SCOPED_TRACE("program " + std::to_string(p));
        const std::string uri = lv2layout::kPresetUriPrefix + std::to_string(p);
        LilvNode* node = lilv_new_uri(w.world, uri.c_str());
        lilv_world_load_resource(w.world, node);
        LilvState* state = lilv_state_new_from_world(w.world, w.urids.mapFeature(), node);
        lilv_node_free(node);
        ASSERT_NE(state, nullptr);
        EXPECT_STREQ(lilv_state_get_label(state), factoryBank()[p].name);
        lv2.restoreState(state);
        lilv_state_free(state);
        for (int i = 0; i < kHostParamCount; ++i)
            ASSERT_EQ(lv2.control(i), factoryBank()[p].values[i]) << "port " << i;
        vst.dispatch(effSetProgram, 0, p);
        expectSame(lv2.play(script, kBlock), vst.play(script, kBlock));
    }
}

// The host's saved state, through the Turtle a host writes into its session; null if none.
LilvState* throughSession(Lv2Host& host) {
    LilvState* state = host.saveState();
    if (state == nullptr) return nullptr;
    Lv2World& w = world();
    char* text = lilv_state_to_string(w.world, w.urids.mapFeature(), w.urids.unmapFeature(), state,
                                      "urn:tarvik-test:session", nullptr);
    lilv_state_free(state);
    LilvState* saved = lilv_state_new_from_string(w.world, w.urids.mapFeature(), text);
    lilv_free(text);
    return saved;
}

TEST(Lv2State, ARestoredSessionBringsBackEditedProgramsAndSettings) {
    constexpr uint32_t kBlock = 256, kFrames = 24576;
    const auto script = notes(kBlock, kFrames);
    // The script after a MIDI program change at its first frame: the engine
    // is reset to the program's record, as a restore resets it.
    auto afterProgram = [&script](uint8_t program) {
        auto s = script;
        s.front().midi.insert(s.front().midi.begin(), MidiAt{0, {0xC0, program}});
        return s;
    };
    Stereo ignored;
    Lv2Host a(world(), 48000.0, kBlock);
    a.runBlock(ScriptBlock{{}, {{0, {0xC0, 7}}}}, kBlock, ignored);
    a.runBlock(ScriptBlock{{{0, 0.3f}, {20, 0.15f}, {45, 0.9f}}, {}}, kBlock, ignored);
    LilvState* saved = throughSession(a);
    ASSERT_NE(saved, nullptr);
    const Stereo edited = a.play(afterProgram(7), kBlock);

    Lv2Host b(world(), 48000.0, kBlock);
    b.runBlock(ScriptBlock{{{21, 0.9f}}, {{0, {0xC0, 3}}}}, kBlock, ignored);
    b.restoreState(saved);
    EXPECT_EQ(b.control(0), 0.3f);
    EXPECT_EQ(b.control(21), factoryBank()[0].values[21]);
    EXPECT_EQ(firstDifference(b.play(script, kBlock), edited), -1);

    Lv2Host factory(world(), 48000.0, kBlock);
    EXPECT_NE(firstDifference(factory.play(afterProgram(7), kBlock), edited), -1)
        << "the edits did not come back";
    lilv_state_free(saved);
}

// The plug-in's state interface called with properties a test makes up.
struct Property {
    uint32_t key, type;
    Bytes value;
};

LV2_State_Status restoreWith(LilvInstance* instance, std::vector<Property>& properties) {
    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    auto retrieve = [](LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
                       uint32_t* flags) -> const void* {
        for (const Property& p : *static_cast<std::vector<Property>*>(h))
            if (p.key == key) {
                *size = p.value.size();
                *type = p.type;
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                // An empty value is there all the same, as a host hands it over.
                return p.value.empty() ? static_cast<const void*>(&p) : p.value.data();
            }
        return nullptr;
    };
    return iface->restore(lilv_instance_get_handle(instance), retrieve, &properties, 0, nullptr);
}

Bytes savedChunk(LilvInstance* instance) {
    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    Bytes chunk;
    auto store = [](LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t,
                    uint32_t) -> LV2_State_Status {
        const auto* p = static_cast<const uint8_t*>(value);
        static_cast<Bytes*>(h)->assign(p, p + size);
        return LV2_STATE_SUCCESS;
    };
    EXPECT_EQ(iface->save(lilv_instance_get_handle(instance), store, &chunk, 0, nullptr), LV2_STATE_SUCCESS);
    return chunk;
}

// Each refused state says why in one line of the host's log and keeps what the instance had.
TEST(Lv2State, PropertiesOfTheWrongTypeOrSizeAreRefusedAndChangeNothing) {
    constexpr uint32_t kBlock = 256, kFrames = 12288;
    UridTable& u = world().urids;
    const uint32_t chunkKey = u.map(lv2layout::kChunkUri), programKey = u.map(lv2layout::kProgramUri);
    Lv2Host plain(world(), 48000.0, kBlock);
    const Stereo expected = plain.play(notes(kBlock, kFrames), kBlock);
    const Bytes original = savedChunk(plain.instance());
    ASSERT_GT(original.size(), 48u);

    Bytes garbage(original.size(), 0xA5);
    // A saved chunk of another program cut short: its header names program 7.
    auto cut = [&](size_t size) {
        Lv2Host other(world(), 48000.0, kBlock);
        std::vector<Property> seven{{programKey, u.map(LV2_ATOM__Int), Bytes{7, 0, 0, 0}}};
        EXPECT_EQ(restoreWith(other.instance(), seven), LV2_STATE_SUCCESS);
        Bytes chunk = savedChunk(other.instance());
        chunk.resize(size);
        return Property{chunkKey, u.map(LV2_ATOM__Chunk), chunk};
    };
    const Property goodProgram{programKey, u.map(LV2_ATOM__Int), Bytes{7, 0, 0, 0}};
    struct Case {
        const char* what;
        std::vector<Property> properties;
        LV2_State_Status status;
    } cases[] = {
        {"a chunk of another type", {{chunkKey, u.map(LV2_ATOM__String), garbage}}, LV2_STATE_ERR_BAD_TYPE},
        {"a chunk of 0 bytes", {cut(0)}, LV2_STATE_ERR_UNKNOWN},
        {"a chunk of 1 byte", {cut(1)}, LV2_STATE_ERR_UNKNOWN},
        {"a chunk of 4 bytes", {cut(4)}, LV2_STATE_ERR_UNKNOWN},
        {"a chunk of 47 bytes", {cut(47)}, LV2_STATE_ERR_UNKNOWN},
        {"a chunk of 47 bytes beside a good program", {cut(47), goodProgram}, LV2_STATE_ERR_UNKNOWN},
        {"neither a chunk nor a program",
         {{u.map("urn:example:other"), u.map(LV2_ATOM__Int), Bytes(4, 0)}},
         LV2_STATE_ERR_NO_PROPERTY},
        {"a program as a float", {{programKey, u.map(LV2_ATOM__Float), Bytes(4, 0)}}, LV2_STATE_ERR_BAD_TYPE},
        {"a program outside the bank",
         {{programKey, u.map(LV2_ATOM__Int), Bytes{96, 0, 0, 0}}},
         LV2_STATE_ERR_BAD_TYPE},
        {"a good chunk beside a program outside the bank",
         {cut(original.size()), {programKey, u.map(LV2_ATOM__Int), Bytes{96, 0, 0, 0}}},
         LV2_STATE_ERR_BAD_TYPE},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lv2Host h(world(), 48000.0, kBlock);
        EXPECT_EQ(restoreWith(h.instance(), c.properties), c.status);
        ASSERT_EQ(h.logged.size(), 1u);
        EXPECT_NE(h.logged[0].find("not restored"), std::string::npos) << h.logged[0];
        EXPECT_EQ(std::count(h.logged[0].begin(), h.logged[0].end(), '\n'), 1) << h.logged[0];
        EXPECT_EQ(firstDifference(h.play(notes(kBlock, kFrames), kBlock), expected), -1);
        EXPECT_EQ(savedChunk(h.instance()), original);
    }
}

float chunkFloat(const Bytes& chunk, size_t at) {
    float v;
    std::memcpy(&v, chunk.data() + at, sizeof v);
    return v;
}

// Ports and restored chunks with values out of range reach the instrument held to their range.
TEST(Lv2State, OutOfRangeValuesAreHeldWhereTheyEnter) {
    UridTable& u = world().urids;
    const uint32_t chunkKey = u.map(lv2layout::kChunkUri);
    constexpr size_t kVolumeAt = 48 + 32 + 4 * 47;  // program 0's Volume
    for (float bad : {4.0f, 7.5f, -2.0f, 1e30f}) {
        SCOPED_TRACE(bad);
        const float held = bad > 0.0f ? 1.0f : 0.0f;
        Lv2Host byPort(world(), 48000.0, 256);
        byPort.play({ScriptBlock{{{47, bad}}, {}}}, 256);
        EXPECT_EQ(chunkFloat(savedChunk(byPort.instance()), kVolumeAt), held);

        Lv2Host byState(world(), 48000.0, 256);
        Bytes chunk = savedChunk(byState.instance());
        std::memcpy(chunk.data() + kVolumeAt, &bad, sizeof bad);
        std::vector<Property> properties{{chunkKey, u.map(LV2_ATOM__Chunk), chunk}};
        ASSERT_EQ(restoreWith(byState.instance(), properties), LV2_STATE_SUCCESS);
        EXPECT_EQ(chunkFloat(savedChunk(byState.instance()), kVolumeAt), held);
    }
}

// A host's value need not be aligned for its type (the undefined-behaviour
// checks of the asan suite see a load that assumes it).
TEST(Lv2State, AProgramPropertyAtAnOddAddressSelectsItsProgram) {
    UridTable& u = world().urids;
    const uint32_t programKey = u.map(lv2layout::kProgramUri);
    Lv2Host aligned(world(), 48000.0, 256);
    const Bytes before = savedChunk(aligned.instance());
    std::vector<Property> five{{programKey, u.map(LV2_ATOM__Int), Bytes{5, 0, 0, 0}}};
    ASSERT_EQ(restoreWith(aligned.instance(), five), LV2_STATE_SUCCESS);
    const Bytes expected = savedChunk(aligned.instance());
    ASSERT_NE(expected, before);

    struct Odd {
        uint32_t key, type;
        size_t size;
        alignas(8) uint8_t raw[16];
    };
    for (const auto& [type, size] :
         {std::pair{u.map(LV2_ATOM__Int), size_t{4}}, {u.map(LV2_ATOM__Long), 8}}) {
        SCOPED_TRACE(size);
        Odd odd{programKey, type, size, {0, 5}};  // the value 5 at raw + 1
        Lv2Host h(world(), 48000.0, 256);
        const auto* iface = static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(h.instance(), LV2_STATE__interface));
        auto retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                           uint32_t* flags) -> const void* {
            const auto* o = static_cast<const Odd*>(handle);
            if (key != o->key) return nullptr;
            *size = o->size;
            *type = o->type;
            *flags = LV2_STATE_IS_POD;
            return o->raw + 1;
        };
        EXPECT_EQ(iface->restore(lilv_instance_get_handle(h.instance()), retrieve, &odd, 0, nullptr),
                  LV2_STATE_SUCCESS);
        EXPECT_EQ(savedChunk(h.instance()), expected);
    }
}

// The panel's messages as a host puts them on the events input.
Bytes panelSequence(const std::vector<std::pair<int64_t, std::function<bool(LV2_Atom_Forge&)>>>& messagesAt) {
    UridTable& u = world().urids;
    Bytes seq = sequenceOf(u, {});
    for (const auto& [frame, writeMessage] : messagesAt) {
        const Bytes atom = messageAtom(u, writeMessage);
        EXPECT_FALSE(atom.empty());
        if (atom.empty()) continue;
        const auto* head = reinterpret_cast<const LV2_Atom*>(atom.data());
        appendEvent(seq, frame, head->type, Bytes(atom.begin() + sizeof(LV2_Atom), atom.end()));
    }
    return seq;
}

TEST(Lv2Panel, KeysAndProgramsFromThePanelPlayAsMidiAndProgramChangesDo) {
    constexpr uint32_t kBlock = 256;
    Lv2Host lv2(world(), 48000.0, kBlock);
    VstHost vst(TARVIK_VST_PLUGIN, 48000.0f, kBlock);
    messages::Urids u;
    u.map(world().urids.mapFeature());
    Stereo fromLv2, fromVst;
    lv2.runRaw(panelSequence({{0, [&](LV2_Atom_Forge& f) { return messages::writeProgram(f, u, 9); }},
                              {40, [&](LV2_Atom_Forge& f) { return messages::writeNote(f, u, 60, 100); }}}),
               kBlock, fromLv2);
    vst.dispatch(effSetProgram, 0, 9);
    vst.runBlock(ScriptBlock{{}, {{40, {0x90, 60, 100}}}}, kBlock, fromVst);
    for (int i = 0; i < 60; ++i) {
        lv2.runBlock({}, kBlock, fromLv2);
        vst.runBlock({}, kBlock, fromVst);
    }
    lv2.runRaw(panelSequence({{7, [&](LV2_Atom_Forge& f) { return messages::writeNote(f, u, 60, 0); }}}),
               kBlock, fromLv2);
    vst.runBlock(ScriptBlock{{}, {{7, {0x80, 60, 0}}}}, kBlock, fromVst);
    for (int i = 0; i < 60; ++i) {
        lv2.runBlock({}, kBlock, fromLv2);
        vst.runBlock({}, kBlock, fromVst);
    }
    expectSame(fromLv2, fromVst);
}

// The panel's revert runs on the host's worker: the program, then the bank, come back from the factory.
TEST(Lv2Panel, RevertFromThePanelBringsBackTheFactorysSound) {
    constexpr uint32_t kBlock = 256;
    UridTable& ids = world().urids;
    messages::Urids u;
    u.map(ids.mapFeature());
    Lv2Host lv2(world(), 48000.0, kBlock);
    const Bytes factory = savedChunk(lv2.instance());
    // An edited bank: every record's Volume at 0.125, current program 5.
    Bytes edited = factory;
    for (int p = 0; p < 96; ++p) {
        const float v = 0.125f;
        std::memcpy(edited.data() + 48 + 324 * p + 32 + 4 * 47, &v, sizeof v);
    }
    edited[8] = 5;
    std::vector<Property> properties{{ids.map(lv2layout::kChunkUri), ids.map(LV2_ATOM__Chunk), edited}};
    ASSERT_EQ(restoreWith(lv2.instance(), properties), LV2_STATE_SUCCESS);
    auto volume = [&](int program) {
        float v;
        std::memcpy(&v, savedChunk(lv2.instance()).data() + 48 + 324 * program + 32 + 4 * 47, sizeof v);
        return v;
    };
    const float factoryVolume5 = factoryBank()[5].values[47], factoryVolume6 = factoryBank()[6].values[47];
    ASSERT_EQ(volume(5), 0.125f);

    Stereo out;
    lv2.runRaw(panelSequence({{0, [&](LV2_Atom_Forge& f) { return messages::writeRevert(f, u, false); }}}),
               kBlock, out);
    EXPECT_EQ(volume(5), factoryVolume5);
    EXPECT_EQ(volume(6), 0.125f) << "other programs keep their edits";
    lv2.runRaw(panelSequence({{0, [&](LV2_Atom_Forge& f) { return messages::writeRevert(f, u, true); }}}),
               kBlock, out);
    EXPECT_EQ(volume(6), factoryVolume6);
    Bytes expected = factory;
    expected[8] = 5;
    EXPECT_EQ(savedChunk(lv2.instance()), expected) << "the factory bank, program 5 current";
}

// Controller 21 taught to Flt-Frq from the panel drives it, and the binding
// comes back with a session the host saved, as do the pedal option and a
// tuning the panel sent (taken on the host's worker).
TEST(Lv2Panel, ATaughtControllerThePedalOptionAndATuningComeBackWithTheSession) {
    constexpr uint32_t kBlock = 256;
    messages::Urids u;
    u.map(world().urids.mapFeature());
    Stereo ignored;
    KeyPitches narrow;
    for (int key = 0; key < 128; ++key) narrow.pitch[key] = key * 100;
    Lv2Host a(world(), 48000.0, kBlock);
    a.runRaw(panelSequence(
                 {{0, [&](LV2_Atom_Forge& f) { return messages::writeIndexed(f, u, u.learn, 20); }},
                  {1, [&](LV2_Atom_Forge& f) { return messages::writeIndexed(f, u, u.pedal, 0); }},
                  {2, [&](LV2_Atom_Forge& f) { return messages::writeTuning(f, u, &narrow, "Narrow"); }}}),
             kBlock, ignored);
    a.runBlock(ScriptBlock{{}, {{0, {0xB0, 21, 10}}}}, kBlock, ignored);
    bool told = false;
    for (const Received& r : a.takeNotifications())
        if (r.m.type == u.playing) told = r.m.number == 0 && r.name == "Narrow";
    EXPECT_TRUE(told) << "the panel was not told the pedal is ignored and the tuning's name";
    LilvState* saved = throughSession(a);
    ASSERT_NE(saved, nullptr);

    Lv2Host b(world(), 48000.0, kBlock);
    b.restoreState(saved);
    lilv_state_free(saved);
    b.runBlock(ScriptBlock{{}, {{0, {0xB0, 21, 100}}}}, kBlock, ignored);
    PlayingSettings playing;
    const Bytes chunk = savedChunk(b.instance());
    readStateExtension(chunk.data(), chunk.size(), playing);
    EXPECT_EQ(playing.learned[21], 20);
    EXPECT_TRUE(playing.pedalIgnored);
    EXPECT_TRUE(playing.tuned);
    EXPECT_STREQ(playing.tuningName, "Narrow");
    EXPECT_EQ(playing.pitches.pitch[127], 12700);
    float value = 0.0f;
    std::memcpy(&value, chunk.data() + 48 + 32 + 4 * 20, sizeof value);  // program 0's Flt-Frq
    EXPECT_EQ(value, 100 / 127.0f);
}

TEST(Lv2Panel, TheNotifyPortReportsNotesProgramsValuesSettingsAndNames) {
    constexpr uint32_t kBlock = 256;
    Lv2Host lv2(world(), 48000.0, kBlock);
    messages::Urids u;
    u.map(world().urids.mapFeature());
    Stereo ignored;
    lv2.runBlock({}, kBlock, ignored);
    lv2.takeNotifications();
    lv2.runRaw(panelSequence({{0, [&](LV2_Atom_Forge& f) { return messages::writeHello(f, u); }}}), kBlock,
               ignored);
    for (int i = 0; i < 8; ++i) lv2.runBlock({}, kBlock, ignored);
    std::vector<std::string> names(kNumPrograms);
    int values = 0, settings = 0;
    for (const Received& r : lv2.takeNotifications()) {
        if (r.m.type == u.programName && r.m.number >= 0 && r.m.number < kNumPrograms)
            names[r.m.number] = r.name;
        if (r.m.type == u.value) ++values;
        if (r.m.type == u.settings && r.m.polyphony == 16 && r.m.bendRange == 2) ++settings;
    }
    for (int p = 0; p < kNumPrograms; ++p) EXPECT_EQ(names[p], factoryBank()[p].name) << "program " << p;
    EXPECT_EQ(values, kHostParamCount + 3);
    EXPECT_EQ(settings, 1);

    lv2.runBlock(ScriptBlock{{}, {{0, {0xC0, 5}}, {30, {0x90, 64, 90}}, {31, {0xB0, 7, 127}}}}, kBlock,
                 ignored);
    bool program = false, note = false, volume = false;
    for (const Received& r : lv2.takeNotifications()) {
        program |= r.m.type == u.program && r.m.number == 5;
        note |= r.m.type == u.note && r.m.key == 64 && r.m.velocity > 0;
        volume |= r.m.type == u.value && r.m.index == 47 && r.m.value == 1.0f;
    }
    EXPECT_TRUE(program);
    EXPECT_TRUE(note);
    EXPECT_TRUE(volume);
    // The option menu's settings, as the panel sends them: n x 0.01.
    lv2.runRaw(panelSequence({{0, [&](LV2_Atom_Forge& f) { return messages::writeValue(f, u, 65, 0.08f); }},
                              {0, [&](LV2_Atom_Forge& f) { return messages::writeValue(f, u, 66, 0.12f); }}}),
               kBlock, ignored);
    bool settled = false;
    for (const Received& r : lv2.takeNotifications())
        settled |= r.m.type == u.settings && r.m.polyphony == 8 && r.m.bendRange == 12;
    EXPECT_TRUE(settled);

    lv2.runBlock(ScriptBlock{{}, {{0, {0x80, 64, 0}}}}, kBlock, ignored);
    bool released = false;
    for (const Received& r : lv2.takeNotifications())
        released |= r.m.type == u.note && r.m.key == 64 && r.m.velocity == 0;
    EXPECT_TRUE(released);
}

// The level of the last block of a held note, after a host's reactivation or without one.
double heldNoteTail(bool reactivate) {
    constexpr uint32_t kBlock = 512;
    Lv2Host lv2(world(), 48000.0, kBlock);
    Stereo out;
    lv2.runBlock(ScriptBlock{{}, {{0, {0x90, 60, 100}}}}, kBlock, out);
    for (int i = 0; i < 20; ++i) lv2.runBlock({}, kBlock, out);
    if (reactivate) {
        lilv_instance_deactivate(lv2.instance());
        lilv_instance_activate(lv2.instance());
    }
    for (int i = 0; i < 300; ++i) lv2.runBlock({}, kBlock, out);
    const Stereo tail{std::vector<float>(out.left.end() - kBlock, out.left.end()),
                      std::vector<float>(out.right.end() - kBlock, out.right.end())};
    return peakOf(tail);
}

TEST(Lv2Instantiate, AReactivatedInstanceKeepsNoNoteSounding) {
    EXPECT_GT(heldNoteTail(false), 1e-3);
    EXPECT_LT(heldNoteTail(true), 1e-5);
}

TEST(Lv2Instantiate, AHostWithoutUridMapGetsNoInstance) {
    Lv2Host h(world(), 48000.0, 256, false);
    EXPECT_EQ(h.instance(), nullptr);
}

}  // namespace
