// The fixed MIDI controller routing, built from the parameter table's rows
// (Parameters.h): which controller each host parameter lists, and which
// parameter each controller drives.
#pragma once

#include <cstdint>

#include "Parameters.h"
#include "ProgramRecord.h"

constexpr int kMidiControllers = 128;
using param::kNoController;

// The controller listed for each host parameter (int8[59]).
void defaultParamControllers(int8_t paramController[kHostParamCount]);
// For each MIDI controller number, the host parameter it drives or -1 (int8[128]).
void defaultControllerParams(int8_t controllerParam[kMidiControllers]);
