// The plug-in binaries as hosts load them: Tarvik.clap through the host kit's
// CLAP instance, Tarvik.so through its VST 2.4 instance. The same MIDI gives
// the same samples, bit for bit, whichever dialect the CLAP host speaks, and
// a parameter change inside a block lands at its frame.
#include <clap/ext/params.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ClapInstance.h"
#include "PluginInstance.h"

namespace {

struct Message {
    int32_t frame;
    uint8_t status, data1, data2;
};

// Chords on two channels, a note-off as velocity 0, the sustain pedal, the
// mod wheel, a controller that moves the filter, bends and a program change
// while notes sound; each rate plays it at the same frames.
const std::vector<Message> kScript = {
    {10, 0x90, 60, 100},  {10, 0x90, 64, 90},    {333, 0x91, 67, 127}, {700, 0xB0, 1, 80},
    {701, 0xE0, 0, 90},   {1500, 0xB0, 64, 127}, {1600, 0x80, 60, 0},  {1601, 0x90, 64, 0},
    {2000, 0xB0, 36, 20}, {2400, 0xC0, 7, 0},    {2401, 0x90, 48, 64}, {3000, 0xB0, 64, 0},
    {3333, 0xE0, 0, 64},  {4000, 0x81, 67, 0},   {4500, 0x80, 48, 30},
};
constexpr int32_t kFrames = 6000;

using Samples = std::vector<float>;  // interleaved stereo

Samples renderVst(double rate, int32_t block, const std::vector<Message>& script) {
    hostkit::PluginLibrary library;
    EXPECT_TRUE(library.open(TARVIK_VST_PATH)) << library.lastError();
    hostkit::PluginInstance vst;
    EXPECT_EQ(vst.create(library.entry()), hostkit::PluginInstance::Created::ok);
    vst.prepare(static_cast<float>(rate), block);
    vst.resume();
    vst.startProcess();
    Samples out;
    Samples left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    hostkit::EventList events(script.size());
    for (int32_t start = 0; start < kFrames; start += block) {
        const int32_t frames = std::min(block, kFrames - start);
        events.clear();
        for (const Message& m : script)
            if (m.frame >= start && m.frame < start + frames)
                events.add(m.status, m.data1, m.data2, m.frame - start);
        vst.send(events);
        float* outputs[2] = {left.data(), right.data()};
        vst.processReplacing(nullptr, outputs, frames);
        for (int32_t i = 0; i < frames; ++i) {
            out.push_back(left[static_cast<size_t>(i)]);
            out.push_back(right[static_cast<size_t>(i)]);
        }
    }
    return out;
}

enum class Dialect { midi, clap };

// Notes in the CLAP dialect become note events (velocity as 0..1); everything else stays MIDI.
void addMessage(hostkit::ClapEventList& events, const Message& m, uint32_t time, Dialect dialect) {
    const uint8_t kind = m.status & 0xF0;
    const auto channel = static_cast<int16_t>(m.status & 0x0F);
    if (dialect == Dialect::clap && (kind == 0x90 || kind == 0x80)) {
        const bool on = kind == 0x90 && m.data2 > 0;
        events.addNote(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, time, m.data1, m.data2 / 127.0,
                       channel);
    } else {
        events.addMidi(time, m.status, m.data1, m.data2);
    }
}

struct ClapRun {
    ClapRun(double rate, int32_t block) {
        const std::string failed = clap.load(TARVIK_CLAP_PATH);
        EXPECT_EQ(failed, "");
        EXPECT_TRUE(clap.activate(rate, 1, static_cast<uint32_t>(block)));
        EXPECT_TRUE(clap.startProcessing());
    }
    hostkit::ClapInstance clap;
};

Samples renderClap(double rate, int32_t block, const std::vector<Message>& script, Dialect dialect,
                   const std::vector<std::pair<int32_t, double>>& filterChanges = {}) {
    ClapRun run(rate, block);
    Samples out;
    Samples left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    hostkit::ClapEventList events(script.size() + filterChanges.size());
    for (int32_t start = 0; start < kFrames; start += block) {
        const int32_t frames = std::min(block, kFrames - start);
        events.clear();
        for (const Message& m : script)
            if (m.frame >= start && m.frame < start + frames)
                addMessage(events, m, static_cast<uint32_t>(m.frame - start), dialect);
        for (const auto& change : filterChanges)
            if (change.first >= start && change.first < start + frames)
                events.addParamValue(static_cast<uint32_t>(change.first - start), 20, change.second);
        std::fill(left.begin(), left.end(), 1234.5f);  // the output is overwritten whatever it held
        float* outputs[2] = {left.data(), right.data()};
        EXPECT_EQ(run.clap.process(outputs, 2, static_cast<uint32_t>(frames), events), CLAP_PROCESS_CONTINUE);
        for (int32_t i = 0; i < frames; ++i) {
            out.push_back(left[static_cast<size_t>(i)]);
            out.push_back(right[static_cast<size_t>(i)]);
        }
    }
    return out;
}

// The first differing sample, for a readable failure.
std::string firstDifference(const Samples& a, const Samples& b) {
    if (a.size() != b.size())
        return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return "frame " + std::to_string(i / 2) + " channel " + std::to_string(i % 2) + ": " +
                   std::to_string(a[i]) + " against " + std::to_string(b[i]);
    return "";
}

double level(const Samples& s) {
    double sum = 0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return sum;
}

TEST(ClapBinary, RendersBitForBitLikeTheVstFaceInBothDialects) {
    for (double rate : {44100.0, 96000.0}) {
        for (int32_t block : {64, 333}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, blocks of " + std::to_string(block));
            const Samples vst = renderVst(rate, block, kScript);
            ASSERT_GT(level(vst), 1.0);  // the script sounds
            EXPECT_EQ(firstDifference(vst, renderClap(rate, block, kScript, Dialect::midi)), "");
            EXPECT_EQ(firstDifference(vst, renderClap(rate, block, kScript, Dialect::clap)), "");
        }
    }
}

// A change at frame 100 of a block sounds as the VST face's change between a block of 100 and the rest.
TEST(ClapBinary, ParameterEventsSplitTheBlockAtTheirFrame) {
    const std::vector<Message> chord = {{0, 0x90, 48, 110}, {0, 0x90, 55, 110}};
    const Samples clap = renderClap(44100.0, 256, chord, Dialect::midi, {{100, 0.15}, {611, 0.9}});

    hostkit::PluginLibrary library;
    ASSERT_TRUE(library.open(TARVIK_VST_PATH));
    hostkit::PluginInstance vst;
    ASSERT_EQ(vst.create(library.entry()), hostkit::PluginInstance::Created::ok);
    vst.prepare(44100.0f, 256);
    vst.resume();
    vst.startProcess();
    hostkit::EventList events(2);
    for (const Message& m : chord) events.add(m.status, m.data1, m.data2, 0);
    vst.send(events);
    Samples out;
    Samples left(256), right(256);
    const int32_t cuts[] = {100, 611, kFrames};
    const float values[] = {0.15f, 0.9f};
    for (int32_t start = 0, cut = 0; start < kFrames; ++cut) {
        for (int32_t end = cuts[cut];
             start < end;) {  // whole blocks up to the cut, as the CLAP host ran them
            const int32_t frames = std::min({256 - start % 256, end - start});
            float* outputs[2] = {left.data(), right.data()};
            vst.processReplacing(nullptr, outputs, frames);
            for (int32_t i = 0; i < frames; ++i) {
                out.push_back(left[static_cast<size_t>(i)]);
                out.push_back(right[static_cast<size_t>(i)]);
            }
            start += frames;
        }
        if (cut < 2) vst.setParameter(20, values[cut]);
    }
    EXPECT_EQ(firstDifference(out, clap), "");
    // And it is a change: without it the filter sounds otherwise.
    EXPECT_NE(firstDifference(renderClap(44100.0, 256, chord, Dialect::midi), clap), "");
}

}  // namespace
