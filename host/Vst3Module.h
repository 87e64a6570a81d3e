// A VST 3 module's entry and exit, and where a bundle keeps its binary: one
// source file per system (ModuleEntry and ModuleExit with the library's
// handle on Linux, InitDll and ExitDll on Windows). Main thread.
#pragma once

#include <string>

#include "PluginLibrary.h"

namespace hostkit {

// The binary inside a bundle for the system and processor the kit is built
// for; a path to a file is taken as it is.
std::string vst3BinaryPath(const std::string& bundle);
// True when the module has no entry or its entry succeeds.
bool enterVst3Module(const PluginLibrary& library);
void exitVst3Module(const PluginLibrary& library);

}  // namespace hostkit
