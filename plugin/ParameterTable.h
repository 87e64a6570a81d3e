// The parameter table: one row for each of the 59 host parameters (0..58) and
// the six editor-only controls (59..64), carrying the name, the control kind
// and the MIDI controllers that reach the parameter. Everything else that
// knows a parameter's name, kind or controller is built from these rows.
#pragma once

#include <cstdint>

#include "ParamInfo.h"
#include "ProgramRecord.h"

constexpr int kParamTableSize = 65;
constexpr int kMidiControllers = 128;
constexpr int8_t kNoController = -1;

// The 65 static records the engine and the editor read. Any thread.
const ParamInfo* parameterTable();

// The controller listed for each host parameter (int8[59]).
void defaultParamControllers(int8_t paramController[kHostParamCount]);
// For each MIDI controller number, the host parameter it drives or -1 (int8[128]).
void defaultControllerParams(int8_t controllerParam[kMidiControllers]);
