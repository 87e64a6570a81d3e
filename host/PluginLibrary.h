// A plug-in binary loaded as a host loads it, and the names it exports. One
// source file per system implements it (dlopen or LoadLibrary); the build picks
// the one for its target. Load and unload on one thread (a host's main thread);
// symbol() may be called from any thread while the library stays loaded.
#pragma once

#include <string>

#include "VstAbi.h"

namespace hostkit {

using PluginEntry = AEffect*(VSTCALLBACK*)(audioMasterCallback);

class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // False with lastError() set when the file cannot be loaded.
    bool open(const std::string& path);
    bool isOpen() const { return handle != nullptr; }
    // Null when the name is not exported.
    void* symbol(const char* name) const;
    // VSTPluginMain, or the older name main; null when neither is exported.
    PluginEntry entry() const;
    const std::string& lastError() const { return error; }
    // The system's handle of the loaded library (a VST 3 module's entry takes it).
    void* nativeHandle() const { return handle; }

private:
    void* handle = nullptr;
    std::string error;
};

// An exported address as the entry point it is.
PluginEntry toEntry(void* symbol);

// For hosts that look for a plug-in beside themselves. Any thread.
// True when the path names a regular file.
bool isFile(const std::string& path);
// The folder of the running program, without a trailing separator; empty when the system does not say.
std::string executableDirectory();

}  // namespace hostkit
