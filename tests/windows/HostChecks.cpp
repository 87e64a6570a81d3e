#include "HostChecks.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Host.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

constexpr int kPrograms = 96;
constexpr int kParams = 59;
constexpr int kChunkSize = 31152;
constexpr VstInt32 kFlags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth;

// Thrown by require(); caught in runHostChecks, never across the plug-in.
struct CheckFailed {
    std::string reason;
};

void require(bool condition, const std::string& reason) {
    if (!condition) throw CheckFailed{reason};
}

std::string num(long long v) { return std::to_string(v); }

void checkEntry(const PluginLibrary& library, PluginEntry& entry) {
    void* main = library.symbol("VSTPluginMain");
    require(main != nullptr, "VSTPluginMain is not exported");
    // The Windows .def file makes the other names aliases of the one entry;
    // on Linux they are forwarding functions: either way each must work.
    for (const char* alias : {"main", "Main"}) {
        void* other = library.symbol(alias);
        require(other != nullptr, std::string(alias) + " is not exported");
        if (other == main) continue;
        Instance p(reinterpret_cast<PluginEntry>(other), 44100.0f, 64);
        require(p.ok() && p.aeffect().magic == kEffectMagic, std::string(alias) + " gives no plug-in");
    }
#if defined(_WIN32)
    require(library.symbol("main") == main && library.symbol("Main") == main,
            "main and Main are not the same entry as VSTPluginMain");
#endif
    entry = reinterpret_cast<PluginEntry>(main);
    require(entry(&hostkit::silentCallback) == nullptr, "a host answering version 0 still got a plug-in");
}

void checkRecord(const AEffect& e) {
    require(e.magic == kEffectMagic, "magic is not VstP");
    require(e.numPrograms == kPrograms, "numPrograms is " + num(e.numPrograms));
    require(e.numParams == kParams, "numParams is " + num(e.numParams));
    require(e.numInputs == 0 && e.numOutputs == 2,
            "inputs/outputs are " + num(e.numInputs) + "/" + num(e.numOutputs));
    // The editor flag comes with the editor; nothing else may be set.
    require((e.flags & ~effFlagsHasEditor) == kFlags, "flags are " + num(e.flags));
    require(e.uniqueID == vstFourCC('Q', 'D', 'W', 'M'), "unique id is " + num(e.uniqueID));
    require(e.version == 1, "version is " + num(e.version));
    require(e.initialDelay == 0, "initial delay is " + num(e.initialDelay));
    require(e.processReplacing != nullptr && e.process != nullptr && e.dispatcher != nullptr,
            "a function pointer is missing");
}

void checkIdentity(const Instance& p, std::FILE* texts) {
    require(p.text(effGetEffectName) == "Tarvik", "effect name is \"" + p.text(effGetEffectName) + "\"");
    require(p.text(effGetProductString) == "Tarvik", "product is \"" + p.text(effGetProductString) + "\"");
    require(p.text(effGetVendorString) == "Morvath Audio",
            "vendor is \"" + p.text(effGetVendorString) + "\"");
    require(p.dispatch(effGetVendorVersion) == 1, "vendor version is not 1");
    require(p.dispatch(effGetPlugCategory) == kPlugCategSynth, "category is not synth");
    require(p.dispatch(effGetVstVersion) == 2400, "VST version is not 2400");
    const struct {
        const char* text;
        VstIntPtr answer;
    } canDos[] = {{"receiveVstEvents", 1},
                  {"receiveVstMidiEvent", 1},
                  {"receiveVstEvents ", -1},
                  {"sendVstEvents", -1},
                  {"", -1}};
    for (const auto& c : canDos) {
        char text[64];
        std::strcpy(text, c.text);
        require(p.dispatch(effCanDo, 0, 0, text) == c.answer,
                std::string("canDo \"") + c.text + "\" is wrong");
    }
    VstPinProperties pin{};
    require(p.dispatch(effGetOutputProperties, 1, 0, &pin) == 1 && std::string(pin.label) == "Vstx 2",
            "output 1 is not \"Vstx 2\"");
    require(p.dispatch(effGetOutputProperties, 2, 0, &pin) == 0, "output 2 exists");
    if (texts) std::fprintf(texts, "flags %d\n", static_cast<int>(p.aeffect().flags));
}

// Names, labels and displays along each parameter's range; values read back.
void checkParameters(const Instance& p, std::FILE* texts) {
    const struct {
        int index;
        const char* name;
    } names[] = {{0, "Osc1-Semi"}, {21, "Flt-Res"}, {42, "Dual Voice"}, {48, "Mod-Frq"}, {58, "Ch-Mod"}};
    for (const auto& n : names)
        require(p.text(effGetParamName, n.index) == n.name,
                "parameter " + num(n.index) + " is not " + n.name);
    require(p.text(effGetParamName, kParams).empty(), "parameter 59 has a name");
    AEffect& e = p.aeffect();
    for (int i = 0; i < kParams; ++i) {
        const std::string name = p.text(effGetParamName, i);
        require(!name.empty() && name.size() < 32, "parameter " + num(i) + " has no proper name");
        if (texts)
            std::fprintf(texts, "param %d %s [%s]", i, name.c_str(), p.text(effGetParamLabel, i).c_str());
        for (float v : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            e.setParameter(&e, i, v);
            require(e.getParameter(&e, i) == v, "parameter " + num(i) + " does not read back");
            if (texts) std::fprintf(texts, " %s", p.text(effGetParamDisplay, i).c_str());
        }
        if (texts) std::fprintf(texts, "\n");
    }
}

void checkPrograms(const Instance& p, std::FILE* texts) {
    for (int i = 0; i < kPrograms; ++i) {
        char name[256] = {};
        require(
            p.dispatch(effGetProgramNameIndexed, i, 0, name) == 1 && name[0] != 0 && std::strlen(name) <= 24,
            "program " + num(i) + " has no proper name");
        if (texts) std::fprintf(texts, "program %d %s\n", i, name);
    }
    char name[256] = {};
    require(p.dispatch(effGetProgramNameIndexed, kPrograms, 0, name) == 0, "program 96 exists");
    p.dispatch(effSetProgram, 0, 5);
    require(p.dispatch(effGetProgram) == 5, "program 5 is not selected");
    require(p.text(effGetProgramName) == p.text(effGetProgramNameIndexed, 5),
            "current name is not program 5's");
}

std::vector<unsigned char> chunkOf(const Instance& p) {
    void* data = nullptr;
    const VstIntPtr size = p.dispatch(effGetChunk, 0, 0, &data);
    require(size == kChunkSize && data != nullptr, "bank chunk is " + num(size) + " bytes");
    const auto* bytes = static_cast<const unsigned char*>(data);
    return {bytes, bytes + size};
}

// A bank saved, changed, restored and saved again is the same bytes.
void checkChunk(const Instance& p) {
    AEffect& e = p.aeffect();
    p.dispatch(effSetProgram, 0, 7);
    e.setParameter(&e, 21, 0.3f);
    std::vector<unsigned char> saved = chunkOf(p);
    p.dispatch(effSetProgram, 0, 2);
    e.setParameter(&e, 21, 0.9f);
    char renamed[] = "Renamed";
    p.dispatch(effSetProgramName, 0, 0, renamed);
    require(chunkOf(p) != saved, "the chunk does not follow changes");
    p.dispatch(effSetChunk, 0, static_cast<VstIntPtr>(saved.size()), saved.data());
    require(chunkOf(p) == saved, "the chunk does not round-trip byte for byte");
    require(p.dispatch(effGetProgram) == 7, "the chunk did not restore program 7");
    require(e.getParameter(&e, 21) == 0.3f, "the chunk did not restore Flt-Res");
}

struct Block {
    std::vector<float> left, right;
};

Block renderBlock(const Instance& p, const std::vector<MidiMessage>& midi, int32_t frames,
                  bool accumulate = false, float prefill = 0.0f) {
    Block b{std::vector<float>(frames, prefill), std::vector<float>(frames, prefill)};
    p.sendMidi(midi);
    p.render(b.left.data(), b.right.data(), frames, accumulate);
    return b;
}

// A note at offset 100 of a 256-frame block sounds from frame 100 on.
void checkMidiTiming(PluginEntry entry) {
    Instance p(entry, 44100.0f, 256);
    require(p.ok(), "no plug-in");
    const Block b = renderBlock(p, {{100, 0x90, 60, 100}}, 256);
    for (int j = 0; j < 100; ++j)
        require(b.left[j] == 0.0f && b.right[j] == 0.0f, "sound before the note, at frame " + num(j));
    require(b.left[100] != 0.0f || b.right[100] != 0.0f, "the note does not sound at frame 100");
}

Block renderChord(PluginEntry entry, int32_t frames, bool accumulate, float prefill) {
    Instance p(entry, 48000.0f, frames);
    require(p.ok(), "no plug-in");
    p.dispatch(effSetProgram, 0, 3);
    Block all;
    for (int i = 0; i < 20; ++i) {
        std::vector<MidiMessage> midi;
        if (i == 0) midi = {{0, 0x90, 48, 110}, {10, 0x90, 55, 90}, {20, 0x90, 64, 100}};
        if (i == 12) midi = {{0, 0x80, 48, 0}, {5, 0x80, 55, 0}, {9, 0x80, 64, 0}};
        const Block b = renderBlock(p, midi, frames, accumulate, prefill);
        all.left.insert(all.left.end(), b.left.begin(), b.left.end());
        all.right.insert(all.right.end(), b.right.begin(), b.right.end());
    }
    return all;
}

// A chord renders finite, audible and bounded; the accumulating call adds
// the same signal to what the buffers held.
void checkRender(PluginEntry entry) {
    const Block replaced = renderChord(entry, 480, false, 0.0f);
    double peak = 0.0;
    for (const std::vector<float>* channel : {&replaced.left, &replaced.right})
        for (float v : *channel) {
            require(std::isfinite(v), "the render is not finite");
            peak = std::fmax(peak, std::fabs(v));
        }
    require(peak > 0.01 && peak < 8.0, "the render peaks at " + std::to_string(peak));
    const Block added = renderChord(entry, 480, true, 0.5f);
    for (size_t j = 0; j < replaced.left.size(); ++j)
        require(added.left[j] == 0.5f + replaced.left[j] && added.right[j] == 0.5f + replaced.right[j],
                "the accumulating call differs from the replacing one at frame " +
                    num(static_cast<long long>(j)));
}

#if defined(__SSE2__)
// Whatever denormal mode the host leaves set, the sound is the same and the
// host gets its own mode back.
void checkFloatMode(PluginEntry entry) {
    constexpr unsigned kFlushBits = 0x8040;  // flush-to-zero, denormals-are-zero
    const unsigned original = _mm_getcsr();
    Block blocks[2];
    for (int pass = 0; pass < 2; ++pass) {
        const unsigned host = pass == 0 ? (original & ~kFlushBits) : (original | kFlushBits);
        _mm_setcsr(host);
        Instance p(entry, 44100.0f, 512);
        p.dispatch(effSetProgram, 0, 11);
        for (int i = 0; i < 8; ++i) {
            const Block b = renderBlock(
                p, i == 0 ? std::vector<MidiMessage>{{3, 0x90, 67, 100}} : std::vector<MidiMessage>{}, 512);
            blocks[pass].left.insert(blocks[pass].left.end(), b.left.begin(), b.left.end());
            require(_mm_getcsr() == host, "the host's MXCSR was not restored");
        }
    }
    _mm_setcsr(original);
    require(blocks[0].left == blocks[1].left, "the host's denormal mode changes the sound");

    // A volume of 1e-40 is a denormal: flushed, a note without noise is exact
    // silence, even when the host keeps denormals.
    _mm_setcsr(original & ~kFlushBits);
    Instance p(entry, 44100.0f, 512);
    p.aeffect().setParameter(&p.aeffect(), 44, 0.0f);
    p.aeffect().setParameter(&p.aeffect(), 47, 1e-20f);
    const Block b = renderBlock(p, {{0, 0x90, 60, 127}}, 512);
    _mm_setcsr(original);
    for (int j = 0; j < 512; ++j)
        require(b.left[j] == 0.0f && b.right[j] == 0.0f, "denormals are not flushed in the audio call");
}
#else
void checkFloatMode(PluginEntry) {}
#endif

}  // namespace

std::string runHostChecks(const PluginLibrary& library, std::FILE* texts) {
    try {
        PluginEntry entry = nullptr;
        checkEntry(library, entry);
        {
            Instance p(entry, 44100.0f, 512);
            require(p.ok(), "the entry point returned no plug-in");
            checkRecord(p.aeffect());
            checkIdentity(p, texts);
            checkParameters(p, texts);
            checkPrograms(p, texts);
            checkChunk(p);
        }
        checkMidiTiming(entry);
        checkRender(entry);
        checkFloatMode(entry);
        return "";
    } catch (const CheckFailed& failure) {
        return failure.reason;
    }
}
