// A minimal host for tests on the host kit: loads the plug-in through its entry
// point with a callback that answers audioMasterVersion, and drives it through
// the dispatcher and the AEffect's function pointers as a host would.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "PluginInstance.h"
#include "VstAbi.h"
#include "VstXSynth.h"

// Little-endian fields of a state chunk, as tests build and inspect them.
inline int32_t chunkInt(const std::vector<unsigned char>& b, size_t at) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(b.at(at + i)) << (8 * i);
    return static_cast<int32_t>(u);
}
inline void putChunkInt(std::vector<unsigned char>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
}
inline void putChunkFloat(std::vector<unsigned char>& b, size_t at, float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    putChunkInt(b, at, static_cast<int32_t>(u));
}

class TestHost {
public:
    static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt) {
        return hostkit::versionCallback(effect, opcode, index, value, ptr, opt);
    }

    explicit TestHost(float rate = 44100.0f) {
        instance.create(&shellEntry);
        setUp(rate);
    }
    // Creates the plug-in through entry, as a host does, with the test's answers (kept by the caller).
    TestHost(hostkit::PluginEntry entry, hostkit::HostCallback* answers, float rate) {
        instance.create(entry, answers);
        setUp(rate);
    }
    // Adopts a plug-in created by the test (a face on a core watching its seams).
    TestHost(AEffect* created, float rate) {
        instance.adopt(created);
        setUp(rate);
    }
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // The VST face the host sees, and the instrument core behind it.
    VstXSynth& face() const { return *static_cast<VstXSynth*>(effect->object); }
    Instrument& synth() const { return face().core(); }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const {
        return instance.dispatch(opcode, index, value, ptr, opt);
    }

    // A text answer of the dispatcher, read from a generous, pre-filled buffer.
    std::string text(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0) const {
        return instance.text(opcode, index, value);
    }

    // MIDI messages (status, data1, data2, deltaFrames), handed over as one list.
    struct Midi {
        unsigned char status, data1, data2;
        VstInt32 deltaFrames = 0;
    };
    VstIntPtr sendMidi(const std::vector<Midi>& messages) const {
        hostkit::EventList events(messages.size());
        for (const Midi& m : messages) events.add(m.status, m.data1, m.data2, m.deltaFrames);
        return instance.send(events);
    }

    // One block through processReplacing (or the accumulating process).
    void render(std::vector<float>& left, std::vector<float>& right, bool accumulate = false) const {
        float* outputs[2] = {left.data(), right.data()};
        const auto frames = static_cast<VstInt32>(left.size());
        if (accumulate)
            instance.processAccumulating(nullptr, outputs, frames);
        else
            instance.processReplacing(nullptr, outputs, frames);
    }
    void render(VstInt32 frames) const {
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        render(left, right);
    }

    // The state chunk, at least kChunkSize bytes (what the plug-in answered is in chunkSize).
    std::vector<unsigned char> chunk(VstIntPtr* chunkSize = nullptr) const {
        void* data = nullptr;
        const VstIntPtr size = instance.getChunk(&data);
        if (chunkSize != nullptr) *chunkSize = size;
        std::vector<unsigned char> bytes(static_cast<size_t>(std::max<VstIntPtr>(size, kChunkSize)), 0);
        if (data != nullptr && size > 0) std::memcpy(bytes.data(), data, static_cast<size_t>(size));
        return bytes;
    }
    VstIntPtr setChunk(std::vector<unsigned char> bytes) const {
        return instance.setChunk(bytes.data(), bytes.size());
    }

    AEffect* effect = nullptr;

private:
    void setUp(float rate) {
        effect = instance.aeffect();
        if (effect != nullptr) instance.prepare(rate, 512);
    }

    hostkit::PluginInstance instance;
};

// An instrument that writes down what reaches the engine, in order: render
// slices ("render 100") and notes ("on 60 100", "off 60").
class RecordingInstrument : public Instrument {
public:
    using Instrument::engineOwnership;
    std::vector<std::string> log;

protected:
    void renderSlice(int32_t frames, float* const outputs[2]) override {
        log.push_back("render " + std::to_string(frames));
        Instrument::renderSlice(frames, outputs);
    }
    void noteEvent(int8_t key, int8_t velocity, bool on) override {
        log.push_back(on ? "on " + std::to_string(key) + " " + std::to_string(velocity)
                         : "off " + std::to_string(key));
        Instrument::noteEvent(key, velocity, on);
    }
};

// A recording instrument behind its VST face. Made with new; getAeffect
// builds the face, which owns it from then on (the host's close deletes both).
class RecordingSynth : public RecordingInstrument {
public:
    AEffect* getAeffect() {
        if (face == nullptr)
            face = new VstXSynth(&TestHost::callback, nullptr, std::unique_ptr<Instrument>(this));
        return face->getAeffect();
    }

private:
    VstXSynth* face = nullptr;
};
