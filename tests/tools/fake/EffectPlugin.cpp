// A stereo effect that passes its inputs through, as a user might give
// tarvik-render by mistake: it loads and renders, but plays no notes.
#include <cstring>

#include "VstAbi.h"

namespace {

VstIntPtr VSTCALLBACK dispatcher(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == effGetPlugCategory ? kPlugCategEffect : 0;
}

void VSTCALLBACK processReplacing(AEffect*, float** inputs, float** outputs, VstInt32 frames) {
    for (int c = 0; c < 2; ++c)
        std::memcpy(outputs[c], inputs[c], sizeof(float) * static_cast<size_t>(frames));
}

void VSTCALLBACK setParameter(AEffect*, VstInt32, float) {}
float VSTCALLBACK getParameter(AEffect*, VstInt32) { return 0.0f; }

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback) {
    static AEffect effect = [] {
        AEffect e{};
        e.magic = kEffectMagic;
        e.dispatcher = dispatcher;
        e.setParameter = setParameter;
        e.getParameter = getParameter;
        e.numInputs = 2;
        e.numOutputs = 2;
        e.flags = effFlagsCanReplacing;
        e.uniqueID = 0x46784566;  // 'FxEf'
        e.version = 1;
        e.processReplacing = processReplacing;
        return e;
    }();
    return &effect;
}
