// tarvik-peerhost: a small VST 2.4 host that plays one fixed workload through
// one plug-in and times only its processReplacing calls, on the calling
// thread's CPU clock. bench/compare-peers runs it for Tarvik and its peers.
//
// Workload: every second, N notes (keys 40, 41, ...; velocity 100) start at the
// top of the second and are released at 0.75 s; blocks of --block frames; a
// one-second silent pre-roll (not timed) lets lazy start-up work settle.
//
// Output, one line: name rate voices ns_per_frame realtime_multiple peak
#include "VstAbi.h"

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string plugin;
    std::string name = "plugin";
    double rate = 44100.0;
    int voices = 16;
    int block = 256;
    double seconds = 10.0;
    int program = -1;  // -1: leave the plug-in's default program
    std::vector<std::pair<int, float>> params;
};

double gRate = 44100.0;
int gBlock = 256;

VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterGetSampleRate: return static_cast<VstIntPtr>(gRate);
    case audioMasterGetBlockSize: return gBlock;
    case audioMasterGetCurrentProcessLevel: return 2;  // realtime
    case audioMasterGetVendorString: std::strcpy(static_cast<char*>(ptr), "Tarvik"); return 1;
    case audioMasterGetProductString: std::strcpy(static_cast<char*>(ptr), "peerhost"); return 1;
    case audioMasterCanDo: {
        const char* what = static_cast<const char*>(ptr);
        return what != nullptr && (std::strcmp(what, "sendVstEvents") == 0 || std::strcmp(what, "sendVstMidiEvent") == 0)
                   ? 1
                   : 0;
    }
    default: return 0;
    }
}

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "%s\nusage: tarvik-peerhost --plugin FILE.so [--name NAME] [--rate HZ] [--voices N]\n"
                 "       [--block FRAMES] [--seconds S] [--program P] [--param INDEX=VALUE]...\n",
                 why);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) usage(("missing value for " + arg).c_str());
        const char* value = argv[++i];
        if (arg == "--plugin") o.plugin = value;
        else if (arg == "--name") o.name = value;
        else if (arg == "--rate") o.rate = std::atof(value);
        else if (arg == "--voices") o.voices = std::atoi(value);
        else if (arg == "--block") o.block = std::atoi(value);
        else if (arg == "--seconds") o.seconds = std::atof(value);
        else if (arg == "--program") o.program = std::atoi(value);
        else if (arg == "--param") {
            const char* eq = std::strchr(value, '=');
            if (eq == nullptr) usage("--param wants INDEX=VALUE");
            o.params.emplace_back(std::atoi(value), static_cast<float>(std::atof(eq + 1)));
        } else
            usage(("unknown option " + arg).c_str());
    }
    if (o.plugin.empty()) usage("--plugin is required");
    if (o.rate < 8000.0 || o.voices < 0 || o.voices > 88 || o.block < 1 || o.block > 32768 || o.seconds <= 0.0)
        usage("option out of range");
    return o;
}

struct TimedEvent {
    long frame;
    unsigned char status, key, velocity;
};

// Sorted by frame: note-ons at each whole second, note-offs 0.75 s later.
std::vector<TimedEvent> workload(const Options& o, long frames) {
    std::vector<TimedEvent> events;
    const long second = static_cast<long>(o.rate);
    for (long start = 0; start < frames; start += second) {
        for (int v = 0; v < o.voices; ++v)
            events.push_back({start, 0x90, static_cast<unsigned char>(40 + v), 100});
        const long off = start + static_cast<long>(0.75 * o.rate);
        if (off < frames)
            for (int v = 0; v < o.voices; ++v) events.push_back({off, 0x80, static_cast<unsigned char>(40 + v), 0});
    }
    return events;
}

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Hands the events of [from, from + block) to the plug-in.
void sendEvents(AEffect* fx, const std::vector<TimedEvent>& all, size_t& next, long from, int block) {
    std::vector<VstMidiEvent> midi;
    while (next < all.size() && all[next].frame < from + block) {
        const TimedEvent& t = all[next++];
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = static_cast<VstInt32>(t.frame - from);
        e.midiData[0] = static_cast<char>(t.status);
        e.midiData[1] = static_cast<char>(t.key);
        e.midiData[2] = static_cast<char>(t.velocity);
        midi.push_back(e);
    }
    if (midi.empty()) return;
    std::vector<char> list(sizeof(VstEvents) + midi.size() * sizeof(VstEvent*));
    auto* events = reinterpret_cast<VstEvents*>(list.data());
    events->numEvents = static_cast<VstInt32>(midi.size());
    for (size_t i = 0; i < midi.size(); ++i) events->events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    fx->dispatcher(fx, effProcessEvents, 0, 0, events, 0.0f);
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    gRate = o.rate;
    gBlock = o.block;

    void* library = dlopen(o.plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", o.plugin.c_str(), dlerror());
        return 1;
    }
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
    if (entry == nullptr) entry = reinterpret_cast<Entry>(dlsym(library, "main"));
    AEffect* fx = entry != nullptr ? entry(&hostCallback) : nullptr;
    if (fx == nullptr || fx->magic != kEffectMagic || fx->processReplacing == nullptr) {
        std::fprintf(stderr, "%s: no usable VST 2.4 effect\n", o.plugin.c_str());
        return 1;
    }

    fx->dispatcher(fx, effOpen, 0, 0, nullptr, 0.0f);
    fx->dispatcher(fx, effSetSampleRate, 0, 0, nullptr, static_cast<float>(o.rate));
    fx->dispatcher(fx, effSetBlockSize, 0, o.block, nullptr, 0.0f);
    if (o.program >= 0) fx->dispatcher(fx, effSetProgram, 0, o.program, nullptr, 0.0f);
    for (const auto& [index, value] : o.params) fx->setParameter(fx, index, value);
    fx->dispatcher(fx, effMainsChanged, 0, 1, nullptr, 0.0f);
    fx->dispatcher(fx, effStartProcess, 0, 0, nullptr, 0.0f);

    const int outputs = std::max(2, static_cast<int>(fx->numOutputs));
    const int inputs = std::max(2, static_cast<int>(fx->numInputs));
    std::vector<std::vector<float>> outBuffers(outputs, std::vector<float>(o.block));
    std::vector<std::vector<float>> inBuffers(inputs, std::vector<float>(o.block, 0.0f));
    std::vector<float*> outPointers, inPointers;
    for (auto& b : outBuffers) outPointers.push_back(b.data());
    for (auto& b : inBuffers) inPointers.push_back(b.data());

    const long preroll = static_cast<long>(o.rate);
    for (long at = 0; at < preroll; at += o.block)
        fx->processReplacing(fx, inPointers.data(), outPointers.data(), o.block);

    const long frames = static_cast<long>(o.seconds * o.rate);
    const std::vector<TimedEvent> events = workload(o, frames);
    size_t next = 0;
    double busy = 0.0;
    float peak = 0.0f;
    long done = 0;
    for (; done < frames; done += o.block) {
        sendEvents(fx, events, next, done, o.block);
        const double before = threadSeconds();
        fx->processReplacing(fx, inPointers.data(), outPointers.data(), o.block);
        busy += threadSeconds() - before;
        for (int c = 0; c < 2; ++c)
            for (float s : outBuffers[c]) peak = std::max(peak, std::fabs(s));
    }

    fx->dispatcher(fx, effStopProcess, 0, 0, nullptr, 0.0f);
    fx->dispatcher(fx, effMainsChanged, 0, 0, nullptr, 0.0f);
    fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);

    const double nsPerFrame = busy * 1e9 / static_cast<double>(done);
    const double realtime = (static_cast<double>(done) / o.rate) / busy;
    std::printf("%s %.0f %d %.1f %.1f %.3f\n", o.name.c_str(), o.rate, o.voices, nsPerFrame, realtime, peak);
    return 0;
}
