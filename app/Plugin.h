// The hosted plug-in: where the application finds it, how it answers the
// plug-in's questions, and the current program's name.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "HostCallback.h"
#include "PluginInstance.h"
#include "PluginLibrary.h"

namespace app {

// What the application answers the plug-in. Any thread (the plug-in may ask
// from the audio thread): only atomics are touched, except for
// audioMasterSizeWindow, which the panel asks on the main thread only.
class AppAnswers : public hostkit::HostCallback {
public:
    VstIntPtr answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                     float opt) override;
    std::atomic<uint32_t> sampleRate{0}, blockSize{0};
    std::atomic<bool> displayChanged{false};  // the plug-in asked for audioMasterUpdateDisplay
    // Main thread: makes the panel's window width x height (a new zoom); false if it cannot.
    std::function<bool(int width, int height)> resizeWindow;
};

// --plugin as given, else Tarvik.so in <prefix>/lib/tarvik beside the
// executable's <prefix>/bin, else the build tree's; empty when none exists.
std::string findPlugin(const std::string& given);

// Members in this order: the instance closes first, while the library that
// holds its code and the answers it may still call are there.
struct HostedPlugin {
    AppAnswers answers;
    hostkit::PluginLibrary library;
    hostkit::PluginInstance instance;
    // Loads and creates the instance; false with a one-line `error`.
    bool load(const std::string& path, std::string& error);
};

std::string programName(const hostkit::PluginInstance& plugin);

}  // namespace app
