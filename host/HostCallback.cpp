#include "HostCallback.h"

#include <cstdio>
#include <cstring>

#include "PluginInstance.h"

namespace hostkit {

VstIntPtr HostCallback::answer(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kHostVersion : 0;
}

VstIntPtr VSTCALLBACK routingCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                      void* ptr, float opt) {
    HostCallback* host = PluginInstance::answersFor(effect);
    if (host == nullptr) return versionCallback(effect, opcode, index, value, ptr, opt);
    try {
        return host->answer(effect, opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;  // the plug-in's C caller cannot take an exception
    }
}

VstIntPtr VSTCALLBACK versionCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kHostVersion : 0;
}

VstIntPtr VSTCALLBACK silentCallback(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

VstIntPtr answerString(void* ptr, const char* text) {
    if (ptr == nullptr) return 0;
    std::snprintf(static_cast<char*>(ptr), kVstMaxVendorStrLen, "%s", text);
    return 1;
}

VstIntPtr answerCanDo(const void* ptr, std::initializer_list<const char*> abilities) {
    if (ptr == nullptr) return 0;
    for (const char* ability : abilities)
        if (std::strcmp(static_cast<const char*>(ptr), ability) == 0) return 1;
    return 0;
}

}  // namespace hostkit
