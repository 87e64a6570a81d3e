// tarvik-peerhost: a small VST 2.4 host that plays one fixed workload through
// one plug-in and times only its processReplacing calls, on the calling
// thread's CPU clock. bench/compare-peers runs it for Tarvik and its peers.
//
// Workload: every second, N notes (keys 40, 41, ...; velocity 100) start at the
// top of the second and are released at 0.75 s; blocks of --block frames; a
// one-second silent pre-roll (not timed) lets lazy start-up work settle.
//
// Output, one line: name rate voices ns_per_frame realtime_multiple peak
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PluginInstance.h"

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

class PeerAnswers : public hostkit::HostCallback {
public:
    PeerAnswers(double rate, int block) : rate(rate), block(block) {}

    VstIntPtr answer(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) override {
        switch (opcode) {
            case audioMasterVersion: return hostkit::kHostVersion;
            case audioMasterGetSampleRate: return static_cast<VstIntPtr>(rate);
            case audioMasterGetBlockSize: return block;
            case audioMasterGetCurrentProcessLevel: return 2;  // realtime
            case audioMasterGetVendorString: return hostkit::answerString(ptr, "Tarvik");
            case audioMasterGetProductString: return hostkit::answerString(ptr, "peerhost");
            case audioMasterCanDo: return hostkit::answerCanDo(ptr, {"sendVstEvents", "sendVstMidiEvent"});
            default: return 0;
        }
    }

private:
    double rate;
    int block;
};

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
        if (arg == "--plugin")
            o.plugin = value;
        else if (arg == "--name")
            o.name = value;
        else if (arg == "--rate")
            o.rate = std::atof(value);
        else if (arg == "--voices")
            o.voices = std::atoi(value);
        else if (arg == "--block")
            o.block = std::atoi(value);
        else if (arg == "--seconds")
            o.seconds = std::atof(value);
        else if (arg == "--program")
            o.program = std::atoi(value);
        else if (arg == "--param") {
            const char* eq = std::strchr(value, '=');
            if (eq == nullptr) usage("--param wants INDEX=VALUE");
            o.params.emplace_back(std::atoi(value), static_cast<float>(std::atof(eq + 1)));
        } else
            usage(("unknown option " + arg).c_str());
    }
    if (o.plugin.empty()) usage("--plugin is required");
    if (o.rate < 8000.0 || o.voices < 0 || o.voices > 88 || o.block < 1 || o.block > 32768 ||
        o.seconds <= 0.0)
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
            for (int v = 0; v < o.voices; ++v)
                events.push_back({off, 0x80, static_cast<unsigned char>(40 + v), 0});
    }
    return events;
}

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Hands the events of [from, from + block) to the plug-in.
void sendEvents(const hostkit::PluginInstance& fx, hostkit::EventList& list,
                const std::vector<TimedEvent>& all, size_t& next, long from, int block) {
    list.clear();
    while (next < all.size() && all[next].frame < from + block) {
        const TimedEvent& t = all[next++];
        list.add(t.status, t.key, t.velocity, static_cast<VstInt32>(t.frame - from));
    }
    if (!list.empty()) fx.send(list);
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    hostkit::PluginLibrary library;
    if (!library.open(o.plugin)) {
        std::fprintf(stderr, "cannot load %s: %s\n", o.plugin.c_str(), library.lastError().c_str());
        return 1;
    }
    PeerAnswers answers(o.rate, o.block);
    hostkit::PluginInstance fx;
    if (fx.create(library.entry(), &answers) != hostkit::PluginInstance::Created::ok ||
        fx.aeffect()->processReplacing == nullptr) {
        std::fprintf(stderr, "%s: no usable VST 2.4 effect\n", o.plugin.c_str());
        return 1;
    }

    fx.prepare(static_cast<float>(o.rate), o.block);
    if (o.program >= 0) fx.dispatch(effSetProgram, 0, o.program);
    for (const auto& [index, value] : o.params) fx.setParameter(index, value);
    fx.resume();
    fx.startProcess();

    const int outputs = std::max(2, static_cast<int>(fx.aeffect()->numOutputs));
    const int inputs = std::max(2, static_cast<int>(fx.aeffect()->numInputs));
    std::vector<std::vector<float>> outBuffers(outputs, std::vector<float>(o.block));
    std::vector<std::vector<float>> inBuffers(inputs, std::vector<float>(o.block, 0.0f));
    std::vector<float*> outPointers, inPointers;
    for (auto& b : outBuffers) outPointers.push_back(b.data());
    for (auto& b : inBuffers) inPointers.push_back(b.data());

    const long preroll = static_cast<long>(o.rate);
    for (long at = 0; at < preroll; at += o.block)
        fx.processReplacing(inPointers.data(), outPointers.data(), o.block);

    const long frames = static_cast<long>(o.seconds * o.rate);
    const std::vector<TimedEvent> events = workload(o, frames);
    hostkit::EventList list(std::max<size_t>(events.size(), 1));
    size_t next = 0;
    double busy = 0.0;
    float peak = 0.0f;
    long done = 0;
    for (; done < frames; done += o.block) {
        sendEvents(fx, list, events, next, done, o.block);
        const double before = threadSeconds();
        fx.processReplacing(inPointers.data(), outPointers.data(), o.block);
        busy += threadSeconds() - before;
        for (int c = 0; c < 2; ++c)
            for (float s : outBuffers[c]) peak = std::max(peak, std::fabs(s));
    }

    fx.stopProcess();
    fx.suspend();
    fx.close();

    const double nsPerFrame = busy * 1e9 / static_cast<double>(done);
    const double realtime = (static_cast<double>(done) / o.rate) / busy;
    std::printf("%s %.0f %d %.1f %.1f %.3f\n", o.name.c_str(), o.rate, o.voices, nsPerFrame, realtime, peak);
    return 0;
}
