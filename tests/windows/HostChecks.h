// What a host sees of the plug-in binary: entry names, the AEffect record,
// identity, parameters, programs, the state chunk, MIDI timing, rendering and
// the processor's float mode around audio calls.
#pragma once

#include <cstdio>
#include <string>

#include "Host.h"

// Empty when every check passes, else a one-line reason. The plug-in's text
// answers are written to texts (when given), one per line, so builds can be
// compared for identical wording and number formatting.
std::string runHostChecks(const PluginLibrary& library, std::FILE* texts);
