// The VST 2.4 face: the plug-in object the host talks to, each opcode mapped
// onto the instrument core. Thread rules are the core's (Instrument.h): the
// audio calls on the host's audio thread, the others on any other thread.
#pragma once

#include <memory>

#include "AudioEffectX.h"
#include "Instrument.h"

constexpr int kHostTextCapacity =
    25;  // bytes of the longest text a host asks for: 24 characters + terminator
constexpr int kParameterLabelBytes = kVstMaxParamStrLen + 1;  // "Unknown ", and "%.6f" of 0..2
constexpr int kParameterNameBytes = Instrument::kLongestNameText + 1;

class VstXSynth;

// The editor window the host drives and the hooks the instrument calls;
// usually one object. The plug-in hands the editor to setEditor, which owns it.
struct EditorParts {
    AEffEditor* editor = nullptr;
    EditorHooks* hooks = nullptr;
};

// Called once, at the end of the plug-in's construction.
using EditorFactory = EditorParts (*)(VstXSynth& synth);

// The panel editor (VstEditor.cpp), linked into the plug-in binary only.
EditorParts createTarvikEditor(VstXSynth& synth);

// What the entry point does: null for a host that answers no version (or
// none at all), for no memory, or for any exception; else the new plug-in's
// record, with the editor makeEditor builds (none if null).
AEffect* createPlugin(audioMasterCallback audioMaster, EditorFactory makeEditor);
// The face without a panel, as an entry point, for programs that link the
// face's library instead of loading the binary (tests, benchmarks, the soak).
AEffect* VSTCALLBACK shellEntry(audioMasterCallback audioMaster);

class VstXSynth : public AudioEffectX, private InstrumentListener {
public:
    // makeEditor: builds the editor at the end of construction; none if null.
    // core: the instrument to show the host (a test's, watching its seams); a new one if null.
    explicit VstXSynth(audioMasterCallback audioMaster, EditorFactory makeEditor = nullptr,
                       std::unique_ptr<Instrument> core = nullptr);
    ~VstXSynth() override;

    Instrument& core() { return *instrument; }
    const Instrument& core() const { return *instrument; }

    void setParameter(VstInt32 index, float value) override { instrument->setParameter(index, value); }
    float getParameter(VstInt32 index) override { return instrument->parameter(index); }
    void setProgram(VstInt32 program) override { instrument->setProgram(program); }
    VstInt32 getProgram() override { return instrument->program(); }
    // The string getters write at most the longest text they produce by
    // design, terminator included:
    // the label "Unknown ", 9 bytes;
    void getParameterLabel(VstInt32 index, char* label) override;
    // the value as "%.6f" of 0..2 (values are held to range), 9 bytes;
    void getParameterDisplay(VstInt32 index, char* text) override;
    // the longest name, "Dual Voice", 11 bytes;
    void getParameterName(VstInt32 index, char* text) override;

    void setSampleRate(float rate) override;
    void setProgramName(char* name) override { instrument->setProgramName(name); }
    // a program name, 25 bytes (24 characters);
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool copyProgram(VstInt32 destination) override { return instrument->copyProgram(destination); }
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;

    VstInt32 processEvents(VstEvents* events) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    // The editor's edits go through the core's panel link; a host calling
    // this gets the panel's behaviour (the wheel bends at once), unreported.
    void setParameterAutomated(VstInt32 index, float value) override;

    // the output's label "Vstx 1" or "Vstx 2", 7 bytes;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    // the product and vendor names of Identity.h, with their terminators.
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;

private:
    // The panel's requests of the host. Its gestures on host parameters
    // reach the host as an edit it can record; the panel's own settings
    // (wheel, voices, bend range) are no host parameters.
    void beginEdit(int32_t index) override;
    void performEdit(int32_t index, float value) override;
    void endEdit(int32_t index) override;
    void updateDisplay() override { callHost(audioMasterUpdateDisplay); }
    bool resizeWindow(int32_t width, int32_t height) override {
        return callHost(audioMasterSizeWindow, width, height) != 0;
    }

    std::unique_ptr<Instrument> instrument;
};
