// The parameter records and controller routing the plug-in and the editor
// read, built from the engine's rows (Parameters.h): one for each of the 59
// host parameters (0..58) and the six editor-only controls (59..64).
#pragma once

#include <cstdint>

#include "ParamInfo.h"
#include "Parameters.h"
#include "ProgramRecord.h"

constexpr int kMidiControllers = 128;
using param::kNoController;

// The 65 static records the engine and the editor read. Any thread.
const ParamInfo* parameterTable();

// The controller listed for each host parameter (int8[59]).
void defaultParamControllers(int8_t paramController[kHostParamCount]);
// For each MIDI controller number, the host parameter it drives or -1 (int8[128]).
void defaultControllerParams(int8_t controllerParam[kMidiControllers]);
