// The exported entry point: hosts look up VSTPluginMain, older ones main or Main.
#include <new>

#include "VstXSynth.h"

// Only the plug-in binary links the editor; the shell library has none.
#if defined(TARVIK_WITH_EDITOR)
constexpr EditorFactory kEditorFactory = &createTarvikEditor;
#else
constexpr EditorFactory kEditorFactory = nullptr;
#endif

#if defined(_WIN32)
#define TARVIK_EXPORT extern "C" __declspec(dllexport)
#else
#define TARVIK_EXPORT extern "C" __attribute__((visibility("default")))
#endif

TARVIK_EXPORT AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback audioMaster) {
    if (audioMaster == nullptr) return nullptr;
    try {
        if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
        VstXSynth* synth = new (std::nothrow) VstXSynth(audioMaster, kEditorFactory);
        return synth != nullptr ? synth->getAeffect() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

#if !defined(_WIN32)
// Windows builds export these two names through the .def file. Only the
// plug-in binary carries "main"; the shell library linked into tests does not.
TARVIK_EXPORT AEffect* Main(audioMasterCallback audioMaster) { return VSTPluginMain(audioMaster); }
#if defined(TARVIK_MAIN_ALIAS)
TARVIK_EXPORT AEffect* main_plugin(audioMasterCallback audioMaster) __asm__("main");
TARVIK_EXPORT AEffect* main_plugin(audioMasterCallback audioMaster) { return VSTPluginMain(audioMaster); }
#endif
#endif
