// The exported entry point of the plug-in binary, its only source file
// outside the face's library: hosts look up VSTPluginMain, older ones main or
// Main. The binary's plug-in carries the panel.
#include "VstXSynth.h"

#if defined(_WIN32)
#define TARVIK_EXPORT extern "C" __declspec(dllexport)
#else
#define TARVIK_EXPORT extern "C" __attribute__((visibility("default")))
#endif

TARVIK_EXPORT AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback audioMaster) {
    return createPlugin(audioMaster, &createTarvikEditor);
}

#if !defined(_WIN32)
// Windows builds export these two names through the .def file.
TARVIK_EXPORT AEffect* Main(audioMasterCallback audioMaster) { return VSTPluginMain(audioMaster); }
TARVIK_EXPORT AEffect* main_plugin(audioMasterCallback audioMaster) __asm__("main");
TARVIK_EXPORT AEffect* main_plugin(audioMasterCallback audioMaster) { return VSTPluginMain(audioMaster); }
#endif
