#include "VstXSynth.h"

#include "FactoryBank.h"
#include "ParameterTable.h"

#include <cstdio>
#include <cstring>

VstXSynth::VstXSynth(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kHostParamCount),
      engine(factoryBank(), parameterTable()),
      programs(engine.getPrograms()) {
    engine.owner = this;
    if (audioMaster != nullptr) {
        setNumInputs(0);
        setNumOutputs(2);
        canProcessReplacing();
        programsAreChunks();
        isSynth();
        setUniqueID(vstFourCC('Q', 'D', 'W', 'M'));
    }
}

VstXSynth::~VstXSynth() = default;

void VstXSynth::setSampleRate(float rate) {
    AudioEffectX::setSampleRate(rate);
    engine.setSampleRate(rate);
    engine.reset();
    engine.refreshParameters();
}

void VstXSynth::processReplacing(float**, float** outputs, VstInt32 sampleFrames) {
    engine.render(sampleFrames, outputs);
}

void VstXSynth::process(float**, float** outputs, VstInt32 sampleFrames) {
    (void)outputs;
    (void)sampleFrames;
}

void VstXSynth::setParameter(VstInt32 index, float value) {
    if (index < 0 || index >= engine.paramCapacity) return;
    engine.paramValues[static_cast<size_t>(index)] = value;
    engine.setParameter(index, value);
}

float VstXSynth::getParameter(VstInt32 index) {
    if (index < 0 || index >= engine.paramCapacity) return 0.0f;
    return engine.paramValues[static_cast<size_t>(index)];
}

bool VstXSynth::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    if (index < 0 || index > 1) return false;
    std::snprintf(properties->label, sizeof(properties->label), "Vstx %1d", index + 1);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

bool VstXSynth::getEffectName(char* name) {
    vstCopyString(name, "Tarvik", kVstMaxEffectNameLen);
    return true;
}

bool VstXSynth::getVendorString(char* text) {
    vstCopyString(text, "Morvath Audio", kVstMaxVendorStrLen);
    return true;
}

bool VstXSynth::getProductString(char* text) {
    vstCopyString(text, "Tarvik", kVstMaxProductStrLen);
    return true;
}

VstInt32 VstXSynth::canDo(char* text) {
    if (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0) return 1;
    return -1;
}
