// What a host answers when the plug-in calls it (audioMasterCallback). A host
// derives from HostCallback and overrides answer() for the questions it takes
// (time info, sample rate, sizeWindow, ...); the base answers
// audioMasterVersion with kHostVersion and everything else with 0.
// answer() runs on whatever thread the plug-in calls from, the audio thread
// included (audioMasterGetTime): overrides called there must not allocate or lock.
#pragma once

#include <initializer_list>

#include "VstAbi.h"

namespace hostkit {

constexpr VstIntPtr kHostVersion = 2400;

class HostCallback {
public:
    virtual ~HostCallback() = default;
    virtual VstIntPtr answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                             float opt);
};

// The callback PluginInstance hands to the entry point: it passes each call to
// the HostCallback of the instance the plug-in belongs to (the one being
// created while the entry point runs), and lets no exception reach the plug-in.
VstIntPtr VSTCALLBACK routingCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                      void* ptr, float opt);
// For plug-ins created directly: answers audioMasterVersion with kHostVersion, else 0.
VstIntPtr VSTCALLBACK versionCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                      void* ptr, float opt);
// A host too old for VST 2: answers 0 to everything.
VstIntPtr VSTCALLBACK silentCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                     void* ptr, float opt);

// audioMasterGetVendorString / GetProductString: text into ptr, 1; 0 without ptr.
VstIntPtr answerString(void* ptr, const char* text);
// audioMasterCanDo: 1 when ptr names one of the host's abilities.
VstIntPtr answerCanDo(const void* ptr, std::initializer_list<const char*> abilities);

}  // namespace hostkit
