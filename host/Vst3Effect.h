// A VST 3 plug-in presented through the AEffect record, so every host of the
// kit that drives VST 2.4 (tarvik-render, its state files, the tests' hosts)
// drives a VST 3 bundle unchanged: the dispatcher's opcodes become the
// component's and controller's calls, effProcessEvents' MIDI becomes note
// events and mapped parameter changes, the chunk is the component's state.
// effClose deletes the record and unloads the module, as a VST 2 plug-in
// deletes itself. Threads as for PluginInstance.
#pragma once

#include <string>
#include <vector>

#include "PluginLibrary.h"
#include "Vst3Instance.h"
#include "VstAbi.h"

namespace hostkit {

// A Tarvik class id carries the VST 2 id in bytes 4..7 after this mark, so
// the same state files load into either format.
constexpr char kVst2IdMark[4] = {'V', 'S', 'T', 'S'};

// A path naming a VST 3 bundle or module (by its .vst3 ending, a trailing separator allowed).
bool isVst3Path(const std::string& path);

class Vst3Effect {
public:
    // The record, or null with error set (one line) when the bundle cannot be used.
    static AEffect* open(const std::string& bundle, std::string& error);
    // The instance behind a record open() gave.
    static Vst3Instance* instanceOf(AEffect* effect);
    // For hosts that take an entry point: each call of the entry opens `bundle`
    // anew (the bundle of the latest call of entryFor). Null records when it cannot.
    static PluginEntry entryFor(const std::string& bundle);

private:
    Vst3Effect() = default;
    ~Vst3Effect();  // a view still open is removed first, as hosts close it before the plug-in
    void closeView();
    static VstIntPtr VSTCALLBACK dispatcher(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt);
    static void VSTCALLBACK processReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 frames);
    static void VSTCALLBACK processAdding(AEffect* e, float** inputs, float** outputs, VstInt32 frames);
    static void VSTCALLBACK setParameter(AEffect* e, VstInt32 index, float value);
    static float VSTCALLBACK getParameter(AEffect* e, VstInt32 index);
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    // The id of VST 2 index i: the plug-in's parameters that are neither hidden nor the program change.
    bool idOf(VstInt32 index, v3_param_id& id) const;
    void putText(void* ptr, const std::string& text, size_t size) const;
    int32_t currentProgram() const;

    AEffect effect{};
    Vst3Instance instance;
    std::vector<v3_param_id> visible;
    std::vector<uint8_t> chunk;  // the last effGetChunk's bytes
    std::vector<float> scratch;  // the accumulating call's
    double sampleRate = 44100.0;
    int32_t blockSize = 1024;
    v3_plugin_view** view = nullptr;
    Vst3RunLoop runLoop;
    ERect viewRect{};
};

}  // namespace hostkit
