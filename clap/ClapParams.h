// The CLAP parameters the face publishes, on the instrument's store: the 59
// host parameters with their index as id (continuous ones 0..1 as the store
// keeps them, stepped ones by whole steps 0..n: a switch off and on, a Semi
// knob the 25 semitones the engine plays), and the program, stepped 0..95
// with the program names as its texts.
// Pure mappings, any thread.
#pragma once

#include <clap/ext/params.h>

#include <cstdint>

#include "ProgramRecord.h"

namespace clapface {

constexpr uint32_t kHostParameters = kHostParamCount;  // ids 0..58
constexpr clap_id kProgramId = 100;                    // after them, apart from every store index
constexpr uint32_t kParameterCount = kHostParameters + 1;

// The store index of a host parameter id; -1 for the program and unknown ids.
int32_t storeIndex(clap_id id);
// Steps of the parameter (0 continuous), its plain range max (steps, or 1).
int32_t stepsOf(clap_id id);
double maxOf(clap_id id);
bool isKnown(clap_id id);

// The info of parameter position 0..kParameterCount-1; false beyond. Its
// name is at most Instrument::kLongestNameText characters.
bool describe(uint32_t position, clap_param_info_t& info);

// A plain value clamped into range (stepped ones rounded to a step; NaN gives the minimum)
// and the store's 0..1 for it; and back.
double clampPlain(clap_id id, double plain);
float storeValue(clap_id id, double plain);
double plainValue(clap_id id, float store);

// A Semi knob's step as the semitone it plays ("+7", "-5", "0"), and a typed semitone back to its
// step; false for other parameters (their texts are the panel's) and for text that names no number.
bool semitoneText(clap_id id, double plain, char* text, uint32_t size);
bool semitoneFromText(clap_id id, const char* text, double& plain);

}  // namespace clapface
