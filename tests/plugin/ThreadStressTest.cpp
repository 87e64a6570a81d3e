// Both host threads at full speed for TARVIK_STRESS_SECONDS (default 2): the
// audio thread renders blocks of varied size (1 to 40000 frames) with MIDI
// that also changes parameters and programs, while a user-interface thread
// hammers every state call and opens, idles and closes the editor (offscreen
// backend), and a third thread only reads (and idles the editor, which only
// the thread that opened it may do). The output stays finite, and once
// the audio side plays notes only, the state shows exactly what the
// user-interface thread's last calls set.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "TestHost.h"

namespace {

using Bytes = std::vector<unsigned char>;

double stressSeconds() {
    const char* s = std::getenv("TARVIK_STRESS_SECONDS");
    const double v = s != nullptr ? std::atof(s) : 0.0;
    return v > 0.0 ? v : 2.0;
}

TEST(ThreadStress, EveryStateCallAgainstVariedBlocks) {
    TestHost host((new VstXSynth(&TestHost::callback, &createTarvikEditor))->getAeffect(), 44100.0f);
    Instrument& synth = host.synth();
    AEffect* e = host.effect;
    std::atomic<bool> stop{false}, notesOnly{false}, quiet{false}, nonFinite{false};
    std::atomic<long> blocks{0};

    std::thread audio([&] {
        std::mt19937 random(11);
        const VstInt32 sizes[] = {1, 7, 64, 256, 512, 1000, 4096, 40000};
        std::vector<float> left(40000), right(40000);
        while (!stop.load()) {
            const bool only = notesOnly.load();
            const VstInt32 frames = sizes[random() % 8];
            std::vector<TestHost::Midi> midi = {{0x90, static_cast<unsigned char>(36 + random() % 48), 100,
                                                 static_cast<VstInt32>(random() % frames)},
                                                {0x80, static_cast<unsigned char>(36 + random() % 48), 0,
                                                 static_cast<VstInt32>(random() % frames)}};
            if (!only) {
                midi.push_back({0xB0, static_cast<unsigned char>(16 + random() % 59),
                                static_cast<unsigned char>(random() % 128), 0});
                if (random() % 50 == 0)
                    midi.push_back({0xC0, static_cast<unsigned char>(random() % 96), 0, 0});
                if (random() % 20 == 0)
                    midi.push_back({0xE0, 0, static_cast<unsigned char>(random() % 128), 0});
            }
            host.sendMidi(midi);
            if (!only && random() % 10 == 0)  // host automation between blocks
                e->setParameter(e, static_cast<VstInt32>(random() % 59),
                                static_cast<float>(random() % 1000) / 1000.0f);
            float* outputs[2] = {left.data(), right.data()};
            if (random() % 2 == 0) {
                e->processReplacing(e, nullptr, outputs, frames);
            } else {
                std::fill_n(left.begin(), frames, 0.0f);
                std::fill_n(right.begin(), frames, 0.0f);
                e->process(e, nullptr, outputs, frames);
            }
            for (VstInt32 i = 0; i < frames; ++i)
                if (!std::isfinite(left[static_cast<size_t>(i)]) ||
                    !std::isfinite(right[static_cast<size_t>(i)]))
                    nonFinite = true;
            ++blocks;
            if (only) quiet = true;  // whatever MIDI changed before has been applied
        }
    });

    std::thread reader([&] {
        while (!stop.load()) {
            const VstInt32 program = static_cast<VstInt32>(host.dispatch(effGetProgram));
            EXPECT_TRUE(program >= 0 && program < 96) << program;
            for (VstInt32 i = 0; i < 59; i += 7) EXPECT_TRUE(std::isfinite(e->getParameter(e, i)));
            host.text(effGetParamDisplay, 20);
            host.text(effGetProgramNameIndexed, static_cast<VstInt32>(program));
            host.dispatch(effEditIdle);  // not the editor's thread: ignored
        }
    });

    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    Bytes saved = host.chunk();
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
    for (long i = 0; std::chrono::steady_clock::now() < until; ++i) {
        e->setParameter(e, static_cast<VstInt32>(random() % 59), value(random));
        switch (i % 12) {
            case 0: host.dispatch(effSetProgram, 0, static_cast<VstIntPtr>(random() % 96)); break;
            case 1: {
                std::string name = "Stress " + std::to_string(i);
                host.dispatch(effSetProgramName, 0, 0, name.data());
                break;
            }
            case 2: saved = host.chunk(); break;
            case 3: host.setChunk(saved); break;
            case 4: host.dispatch(effCopyProgram, static_cast<VstInt32>(random() % 96)); break;
            case 5: host.dispatch(effSetChunk, 1, static_cast<VstIntPtr>(saved.size()), saved.data()); break;
            case 6:
                e->setParameter(e, param::kPolyphony + static_cast<VstInt32>(random() % 2),
                                0.01f * (1 + random() % 12));
                break;
            case 7: host.text(effGetProgramNameIndexed, static_cast<VstInt32>(random() % 96)); break;
            case 8:
                if (i % 48 == 8) {  // the window opens with what the plug-in holds, and closes again
                    EXPECT_EQ(host.dispatch(effEditOpen), 1);
                    for (int k = 0; k < 3; ++k) host.dispatch(effEditIdle);
                    host.dispatch(effEditClose);
                } else {
                    host.dispatch(effEditIdle);  // closed: nothing to do
                }
                break;
            case 9: synth.learnController(static_cast<int32_t>(random() % 59)); break;
            case 10: synth.setSustainPedalOn(random() % 2 == 0); break;
            case 11: {
                KeyPitches pitches;
                for (int k = 0; k < 128; ++k)
                    pitches.pitch[k] = k * (100 + static_cast<int32_t>(random() % 56));
                synth.setTuning(random() % 2 == 0 ? &pitches : nullptr, "stress");
                break;
            }
            default: break;
        }
    }

    // The last calls, while the audio side plays notes only.
    notesOnly = true;
    while (!quiet.load()) std::this_thread::yield();
    Bytes last = host.chunk();
    putChunkInt(last, 8, 41);
    putChunkInt(last, 20, 9);
    std::memcpy(last.data() + 48 + 41 * 324, "Last Calls\0", 11);
    host.setChunk(last);
    e->setParameter(e, param::kFltRes, 0.625f);
    putChunkFloat(last, 48 + 41 * 324 + 32 + 4 * 21, 0.625f);
    EXPECT_EQ(host.chunk(), last);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(host.chunk(), last) << "and stays so while the audio thread renders";

    stop = true;
    audio.join();
    reader.join();
    EXPECT_FALSE(nonFinite.load());
    EXPECT_GT(blocks.load(), 10);
    host.render(64);  // the audio thread's last drain
    EXPECT_EQ(host.chunk(), last);
    EXPECT_EQ(synth.engine.currentProgram(), 41);
    EXPECT_EQ(synth.engine.polyphony(), 9);
    EXPECT_STREQ(synth.programs[41].name, "Last Calls");
    for (int i = 0; i < 129; ++i) EXPECT_EQ(synth.engine.paramValue(i), e->getParameter(e, i)) << i;
}

}  // namespace
