#include "HostHabits.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "EditorScript.h"
#include "HabitTable.h"
#include "HostSystem.h"

namespace {

constexpr int kBlock = 512;
constexpr int kChunkSize = 31152;
constexpr int kResonance = 21;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFreedMemoryKept = true;
#else
constexpr bool kFreedMemoryKept = false;
#endif
// A peak no factory program reaches with a few notes; beyond it the output is broken.
constexpr double kPeakBound = 2000.0;

using habits::require;

std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

struct Context {
    PluginEntry entry;        // the plug-in binary under test
    PluginEntry editorEntry;  // the one whose editor opens: the same, or this build's own offscreen
    std::FILE* log;
    bool renamesPrograms;  // effSetProgramName renames (not through the kit's VST 3 record)
};

// What one or more blocks gave, both channels one after the other.
struct Sound {
    std::vector<float> left, right;
    double peak() const {
        double p = 0.0;
        for (const auto* channel : {&left, &right})
            for (float v : *channel) p = std::fmax(p, std::fabs(v));
        return p;
    }
    bool finite() const {
        for (const auto* channel : {&left, &right})
            for (float v : *channel)
                if (!std::isfinite(v)) return false;
        return true;
    }
};

Sound play(const hostkit::PluginInstance& p, const std::vector<MidiMessage>& midi, int frames,
           bool accumulate = false) {
    Sound s{std::vector<float>(static_cast<size_t>(frames)), std::vector<float>(static_cast<size_t>(frames))};
    hostkit::EventList events(midi.size());
    for (const MidiMessage& m : midi) events.add(m.status, m.data1, m.data2, m.frame);
    if (!midi.empty()) p.send(events);
    float* outputs[2] = {s.left.data(), s.right.data()};
    if (accumulate)
        p.processAccumulating(nullptr, outputs, frames);
    else
        p.processReplacing(nullptr, outputs, frames);
    return s;
}

void append(Sound& all, const Sound& block) {
    all.left.insert(all.left.end(), block.left.begin(), block.left.end());
    all.right.insert(all.right.end(), block.right.begin(), block.right.end());
}

// Sound that is finite, audible and within the bound.
void requireSounding(const Sound& s, const std::string& what) {
    require(s.finite(), what + ": the output is not finite");
    require(s.peak() > 1e-4, what + ": no sound");
    require(s.peak() < kPeakBound, what + ": the output peaks at " + num(s.peak()));
}

// A chord held for `blocks` blocks, then released; the release must fall
// silent (no stuck note) within two seconds.
void requireReleases(const Instance& p, float rate, const std::string& what) {
    play(p, {{0, 0x80, 60, 0}, {0, 0x80, 64, 0}, {0, 0x80, 67, 0}}, kBlock);
    const int blocks = static_cast<int>(2.0f * rate / kBlock) + 1;
    double last = 1.0;
    for (int b = 0; b < blocks && last > 0.0; ++b) last = play(p, {}, kBlock).peak();
    require(last == 0.0, what + ": a note still sounds two seconds after its release");
}

std::vector<MidiMessage> chord() { return {{0, 0x90, 60, 100}, {0, 0x90, 64, 100}, {0, 0x90, 67, 100}}; }

// A frequency estimate from the rising zero crossings of the left channel.
double frequencyOf(const std::vector<float>& samples, float rate) {
    int first = -1, last = -1, crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

// ---- Chunks and programs -------------------------------------------------

// A host restoring a session loads the chunk and then selects the program it
// saved. The chunk carries the live values in the current program's record
// (getChunk writes them there), so that selection restores exactly what was
// saved, edits and name included. Any selection re-applies the program's
// record, the current one's too: edits made after the load give way to it,
// as with every program change.
void chunkThenSameProgram(Context& c) {
    std::vector<unsigned char> saved;
    {
        Instance before(c.entry, 44100.0f, kBlock);
        before.dispatch(effSetProgram, 0, 7);
        before.setParameter(kResonance, 0.3f);
        char name[] = "Edited Pad";
        before.dispatch(effSetProgramName, 0, 0, name);
        saved = before.chunk();
    }
    require(saved.size() == kChunkSize,
            "the bank chunk is " + num(static_cast<double>(saved.size())) + " bytes");
    Instance p(c.entry, 44100.0f, kBlock);
    p.setChunk(saved.data(), saved.size());
    p.dispatch(effSetProgram, 0, 7);
    require(p.dispatch(effGetProgram) == 7, "program 7 is not current after the load");
    require(p.getParameter(kResonance) == 0.3f,
            "the edit saved with the chunk is gone after re-selecting its program");
    if (c.renamesPrograms)
        require(p.text(effGetProgramName) == "Edited Pad", "the program name saved with the chunk is gone");
    require(p.chunk() == saved, "the state differs from the loaded chunk after re-selecting its program");
    requireSounding(play(p, chord(), kBlock), "a chord after the load");

    // A later edit, saved and loaded again, survives the same way.
    p.setParameter(kResonance, 0.6f);
    std::vector<unsigned char> again = p.chunk();
    Instance q(c.entry, 44100.0f, kBlock);
    q.setChunk(again.data(), again.size());
    q.dispatch(effSetProgram, 0, 7);
    require(q.getParameter(kResonance) == 0.6f,
            "an edit saved in a second chunk is gone after the re-selection");
}

// Another program and back: each comes as the loaded bank holds it.
void chunkThenOtherProgram(Context& c) {
    Instance source(c.entry, 44100.0f, kBlock);
    source.dispatch(effSetProgram, 0, 7);
    source.setParameter(kResonance, 0.3f);
    std::vector<unsigned char> saved = source.chunk();
    source.dispatch(effSetProgram, 0, 2);
    const float resonance2 = source.getParameter(kResonance);

    Instance p(c.entry, 44100.0f, kBlock);
    p.setChunk(saved.data(), saved.size());
    p.dispatch(effSetProgram, 0, 2);
    require(p.dispatch(effGetProgram) == 2, "program 2 is not selected");
    require(p.getParameter(kResonance) == resonance2, "program 2 does not come as the loaded bank holds it");
    p.dispatch(effSetProgram, 0, 7);
    require(p.getParameter(kResonance) == 0.3f, "program 7 lost the edit it was saved with");
    require(p.chunk() == saved, "the loaded bank changed on the way to program 2 and back");
}

// ---- Audio calls ---------------------------------------------------------

// Hosts that render before they resume or before they give a rate get the
// sound a resumed instance at 44100 Hz gives.
void audioBeforeResumeAndRate(Context& c) {
    Sound reference;
    {
        Instance p(c.entry, 44100.0f, kBlock);
        reference = play(p, chord(), kBlock);
    }
    for (const bool withRate : {false, true}) {
        hostkit::PluginInstance p;
        require(p.create(c.entry) == hostkit::PluginInstance::Created::ok, "no plug-in");
        if (withRate) p.prepare(44100.0f, kBlock);
        const Sound s = play(p, chord(), kBlock);
        const std::string what = withRate ? "audio before resume" : "audio before the sample rate and resume";
        requireSounding(s, what);
        require(s.left == reference.left && s.right == reference.right,
                what + " differs from a resumed instance's");
    }
}

// A zero-frame call writes nothing and loses nothing: the note sent before it sounds in the next block.
void zeroFrames(Context& c) {
    Instance p(c.entry, 44100.0f, kBlock);
    float left = 7.0f, right = 7.0f;
    p.sendMidi({{0, 0x90, 60, 100}});
    p.render(&left, &right, 0);
    p.render(&left, &right, 0, true);
    require(left == 7.0f && right == 7.0f, "a zero-frame call wrote into the buffers");
    requireSounding(play(p, {}, kBlock), "the block after a zero-frame call");
}

// One buffer for both outputs (hosts that fold to mono, or hand unused
// outputs one scratch buffer): the accumulating call adds both channels, the
// replacing one leaves a mix of them (the channels are processed in place);
// either way finite, within what both channels together reach, and nothing
// outside the buffer touched.
void sharedOutputBuffer(Context& c) {
    Sound apart;
    {
        Instance p(c.entry, 44100.0f, kBlock);
        apart = play(p, chord(), kBlock);
    }
    for (const bool accumulate : {false, true}) {
        Instance p(c.entry, 44100.0f, kBlock);
        std::vector<float> shared(kBlock + 2, 0.0f);
        shared.front() = shared.back() = 9.0f;  // guards either side
        p.sendMidi(chord());
        p.render(shared.data() + 1, shared.data() + 1, kBlock, accumulate);
        const std::string what =
            accumulate ? "accumulating into one shared buffer" : "replacing into one shared buffer";
        require(shared.front() == 9.0f && shared.back() == 9.0f, what + " wrote outside it");
        double worst = 0.0, peak = 0.0;
        for (int j = 0; j < kBlock; ++j) {
            require(std::isfinite(shared[j + 1]), what + " is not finite");
            peak = std::fmax(peak, std::fabs(shared[j + 1]));
            worst = std::fmax(worst, std::fabs(shared[j + 1] - (double(apart.left[j]) + apart.right[j])));
        }
        require(peak > 1e-4 && peak <= 2.0 * apart.peak() * 1.01, what + " peaks at " + num(peak));
        if (accumulate) require(worst < 1e-5, what + " differs from the two channels' sum by " + num(worst));
    }
}

// Blocks whose size changes every call, longer than announced too: the
// control values advance per block, so the samples differ from fixed blocks,
// but the level and the end of the notes do not.
void changingBlockSizes(Context& c) {
    const int sizes[] = {1, 7, 513, 64, 4096, 3, 2048, 2049, 100, 1000, 31, 5000};
    Sound fixed, varied;
    Instance a(c.entry, 44100.0f, kBlock), b(c.entry, 44100.0f, kBlock);
    bool first = true;
    for (int n : sizes) {
        const std::vector<MidiMessage> midi = first ? chord() : std::vector<MidiMessage>{};
        append(varied, play(b, midi, n));
        first = false;
    }
    for (size_t at = 0; at < varied.left.size(); at += kBlock)
        append(fixed, play(a, at == 0 ? chord() : std::vector<MidiMessage>{},
                           static_cast<int>(std::min<size_t>(kBlock, varied.left.size() - at))));
    requireSounding(varied, "blocks of changing size");
    auto energy = [](const Sound& s) {
        double e = 0.0;
        for (size_t j = 0; j < s.left.size(); ++j)
            e += double(s.left[j]) * s.left[j] + double(s.right[j]) * s.right[j];
        return e;
    };
    const double ratio = energy(varied) / energy(fixed);
    require(ratio > 0.8 && ratio < 1.25,
            "blocks of changing size give " + num(ratio) + " times the energy of fixed blocks");
    requireReleases(b, 44100.0f, "blocks of changing size");
}

// A rate change while notes sound: they go on at the pitch the new rate
// gives them (or end), never at a wrong one, and nothing sticks.
void rateChangeWhileSounding(Context& c) {
    Instance p(c.entry, 44100.0f, kBlock);
    p.dispatch(effSetProgram, 0, 3);
    play(p, {{0, 0x90, 69, 100}}, kBlock);
    Sound before;
    for (int b = 0; b < 8; ++b) append(before, play(p, {}, kBlock));
    const double pitchBefore = frequencyOf(before.left, 44100.0f);
    for (const float rate : {96000.0f, 22050.0f, 48000.0f}) {
        p.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        Sound after;
        for (int b = 0; b < 8; ++b) append(after, play(p, {}, kBlock));
        require(after.finite() && after.peak() < kPeakBound, "a rate change gave output beyond the bound");
        if (after.peak() > 1e-3) {
            const double pitch = frequencyOf(after.left, rate);
            require(std::fabs(pitch - pitchBefore) < 0.02 * pitchBefore,
                    "after a change to " + num(rate) + " Hz the note sounds at " + num(pitch) +
                        " Hz instead of " + num(pitchBefore));
        }
    }
    play(p, {{0, 0x80, 69, 0}}, kBlock);
    requireReleases(p, 48000.0f, "a rate change while a note sounds");
}

// ---- Threads -------------------------------------------------------------

// The host's user-interface thread saves and loads the state, sets
// parameters and programs and opens, idles and closes the editor, while its
// audio thread renders: every block finite and bounded, and at the end the
// state is what the last calls made it.
void stateCallsWhileRendering(Context& c) {
    Instance p(c.editorEntry, 44100.0f, kBlock);
    std::atomic<bool> stop{false}, broken{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        std::vector<float> left(kBlock), right(kBlock);
        hostkit::EventList events(4);
        for (unsigned i = 0; !stop.load(); ++i) {
            events.clear();
            events.add(0x90, static_cast<uint8_t>(48 + i % 24), 100, static_cast<VstInt32>(i % kBlock));
            events.add(0x80, static_cast<uint8_t>(48 + (i + 12) % 24), 0, 0);
            p.send(events);
            float* outputs[2] = {left.data(), right.data()};
            p.processReplacing(nullptr, outputs, kBlock - static_cast<int>(i % 64));
            for (int j = 0; j < kBlock - static_cast<int>(i % 64); ++j)
                if (!std::isfinite(left[j]) || std::fabs(left[j]) > kPeakBound) broken = true;
            ++blocks;
        }
    });
    std::string error;
    std::vector<unsigned char> saved = p.chunk();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        p.setParameter(i % 59, (i % 100) / 100.0f);
        switch (i % 8) {
            case 0: p.dispatch(effSetProgram, 0, i % 96); break;
            case 1: saved = p.chunk(); break;
            case 2: p.setChunk(saved.data(), saved.size()); break;
            case 3: {
                std::unique_ptr<HostWindow> window = hostHasWindows() ? openHostWindow(error) : nullptr;
                p.dispatch(effEditOpen, 0, 0, window ? window->handle() : nullptr);
                for (int k = 0; k < 3; ++k) {
                    p.dispatch(effEditIdle);
                    if (window) window->pump();
                }
                p.dispatch(effEditClose);
                break;
            }
            default: p.text(effGetParamDisplay, i % 59); break;
        }
    }
    p.dispatch(effSetProgram, 0, 41);
    p.setParameter(kResonance, 0.625f);
    stop = true;
    audio.join();
    require(!broken.load(), "a block rendered meanwhile is not finite or beyond the bound");
    require(blocks.load() > 10, "the audio thread rendered only " + num(blocks.load()) + " blocks");
    require(p.dispatch(effGetProgram) == 41 && p.getParameter(kResonance) == 0.625f,
            "the last calls' program and parameter did not hold");
}

// ---- Editors -------------------------------------------------------------

// A window of the host's, or none on the offscreen backend.
class NoWindow final : public HostWindow {
public:
    void* handle() const override { return nullptr; }
    void destroy() override {}
    void pump() override {}
    int pluginWindows() const override { return -1; }
};

std::unique_ptr<HostWindow> hostWindow() {
    if (!hostHasWindows()) return std::make_unique<NoWindow>();
    std::string error;
    std::unique_ptr<HostWindow> window = openHostWindow(error);
    require(window != nullptr, error);
    return window;
}

void openEditor(const Instance& p, HostWindow& window) {
    require(p.dispatch(effEditOpen, 0, 0, window.handle()) == 1, "effEditOpen failed");
    require(window.pluginWindows() != 0, "the editor made no window inside the host's");
}

void idleFor(const Instance& p, HostWindow& window, int times) {
    for (int i = 0; i < times; ++i) {
        window.pump();
        p.dispatch(effEditIdle);
    }
}

// A hundred opens and closes while notes play: each close leaves no window
// behind, the process does not grow (counted after a first open, which
// builds what every window shares), and the instance plays on.
void editorHundredTimes(Context& c) {
    Instance p(c.editorEntry, 44100.0f, kBlock);
    std::unique_ptr<HostWindow> window = hostWindow();
    play(p, chord(), kBlock);
    long memoryBefore = -1;
    for (int i = 0; i <= 100; ++i) {
        openEditor(p, *window);
        play(p, {}, 64);
        idleFor(p, *window, 2);
        p.dispatch(effEditClose);
        window->pump();
        require(window->pluginWindows() <= 0,
                "a closed editor left its window behind (round " + num(i) + ")");
        if (i == 0) memoryBefore = residentKiB();
    }
    requireSounding(play(p, {}, kBlock), "the chord after 100 editors");
    const long memoryAfter = residentKiB();
    if (c.log) std::fprintf(c.log, "editor 100 times: resident %ld -> %ld KiB\n", memoryBefore, memoryAfter);
    // The address checker keeps freed memory aside, so the process grows there.
    require(kFreedMemoryKept || memoryBefore < 0 || memoryAfter - memoryBefore < 4096,
            "100 editors grew the process by " + num(memoryAfter - memoryBefore) + " KiB");
    requireReleases(p, 44100.0f, "the chord after 100 editors");
}

// The host destroys its window before effEditClose, and then the instance
// with its editor still open: no crash, and a new editor opens afterwards.
void parentGoneFirst(Context& c) {
    Instance p(c.editorEntry, 44100.0f, kBlock);
    {
        std::unique_ptr<HostWindow> window = hostWindow();
        openEditor(p, *window);
        idleFor(p, *window, 3);
        window->destroy();
        p.dispatch(effEditIdle);
        p.dispatch(effEditClose);
    }
    std::unique_ptr<HostWindow> again = hostWindow();
    openEditor(p, *again);
    idleFor(p, *again, 3);
    p.dispatch(effEditClose);
    requireSounding(play(p, chord(), kBlock), "the instance after its host window went");
}

// effClose with the editor open takes the editor's window with it.
void closeWithEditorOpen(Context& c) {
    std::unique_ptr<HostWindow> window = hostWindow();
    {
        Instance p(c.editorEntry, 44100.0f, kBlock);
        openEditor(p, *window);
        idleFor(p, *window, 3);
        play(p, chord(), kBlock);
    }  // effClose, the editor still open
    window->pump();
    require(window->pluginWindows() <= 0, "effClose left the editor's window behind");
}

// Two instances, two editors in one process: each idles and closes on its own.
void twoEditors(Context& c) {
    Instance a(c.editorEntry, 44100.0f, kBlock), b(c.editorEntry, 44100.0f, kBlock);
    std::unique_ptr<HostWindow> windowA = hostWindow(), windowB = hostWindow();
    openEditor(a, *windowA);
    openEditor(b, *windowB);
    for (int i = 0; i < 5; ++i) {
        a.setParameter(kResonance, i / 5.0f);
        idleFor(a, *windowA, 1);
        idleFor(b, *windowB, 1);
    }
    a.dispatch(effEditClose);
    windowA->pump();
    require(windowA->pluginWindows() <= 0, "the first editor's window stayed");
    require(windowB->pluginWindows() != 0, "closing one editor closed the other");
    idleFor(b, *windowB, 3);
    b.dispatch(effEditClose);
    requireSounding(play(b, chord(), kBlock), "the second instance");
}

// Idle calls from another thread than the one that opened the editor are
// ignored (the window is the opening thread's); nothing crashes.
void idleFromAnotherThread(Context& c) {
    Instance p(c.editorEntry, 44100.0f, kBlock);
    std::unique_ptr<HostWindow> window = hostWindow();
    openEditor(p, *window);
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop.load()) p.dispatch(effEditIdle);
    });
    for (int i = 0; i < 400; ++i) {
        p.setParameter(i % 59, (i % 10) / 10.0f);  // something to redraw at every idle
        idleFor(p, *window, 1);
    }
    stop = true;
    other.join();
    p.dispatch(effEditClose);
    window->pump();
    require(window->pluginWindows() <= 0, "the editor's window stayed after the close");
}

// ---- Many instances ------------------------------------------------------

// 64 instances in one process, each playing: all sound, and the figures go to the log.
void sixtyFourInstances(Context& c) {
    constexpr int kCount = 64;
    const long memoryBefore = residentKiB();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<Instance>> all;
    for (int i = 0; i < kCount; ++i) {
        all.push_back(std::make_unique<Instance>(c.entry, 44100.0f, kBlock));
        require(all.back()->ok(), "instance " + num(i) + " was not created");
    }
    const double startMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (int i = 0; i < kCount; ++i) {
        all[static_cast<size_t>(i)]->dispatch(effSetProgram, 0, i % 96);
        requireSounding(play(*all[static_cast<size_t>(i)], chord(), kBlock), "instance " + num(i));
    }
    const long memoryAfter = residentKiB();
    if (c.log)
        std::fprintf(
            c.log,
            "64 instances: created in %.1f ms (%.2f ms each), resident %ld -> %ld KiB (%ld KiB each)\n",
            startMs, startMs / kCount, memoryBefore, memoryAfter, (memoryAfter - memoryBefore) / kCount);
}

struct Habit {
    const char* name;
    void (*run)(Context&);
};

// Each habit names what must hold afterwards; the function checks it.
const Habit kHabits[] = {
    {"chunk load, then effSetProgram with the current program: the loaded state, its edits included, stays",
     &chunkThenSameProgram},
    {"chunk load, then effSetProgram with another program and back: both as the loaded bank holds them",
     &chunkThenOtherProgram},
    {"audio before effMainsChanged and before effSetSampleRate: the sound of a resumed instance at 44100 Hz",
     &audioBeforeResumeAndRate},
    {"zero frames: nothing written, the pending note sounds in the next block", &zeroFrames},
    {"one buffer for both outputs: finite and bounded, the channels' sum when accumulating",
     &sharedOutputBuffer},
    {"block sizes that change every call: the level of fixed blocks, the notes end", &changingBlockSizes},
    {"sample-rate change while a note sounds: the same pitch, no stuck note", &rateChangeWhileSounding},
    {"state, program and editor calls from another thread while audio renders: finite, the last calls hold",
     &stateCallsWhileRendering},
    {"editor opened and closed 100 times while notes play: no window left, the notes play on",
     &editorHundredTimes},
    {"host window destroyed before effEditClose: no crash, a new editor opens", &parentGoneFirst},
    {"effClose with the editor open: its window goes with it", &closeWithEditorOpen},
    {"two instances with two editors: each closes on its own", &twoEditors},
    {"idle calls from another thread than the editor's: ignored, no crash", &idleFromAnotherThread},
    {"64 instances in one process: all play", &sixtyFourInstances},
};

}  // namespace

std::string runHostHabits(PluginEntry entry, std::FILE* log, bool renamesPrograms) {
    Context c{entry, hostHasWindows() ? entry : &builtInPlugin, log, renamesPrograms};
    return habits::runTable(kHabits, c, log, [](const Habit&) -> const char* { return nullptr; });
}
