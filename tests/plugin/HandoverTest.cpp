// Calls from other threads while the audio thread renders: nothing runs on
// the engine concurrently with render, nothing is lost, and what was set is
// what the state shows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "TestHost.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST(Handover, UiCallsWhileTheAudioThreadRenders) {
    TestHost host;
    Instrument& synth = host.synth();
    AEffect* e = host.effect;
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};

    std::thread audio([&] {
        std::vector<float> left(256), right(256);
        std::vector<TestHost::Midi> notes = {{0x90, 60, 100, 10}, {0x80, 60, 0, 200}, {0xB0, 64, 127, 0}};
        while (!stop.load()) {
            host.sendMidi(notes);
            host.render(left, right);
            if (++blocks % 64 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    Bytes loaded;
    for (int i = 0; i < 3000; ++i) {
        const VstInt32 index = static_cast<VstInt32>(random() % 59);
        const float v = value(random);
        e->setParameter(e, index, v);
        ASSERT_EQ(e->getParameter(e, index), v) << "visible at once";
        switch (i % 10) {
            case 0: host.dispatch(effSetProgram, 0, static_cast<VstIntPtr>(random() % 96)); break;
            case 1: {
                std::string name = "P" + std::to_string(i);
                host.dispatch(effSetProgramName, 0, 0, name.data());
                ASSERT_EQ(host.text(effGetProgramName), name);
                break;
            }
            case 2: loaded = host.chunk(); break;
            case 3:
                if (!loaded.empty()) host.setChunk(loaded);
                break;
            case 4: host.dispatch(effCopyProgram, static_cast<VstInt32>(random() % 96)); break;
            case 5: synth.setWheel(value(random)); break;
            default: break;
        }
    }

    // The last calls: a whole bank with program 9 current, then one live change.
    Bytes last = host.chunk();
    for (int p = 0; p < 96; ++p) {
        std::memset(last.data() + 48 + p * 324, 0, 32);
        std::memcpy(last.data() + 48 + p * 324, "Final", 5);
    }
    putChunkInt(last, 8, 9);
    putChunkInt(last, 12, 7);
    putChunkInt(last, 20, 11);
    host.setChunk(last);
    e->setParameter(e, param::kOsc1Lvl, 0.333f);
    putChunkFloat(last, 48 + 9 * 324 + 32 + 4 * 3, 0.333f);
    EXPECT_EQ(host.chunk(), last);

    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    // Once the audio thread has drained what was left, the engine agrees.
    host.render(64);
    EXPECT_EQ(host.chunk(), last);
    EXPECT_EQ(synth.engine.currentProgram(), 9);
    EXPECT_EQ(synth.engine.bendRange(), 7);
    EXPECT_EQ(synth.engine.polyphony(), 11);
    for (int p = 0; p < 96; ++p) EXPECT_STREQ(synth.programs[p].name, "Final") << p;
    for (int i = 0; i < 129; ++i) EXPECT_EQ(synth.engine.paramValue(i), e->getParameter(e, i)) << i;
}

TEST(Handover, CallsTakeEffectWhenAudioHasStopped) {
    TestHost host;
    std::thread audio([&] { host.render(256); });
    audio.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(kAudioIdleMillis + 50));
    host.dispatch(effSetProgram, 0, 5);
    host.effect->setParameter(host.effect, param::kFltRes, 0.75f);
    EXPECT_EQ(host.synth().engine.currentProgram(), 5);
    EXPECT_EQ(host.synth().engine.paramValue(param::kFltRes), 0.75f);
}

// With the engine held by another thread, the audio thread renders silence
// and keeps everything for the block after.
struct Taken {
    RecordingSynth* synth = new RecordingSynth;
    TestHost host{synth->getAeffect(), 44100.0f};
};

TEST(Handover, AudioWaitsOutATakenEngineWithoutLosingEvents) {
    Taken t;
    AEffect* e = t.host.effect;
    t.host.render(16);  // this thread is now the audio thread
    t.synth->log.clear();
    t.synth->engineOwnership().acquireUi();
    t.host.sendMidi({{0xC0, 5, 0, 0}, {0xB0, 36, 127, 0}, {0x90, 60, 100, 100}, {0xE0, 0, 0, 0}});
    e->setParameter(e, param::kEg1Sus, 0.125f);
    EXPECT_EQ(e->getParameter(e, param::kEg1Sus), 0.125f);
    std::vector<float> left(256, 1.0f), right(256, 1.0f);
    t.host.render(left, right);
    EXPECT_TRUE(t.synth->log.empty());
    EXPECT_EQ(left, std::vector<float>(256, 0.0f));
    EXPECT_EQ(right, std::vector<float>(256, 0.0f));
    t.synth->engineOwnership().release();

    t.host.render(256);
    EXPECT_EQ(t.synth->log, std::vector<std::string>({"on 60 100", "render 256"}));
    EXPECT_EQ(t.synth->engine.currentProgram(), 5);
    EXPECT_EQ(t.synth->engine.paramValue(param::kFltFrq), 1.0f);
    EXPECT_EQ(t.synth->engine.paramValue(param::kEg1Sus), 0.125f);
    EXPECT_EQ(t.synth->engine.pitchBend(), -256.0f);
    EXPECT_EQ(e->getParameter(e, param::kFltFrq), 1.0f);
}

TEST(Handover, NoNoteIsLeftHangingWhenTheQueueOverflowsWhileTaken) {
    Taken t;
    t.host.render(16);
    t.synth->log.clear();
    t.synth->engineOwnership().acquireUi();
    std::vector<TestHost::Midi> midi;
    for (int i = 0; i < 5000; ++i) midi.push_back({0x90, static_cast<unsigned char>(i % 128), 100, 0});
    for (int i = 0; i < 5000; ++i) midi.push_back({0x80, static_cast<unsigned char>(i % 128), 0, 0});
    t.host.sendMidi(midi);
    t.host.render(64);
    t.synth->engineOwnership().release();
    t.host.render(64);
    std::map<std::string, std::string> lastForKey;
    for (const std::string& entry : t.synth->log) {
        if (entry.rfind("render", 0) == 0) continue;
        const std::string key = entry.substr(entry.find(' ') + 1, entry.find(' ', 3) - entry.find(' ') - 1);
        lastForKey[key] = entry.substr(0, 3);
    }
    EXPECT_EQ(lastForKey.size(), 128u);
    for (const auto& [key, last] : lastForKey) EXPECT_EQ(last, "off") << key;
}

}  // namespace
