// The fixed MIDI controller routing, built from the parameter table's rows
// (Parameters.h): which controller each host parameter lists, and which
// parameter each controller drives.
#pragma once

#include <cstdint>

#include "Parameters.h"
#include "ProgramRecord.h"

constexpr int kMidiControllers = 128;
using param::kNoController;

// The highest value parameter index takes where values enter (the lowest is
// 0): 1, and 2 for "EG3-Slp", which two factory programs store and which
// sounds as stored.
constexpr float highestValue(int32_t index) { return index == param::kEg3Slp ? 2.0f : 1.0f; }

// Characters of the longest parameter name ("Dual Voice"), terminator not counted.
constexpr int longestParameterName() {
    int longest = 0;
    for (const param::Row& row : param::kRows) {
        int n = 0;
        while (row.name[n] != 0) ++n;
        longest = n > longest ? n : longest;
    }
    return longest;
}

// The controller listed for each host parameter (int8[59]).
void defaultParamControllers(int8_t paramController[kHostParamCount]);
// For each MIDI controller number, the host parameter it drives or -1 (int8[128]).
void defaultControllerParams(int8_t controllerParam[kMidiControllers]);
