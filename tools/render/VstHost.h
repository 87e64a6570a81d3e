// One VST 2.4 plug-in loaded from a shared object, with the host callback it
// talks back to. Single-threaded: every call comes from the render thread.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "PluginInstance.h"
#include "RenderTarget.h"

// The transport record of audioMasterGetTime, which our ABI header leaves out.
struct VstTimeInfo {
    double samplePos;  // frames since the start of the render
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;
};
static_assert(sizeof(VstTimeInfo) == 88, "VstTimeInfo layout");
constexpr VstInt32 kVstTransportPlaying = 1 << 1;

// Thrown when the plug-in cannot be loaded or used; what() is one line.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PluginHost : public hostkit::HostCallback, public RenderTarget {
public:
    // Loads, opens and prepares the plug-in for the given rate and block size.
    PluginHost(const std::string& path, int sampleRate, int blockSize, bool logCallbacks);
    ~PluginHost() override;
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);

    int numParams() const { return effect->numParams; }
    int numPrograms() const { return effect->numPrograms; }
    int numInputs() const override { return effect->numInputs; }
    int numOutputs() const override { return effect->numOutputs; }
    bool hasChunks() const { return (effect->flags & effFlagsProgramChunks) != 0; }
    VstInt32 uniqueId() const { return effect->uniqueID; }
    VstInt32 version() const { return effect->version; }

    std::string effectName();
    std::string vendorString();
    std::string productString();
    std::string paramName(int index);
    std::string paramDisplay(int index);
    std::string paramLabel(int index);
    std::string programName(int index) { return instance.programName(index); }

    float getParameter(int index) { return effect->getParameter(effect, index); }
    void setParameter(int index, float value) { effect->setParameter(effect, index, value); }
    void setProgram(int index) { dispatch(effSetProgram, 0, index); }
    int currentProgram() { return static_cast<int>(dispatch(effGetProgram)); }

    // By hostkit::findByNameOrNumber's rule; -1 if none.
    int findParameter(const std::string& nameOrIndex);
    int findProgram(const std::string& nameOrIndex);

    // The instance, for the code all our hosts share (the state files).
    const hostkit::PluginInstance& plugin() const { return instance; }

    // effMainsChanged and effStartProcess / effStopProcess around a render.
    void start() override;
    void stop() override;

    void processEvents(VstEvents* events) override { dispatch(effProcessEvents, 0, 0, events); }
    void process(float** inputs, float** outputs, int frames) override;

    // Transport position the host reports through audioMasterGetTime.
    void setSamplePosition(int64_t frame) override { samplePosition = frame; }

    VstIntPtr answer(AEffect* caller, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                     float opt) override;

private:
    void logCallback(VstInt32 opcode, void* ptr);
    std::string readString(VstInt32 opcode, VstInt32 index);

    hostkit::PluginLibrary library;
    hostkit::PluginInstance instance;  // closed before the library goes
    AEffect* effect = nullptr;
    int sampleRate;
    int blockSize;
    bool logCallbacks;
    bool running = false;
    int64_t samplePosition = 0;
    std::vector<bool> callbacksLogged;
    VstTimeInfo timeInfo{};
};
