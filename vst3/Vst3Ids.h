// What a VST 3 host knows Tarvik by: the class id, the parameter ids and the
// program list. Any thread; constants only.
//
// Parameter ids: 0..58 are the host parameters by their index; the program
// list has one parameter of its own; MIDI controllers and pitch bend reach
// the instrument as hidden parameters whose id is kMidiProxyBase plus the
// controller number (129 for pitch bend), so they act as the VST 2 face's
// MIDI does: at once, through the same controller map.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ProgramRecord.h"
#include "Vst3Abi.h"

namespace vst3ids {

// "VSTS", the VST 2 id, then "tarvik": the host kit reads the VST 2 id back
// from here, so Tarvik's preset and bank files load into either format.
constexpr v3_tuid kClassId = {'V', 'S', 'T', 'S', 0x51, 0x44, 0x57, 0x4D, 't', 'a', 'r', 'v', 'i', 'k', 0, 0};

constexpr v3_param_id kProgramId = 1000;
constexpr v3_param_id kMidiProxyBase = 2000;
constexpr v3_param_id kPitchBendId = kMidiProxyBase + vst3::kPitchBendController;
constexpr int32_t kRootUnit = 0;
constexpr int32_t kProgramListId = 1;

// A normalised value held to 0..1, and the program 0..95 the program list's parameter names with it.
inline double unit(double v) { return std::clamp(v, 0.0, 1.0); }
inline int32_t programOf(double v) { return static_cast<int32_t>(std::lround(unit(v) * (kNumPrograms - 1))); }

constexpr const char* kSubCategories = "Instrument|Synth";
constexpr const char* kSdkVersion = "VST 3.7.2";

}  // namespace vst3ids
