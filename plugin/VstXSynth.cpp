#include "VstXSynth.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Identity.h"

AEffect* createPlugin(audioMasterCallback audioMaster, EditorFactory makeEditor) {
    if (audioMaster == nullptr) return nullptr;
    try {
        if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
        VstXSynth* synth = new (std::nothrow) VstXSynth(audioMaster, makeEditor);
        return synth != nullptr ? synth->getAeffect() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

AEffect* VSTCALLBACK shellEntry(audioMasterCallback audioMaster) {
    return createPlugin(audioMaster, nullptr);
}

VstXSynth::VstXSynth(audioMasterCallback audioMaster, EditorFactory makeEditor,
                     std::unique_ptr<Instrument> core)
    : AudioEffectX(audioMaster, kNumPrograms, kHostParamCount),
      instrument(core != nullptr ? std::move(core) : std::make_unique<Instrument>()) {
    curProgram = 0;
    instrument->setListener(this);
    if (audioMaster != nullptr) {
        setNumInputs(0);
        setNumOutputs(2);
        canProcessReplacing();
        programsAreChunks();
        isSynth();
        setUniqueID(identity::kUniqueId);
    }
    // setEditor raises effFlagsHasEditor; without an editor the flag stays off.
    if (makeEditor != nullptr) {
        const EditorParts parts = makeEditor(*this);
        instrument->setEditorHooks(parts.hooks);
        setEditor(parts.editor);
    }
}

// Members go first (the instrument and its engine), then the base deletes the editor.
VstXSynth::~VstXSynth() = default;

void VstXSynth::setSampleRate(float rate) {
    if (std::isfinite(rate) && rate > 0.0f) AudioEffectX::setSampleRate(rate);
    instrument->setSampleRate(rate);
}

void VstXSynth::setParameterAutomated(VstInt32 index, float value) {
    if (index == kPitchWheelIndex)
        instrument->setWheel(value);
    else
        instrument->setParameter(index, value);
}

void VstXSynth::beginEdit(int32_t index) {
    if (index >= 0 && index < kHostParamCount) callHost(audioMasterBeginEdit, index);
}

void VstXSynth::performEdit(int32_t index, float value) {
    if (index >= 0 && index < kHostParamCount) callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void VstXSynth::endEdit(int32_t index) {
    if (index >= 0 && index < kHostParamCount) callHost(audioMasterEndEdit, index);
}

void VstXSynth::getParameterLabel(VstInt32 index, char* label) {
    if (label == nullptr) return;
    vstCopyString(label, index >= 0 && index < kParamStoreSize ? "Unknown " : "", kParameterLabelBytes);
}

void VstXSynth::getParameterDisplay(VstInt32 index, char* text) {
    if (text == nullptr) return;
    char printed[64] = "";
    if (index >= 0 && index < kParamStoreSize)
        std::snprintf(printed, sizeof printed, "%.06f", static_cast<double>(instrument->parameter(index)));
    vstCopyString(text, printed, kParameterLabelBytes);
}

void VstXSynth::getParameterName(VstInt32 index, char* text) {
    if (text != nullptr) Instrument::parameterName(index, text, kParameterNameBytes);
}

void VstXSynth::getProgramName(char* name) {
    if (name != nullptr) instrument->programName(instrument->program(), name, kVstMaxProgNameLen + 1);
}

bool VstXSynth::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text) {
    return instrument->programName(index, text, kVstMaxProgNameLen + 1);
}

VstInt32 VstXSynth::getChunk(void** data, bool /*isPreset*/) {
    if (data == nullptr) return 0;
    const uint8_t* state = nullptr;
    const size_t size = instrument->saveState(state);
    *data = const_cast<uint8_t*>(state);
    return static_cast<VstInt32>(size);
}

// The chunk's size when it was taken; 0, and nothing changed, when it was
// refused (no data, or shorter than its header).
VstInt32 VstXSynth::setChunk(void* data, VstInt32 byteSize, bool /*isPreset*/) {
    if (data == nullptr || byteSize <= 0) return 0;
    const StateLoad load =
        instrument->loadState(static_cast<const uint8_t*>(data), static_cast<size_t>(byteSize));
    return load.loaded ? kChunkSize : 0;
}

VstInt32 VstXSynth::processEvents(VstEvents* events) {
    instrument->claimAudioThread();
    const int32_t count = events != nullptr ? events->numEvents : 0;
    // The host's list runs past the two entries the record declares.
    VstEvent* const* list = events != nullptr ? events->events : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const VstEvent* e = list[i];
        if (e == nullptr || e->type != kVstMidiType) continue;
        const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
        uint8_t bytes[3];
        std::memcpy(bytes, m->midiData, sizeof bytes);
        instrument->queueMidi(m->deltaFrames, bytes, sizeof bytes);
    }
    return 1;
}

void VstXSynth::processReplacing(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
    instrument->process(outputs, sampleFrames);
}

void VstXSynth::process(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
    instrument->processAdding(outputs, sampleFrames);
}

bool VstXSynth::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    if (properties == nullptr || index < 0 || index > 1) return false;
    std::snprintf(properties->label, sizeof properties->label, "Vstx %1d", static_cast<int>(index) + 1);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

bool VstXSynth::getEffectName(char* name) {
    vstCopyString(name, identity::kProduct, kVstMaxEffectNameLen);
    return true;
}

bool VstXSynth::getVendorString(char* text) {
    vstCopyString(text, identity::kVendor, kVstMaxVendorStrLen);
    return true;
}

bool VstXSynth::getProductString(char* text) {
    vstCopyString(text, identity::kProduct, kVstMaxProductStrLen);
    return true;
}

VstInt32 VstXSynth::getVendorVersion() { return identity::kVendorVersion; }

VstInt32 VstXSynth::canDo(char* text) {
    if (text == nullptr) return -1;
    if (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0) return 1;
    return -1;
}
