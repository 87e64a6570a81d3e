// MIDI intake and block scheduling: what reaches the engine, in which order,
// and how a block is cut into render slices.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "TestHost.h"

namespace {

using Log = std::vector<std::string>;

struct Recording {
    RecordingSynth* synth = new RecordingSynth;
    TestHost host{synth->getAeffect(), 44100.0f};
    Recording() { synth->log.clear(); }
    Log block(const std::vector<TestHost::Midi>& midi, VstInt32 frames) {
        synth->log.clear();
        host.sendMidi(midi);
        host.render(frames);
        return synth->log;
    }
};

TEST(BlockScheduling, NotesCutTheBlockIntoSlices) {
    const struct {
        const char* what;
        std::vector<TestHost::Midi> midi;
        Log expected;
    } cases[] = {
        {"no notes", {}, {"render 256"}},
        {"note at 100", {{0x90, 60, 100, 100}}, {"render 100", "on 60 100", "render 156"}},
        {"note at 0", {{0x90, 60, 100, 0}}, {"on 60 100", "render 256"}},
        {"same offset, arrival order",
         {{0x90, 60, 1, 50}, {0x80, 60, 1, 50}},
         {"render 50", "on 60 1", "off 60", "render 206"}},
        {"earlier offset after a later one",
         {{0x90, 60, 9, 200}, {0x90, 62, 9, 100}},
         {"render 200", "on 60 9", "on 62 9", "render 56"}},
        {"velocity 0 and release velocity",
         {{0x90, 64, 0, 10}, {0x80, 65, 90, 20}},
         {"render 10", "off 64", "render 10", "off 65", "render 236"}},
        {"channel 10 like channel 1",
         {{0x99, 60, 100, 0}, {0x89, 60, 0, 1}},
         {"on 60 100", "render 1", "off 60", "render 255"}},
        {"offsets outside the block",
         {{0x90, 60, 1, -5}, {0x90, 61, 1, 256}, {0x90, 62, 1, 100000}},
         {"on 60 1", "render 255", "on 61 1", "on 62 1", "render 1"}},
        {"data bytes above 127", {{0x90, 0xBC, 0xE4, 0}, {0x80, 0xBC, 0, 1}}, {"render 256"}},
    };
    for (const auto& c : cases) {
        Recording r;
        EXPECT_EQ(r.block(c.midi, 256), c.expected) << c.what;
    }
}

TEST(BlockScheduling, TheQueueEmptiesEveryBlock) {
    Recording r;
    r.block({{0x90, 60, 100, 100}}, 256);
    EXPECT_EQ(r.synth->numQueuedEvents, 0);
    EXPECT_EQ(r.block({}, 256), Log({"render 256"}));
}

TEST(BlockScheduling, NonMidiEventsAreSkipped) {
    Recording r;
    VstEvent sysex{};
    sysex.type = kVstSysExType;
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = &sysex;
    EXPECT_EQ(r.host.dispatch(effProcessEvents, 0, 0, &list), 1);
    EXPECT_EQ(r.synth->numQueuedEvents, 0);
}

TEST(BlockScheduling, BlocksAboveTheSliceLimitRenderInPieces) {
    Recording r;
    EXPECT_EQ(r.block({}, 40000), Log({"render 32768", "render 7232"}));
    EXPECT_EQ(r.block({{0x90, 60, 1, 35000}}, 70000),
              Log({"render 32768", "render 2232", "on 60 1", "render 32768", "render 2232"}));
}

TEST(BlockScheduling, ManyNotesBeforeOneBlockAreAllPlayed) {
    // Far beyond the 100 a fixed queue of old held: none may be lost.
    for (int count : {300, 5000}) {
        Recording r;
        std::vector<TestHost::Midi> midi;
        for (int i = 0; i < count; ++i) midi.push_back({0x90, static_cast<unsigned char>(i % 128), 100, 3});
        for (int i = 0; i < count; ++i) midi.push_back({0x80, static_cast<unsigned char>(i % 128), 0, 7});
        const Log log = r.block(midi, 64);
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& s) { return s.rfind("on ", 0) == 0; }),
                  count);
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& s) { return s.rfind("off", 0) == 0; }),
                  count);
    }
}

TEST(BlockScheduling, ProgramChangeActsBeforeTheBlock) {
    Recording r;
    Instrument& synth = *r.synth;
    AEffect* e = r.host.effect;
    for (int8_t key : {60, 62, 64}) synth.engine.noteOn(key, 100, 0);  // voices 0 to 2 at least
    ASSERT_EQ(synth.engine.voice(2).active, 1);
    r.block({{0xC0, 100, 0, 0}}, 64);
    EXPECT_EQ(r.host.dispatch(effGetProgram), 0);
    EXPECT_EQ(synth.engine.voice(2).active, 1) << "program change 100 changes nothing";
    r.host.sendMidi({{0xC3, 5, 0, 100}});
    EXPECT_EQ(r.host.dispatch(effGetProgram), 5);
    EXPECT_EQ(synth.engine.currentProgram(), 5);
    EXPECT_EQ(synth.engine.voice(2).active, 0);
    EXPECT_EQ(e->getParameter(e, param::kEg1Sus), 0.995f);  // "Pushy Bass" EG1-Sus
}

TEST(BlockScheduling, MidiBendAtRanges2And12) {
    const struct {
        int range;
        unsigned char lsb, msb;
        float units;
    } cases[] = {{2, 0, 64, 0.0f},        {2, 127, 127, 255.0f}, {2, 0, 0, -256.0f}, {12, 0, 0, -1536.0f},
                 {12, 127, 127, 1535.0f}, {12, 0, 64, 0.0f},     {2, 1, 64, 0.0f}};
    for (const auto& c : cases) {
        TestHost host;
        host.synth().engine.setBendRange(c.range);
        host.sendMidi({{0xE0, c.lsb, c.msb}});
        EXPECT_EQ(host.synth().engine.pitchBend(), c.units)
            << c.range << " " << int(c.msb) << " " << int(c.lsb);
        // A bend from the host's MIDI moves the editor's wheel.
        EXPECT_EQ(host.effect->getParameter(host.effect, param::kPitchWheel),
                  c.msb / 127.0f + c.lsb / 16129.0f);
    }
}

TEST(BlockScheduling, HugeBendRangesDoNotOverflow) {
    TestHost host;
    host.synth().engine.setBendRange(std::numeric_limits<int32_t>::max());
    host.sendMidi({{0xE0, 0, 0}});
    EXPECT_EQ(host.synth().engine.pitchBend(), static_cast<float>(std::numeric_limits<int32_t>::min()));
}

TEST(BlockScheduling, EditorWheelCentreIsNoBend) {
    const struct {
        float position;
        int range;
        float units;
    } cases[] = {{0.5f, 2, 0.0f},     {0.0f, 2, -256.0f},  {1.0f, 2, 255.0f},
                 {0.25f, 2, -128.0f}, {0.5f, 12, 0.0f},    {0.0f, 12, -1536.0f},
                 {1.0f, 12, 1535.0f}, {-3.0f, 2, -256.0f}, {7.0f, 2, 255.0f}};
    for (const auto& c : cases) {
        TestHost host;
        Instrument& synth = host.synth();
        synth.engine.setBendRange(c.range);
        synth.setWheel(c.position);
        EXPECT_EQ(synth.engine.pitchBend(), c.units) << c.position << " at " << c.range;
        // The wheel keeps its own value, held to 0..1: the bend is not sent back to it.
        EXPECT_EQ(synth.parameter(param::kPitchWheel), std::clamp(c.position, 0.0f, 1.0f));
    }
}

TEST(BlockScheduling, AutomatedParametersAreNotReportedToTheHost) {
    static int automateCalls = 0;
    struct Counting {
        static VstIntPtr VSTCALLBACK callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
            if (opcode == audioMasterAutomate) ++automateCalls;
            return opcode == audioMasterVersion ? 2400 : 0;
        }
    };
    auto synth = std::make_unique<VstXSynth>(&Counting::callback);
    synth->setParameterAutomated(param::kOsc1Lvl, 0.3f);
    synth->setParameterAutomated(param::kPitchWheel, 0.7f);
    EXPECT_EQ(automateCalls, 0);
    EXPECT_EQ(synth->getParameter(param::kOsc1Lvl), 0.3f);
}

TEST(BlockScheduling, AccumulatingCallAddsToTheHostBuffers) {
    TestHost host;
    std::vector<float> replacedL(300, 9.0f), replacedR(300, 9.0f);
    host.render(replacedL, replacedR);
    // The same engine state again, now added onto what the host's buffers held.
    TestHost twin;
    std::vector<float> addedL(300, 0.25f), addedR(300, -0.5f);
    twin.render(addedL, addedR, true);
    for (size_t i = 0; i < 300; ++i) {
        EXPECT_EQ(addedL[i], 0.25f + replacedL[i]) << i;
        EXPECT_EQ(addedR[i], -0.5f + replacedR[i]) << i;
    }
}

TEST(BlockScheduling, AccumulatingCallSlicesLikeTheReplacingOne) {
    Recording r;
    r.host.sendMidi({{0x90, 60, 100, 100}});
    std::vector<float> left(256, 1.0f), right(256, 1.0f);
    r.synth->log.clear();
    r.host.render(left, right, true);
    EXPECT_EQ(r.synth->log, Log({"render 100", "on 60 100", "render 156"}));
}

TEST(BlockScheduling, RenderedNotesStartAtTheirOffset) {
    for (VstInt32 offset : {0, 1, 100, 255}) {
        TestHost host;
        host.sendMidi({{0x90, 60, 100, offset}});
        std::vector<float> left(256), right(256);
        host.render(left, right);
        int first = -1;
        for (int i = 0; i < 256 && first < 0; ++i)
            if (left[i] != 0.0f || right[i] != 0.0f) first = i;
        EXPECT_EQ(first, offset);
    }
}

TEST(BlockScheduling, VelocityZeroReleasesTheNote) {
    TestHost host;
    const SynthEngine& engine = host.synth().engine;
    host.sendMidi({{0x90, 60, 100, 0}});
    host.render(64);
    auto sounding = [&] {
        int held = 0;
        for (const Voice& v : engine.voicePool().voices) held += v.active && !v.released && v.key == 60;
        return held;
    };
    ASSERT_GT(sounding(), 0);
    host.sendMidi({{0x90, 60, 0, 0}});
    host.render(64);
    EXPECT_EQ(sounding(), 0);
    // The editor's keyboard takes the same road.
    host.synth().playNote(60, 90);
    host.render(64);
    EXPECT_GT(sounding(), 0);
    host.synth().playNote(60, 0);
    host.render(64);
    EXPECT_EQ(sounding(), 0);
}

// Notes only (controllers and parameters act at block starts, which move
// with the block size): a chord from frame 0 released at 1 s, a note from
// 1.3 s to 1.6 s, 2 s of program 5 in blocks of `block` frames.
std::vector<float> notesInBlocks(VstInt32 block, bool accumulate) {
    TestHost host;
    host.dispatch(effSetProgram, 0, 5);
    host.dispatch(effMainsChanged, 0, 1);
    struct Note {
        long frame;
        unsigned char status, key;
    };
    const Note notes[] = {{0, 0x90, 48},     {0, 0x90, 55},     {0, 0x90, 60},     {44100, 0x80, 48},
                          {44100, 0x80, 55}, {44100, 0x80, 60}, {57330, 0x90, 67}, {70560, 0x80, 67}};
    const long total = 2 * 44100;
    std::vector<float> out(static_cast<size_t>(2 * total));  // left, then right
    size_t next = 0;
    for (long start = 0; start < total; start += block) {
        const auto frames = static_cast<VstInt32>(std::min<long>(block, total - start));
        std::vector<TestHost::Midi> midi;
        for (; next < std::size(notes) && notes[next].frame < start + frames; ++next)
            midi.push_back(
                {notes[next].status, notes[next].key, 100, static_cast<VstInt32>(notes[next].frame - start)});
        if (!midi.empty()) host.sendMidi(midi);
        std::vector<float> left(static_cast<size_t>(frames), 0.0f), right(left);
        host.render(left, right, accumulate);
        std::copy(left.begin(), left.end(), out.begin() + start);
        std::copy(right.begin(), right.end(), out.begin() + total + start);
    }
    return out;
}

// Decisions the engine takes once a slice (the filter envelope's release,
// a voice's end) fall on the same frames whatever block the host sends.
TEST(BlockScheduling, BlocksOfAnyMultipleOf256SoundAsBlocksOf256) {
    for (const bool accumulate : {false, true}) {
        const std::vector<float> reference = notesInBlocks(256, accumulate);
        for (const VstInt32 block : {512, 4096, 65536})
            EXPECT_TRUE(reference == notesInBlocks(block, accumulate))
                << block << "-frame blocks" << (accumulate ? ", accumulating" : "");
    }
}

}  // namespace
