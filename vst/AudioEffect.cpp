#include "AudioEffect.h"

#include <cstring>

#include "DenormalGuard.h"

namespace {

// The host may pass any AEffect pointer; only ours carry our object.
AudioEffect* effectOf(AEffect* e) {
    if (e == nullptr || e->magic != kEffectMagic) return nullptr;
    return static_cast<AudioEffect*>(e->object);
}

VstIntPtr VSTCALLBACK dispatchEffect(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                     float opt) {
    AudioEffect* effect = effectOf(e);
    if (effect == nullptr) return 0;
    const DenormalGuard guard(opcode == effProcessEvents);  // events may map parameters: same mode as audio
    try {
        if (opcode == effClose) {
            effect->dispatcher(opcode, index, value, ptr, opt);
            e->object = nullptr;
            delete effect;
            return 1;
        }
        return effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

void VSTCALLBACK processEffect(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
    AudioEffect* effect = effectOf(e);
    if (effect == nullptr || outputs == nullptr || frames <= 0) return;
    const DenormalGuard guard;
    try {
        effect->process(inputs, outputs, frames);
    } catch (...) {
    }
}

void VSTCALLBACK processReplacingEffect(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
    AudioEffect* effect = effectOf(e);
    if (effect == nullptr || outputs == nullptr || frames <= 0) return;
    const DenormalGuard guard;
    try {
        effect->processReplacing(inputs, outputs, frames);
    } catch (...) {
    }
}

void VSTCALLBACK setParameterEffect(AEffect* e, VstInt32 index, float value) {
    AudioEffect* effect = effectOf(e);
    if (effect == nullptr) return;
    try {
        effect->setParameter(index, value);
    } catch (...) {
    }
}

float VSTCALLBACK getParameterEffect(AEffect* e, VstInt32 index) {
    AudioEffect* effect = effectOf(e);
    if (effect == nullptr) return 0.0f;
    try {
        return effect->getParameter(index);
    } catch (...) {
        return 0.0f;
    }
}

}  // namespace

void vstCopyString(char* destination, const char* source, int capacity) {
    if (destination == nullptr || capacity <= 0) return;
    if (source == nullptr) source = "";
    int i = 0;
    for (; i < capacity - 1 && source[i] != 0; ++i) destination[i] = source[i];
    destination[i] = 0;
}

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster) {
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffect;
    cEffect.process = processEffect;
    cEffect.setParameter = setParameterEffect;
    cEffect.getParameter = getParameterEffect;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = 0;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = vstFourCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEffect;
    cEffect.processDoubleReplacing = nullptr;
}

AudioEffect::~AudioEffect() { delete editor; }

void AudioEffect::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    if (audioMaster == nullptr) return 0;
    return audioMaster(&cEffect, opcode, index, value, ptr, opt);
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    const bool paramInRange = index >= 0 && index < cEffect.numParams;
    switch (opcode) {
        case effOpen: open(); return 0;
        case effClose: close(); return 0;
        case effSetProgram:
            if (value >= 0 && value < cEffect.numPrograms) setProgram(static_cast<VstInt32>(value));
            return 0;
        case effGetProgram: return getProgram();
        case effSetProgramName:
            if (ptr != nullptr) setProgramName(static_cast<char*>(ptr));
            return 0;
        case effGetProgramName:
            if (ptr != nullptr) getProgramName(static_cast<char*>(ptr));
            return 0;
        case effGetParamLabel:
            if (ptr == nullptr) return 0;
            if (paramInRange)
                getParameterLabel(index, static_cast<char*>(ptr));
            else
                static_cast<char*>(ptr)[0] = 0;
            return 0;
        case effGetParamDisplay:
            if (ptr == nullptr) return 0;
            if (paramInRange)
                getParameterDisplay(index, static_cast<char*>(ptr));
            else
                static_cast<char*>(ptr)[0] = 0;
            return 0;
        case effGetParamName:
            if (ptr == nullptr) return 0;
            if (paramInRange)
                getParameterName(index, static_cast<char*>(ptr));
            else
                static_cast<char*>(ptr)[0] = 0;
            return 0;
        case effSetSampleRate: setSampleRate(opt); return 0;
        case effSetBlockSize: setBlockSize(static_cast<VstInt32>(value)); return 0;
        case effMainsChanged:
            if (value != 0)
                resume();
            else
                suspend();
            return 0;
        case effEditGetRect:
            if (ptr == nullptr) return 0;
            if (editor == nullptr) {
                *static_cast<ERect**>(ptr) = nullptr;
                return 0;
            }
            return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        case effEditOpen: return (editor != nullptr && editor->open(ptr)) ? 1 : 0;
        case effEditClose:
            if (editor != nullptr) editor->close();
            return 0;
        case effEditIdle:
            if (editor != nullptr) editor->idle();
            return 0;
        case effGetChunk:
            if (ptr == nullptr) return 0;
            return getChunk(static_cast<void**>(ptr), index != 0);
        case effSetChunk:
            if (ptr == nullptr || value <= 0) return setChunk(ptr, 0, index != 0);
            return setChunk(ptr, value > 0x7fffffff ? 0x7fffffff : static_cast<VstInt32>(value), index != 0);
        default: return 0;
    }
}
