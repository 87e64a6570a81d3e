// The parameters by name, and one row of facts for each entry of the table:
// its name, control kind and MIDI controllers, the constants the engine's
// mapping takes, and the law and unit of the text the panel shows for it.
// The mapping (ParameterMapping.cpp), the plug-in's parameter records and
// controller routing, the state chunk and the panel's value texts all read
// their facts here.
#pragma once

#include <cstdint>

#include "ParamKind.h"
#include "ProgramRecord.h"

namespace param {

// Indices into the value store: the 59 host parameters, the six editor-only
// entries of the table, then the two settings the store carries after them.
enum Id : int32_t {
    kOsc1Semi = 0,
    kOsc1Fine = 1,
    kOsc1Mix = 2,
    kOsc1Lvl = 3,
    kOsc2Semi = 4,
    kOsc2Fine = 5,
    kOsc2Mix = 6,
    kOsc2Lvl = 7,
    kEg1Atk = 8,
    kEg1Dec = 9,
    kEg1Bp = 10,
    kEg1Slp = 11,
    kEg1Sus = 12,
    kEg1Rel = 13,
    kEg2Atk = 14,
    kEg2Dec = 15,
    kEg2Bp = 16,
    kEg2Slp = 17,
    kEg2Sus = 18,
    kEg2Rel = 19,
    kFltFrq = 20,
    kFltRes = 21,
    kFltKbt = 22,
    kFltVel = 23,
    kFltEg = 24,
    kFltModW = 25,
    kEg3Atk = 26,
    kEg3Dec = 27,
    kEg3Bp = 28,
    kEg3Slp = 29,
    kEg3Sus = 30,
    kEg3Rel = 31,
    kOsc1Foot2 = 32,
    kOsc1Foot4 = 33,
    kOsc1Foot8 = 34,
    kOsc1Foot16 = 35,
    kOsc2Foot2 = 36,
    kOsc2Foot4 = 37,
    kOsc2Foot8 = 38,
    kOsc2Foot16 = 39,
    kTrigger = 40,
    kFiltInv = 41,
    kDualVoice = 42,
    kReserved = 43,
    kNoise = 44,
    kChorus = 45,
    kChDly = 46,
    kVolume = 47,
    kModFrq = 48,
    kModDelay = 49,
    kModSlope = 50,
    kModDco = 51,
    kModVcf = 52,
    kModVel = 53,
    kModwheel = 54,
    kPanOsc1 = 55,
    kPanOsc2 = 56,
    kChFbk = 57,
    kChMod = 58,
    // Editor-only entries.
    kOptionMenu = 59,
    kProgramMenu = 60,
    kAbout = 61,
    kProgramRocker = 62,
    kKeyboard = 63,
    kPitchWheel = 64,
    // Settings the store carries beyond the table (0.01 per step).
    kPolyphony = 65,
    kBendRange = 66,
};

// How the panel writes a value v (0..1) as text.
enum class Text : uint8_t {
    kPercent,       // 100 v, unit " %"
    kSigned,        // integer panelLow..panelHigh with a sign, then unit
    kTime,          // the mapping's exponential low..high ms, as ms below 1 s, else s
    kCutoff,        // the engine's cutoff table entry, in Hz or kHz
    kHertz,         // the mapping's exponential low..high, one decimal, then unit
    kMilliseconds,  // linear panelLow..panelHigh ms, in double
    kSeconds,       // the mapping's 0..high seconds, shown in ms
};

constexpr int8_t kNoController = -1;
// Bank select's fine half: listed for "EG2-BP" by position, but it drives nothing.
constexpr int8_t kUnroutedController = 32;

struct Row {
    const char* name;
    ParamKind kind;
    int8_t controller;  // the listed controller; it also drives the parameter unless unrouted
    int8_t alsoController = kNoController;  // a second controller driving the parameter
    Text text = Text::kPercent;
    const char* unit = " %";
    // The mapping's value at x = 0 and x = 1, in the row's unit (where the
    // mapping takes a range).
    float low = 0.0f, high = 1.0f;
    // The panel's range for kSigned and kMilliseconds.
    float panelLow = 0.0f, panelHigh = 0.0f;
};

}  // namespace param

constexpr int kParamTableSize = param::kPitchWheel + 1;  // 65 entries, 0..64
static_assert(kHostParamCount == param::kChMod + 1, "host parameters are 0..58");

namespace param {

// Milliseconds for a full sweep of an envelope stage, and of its release.
constexpr float kStageMsLow = 2.0f, kStageMsHigh = 14000.0f, kReleaseMsHigh = 9500.0f;

constexpr Row stageTime(const char* name, int8_t controller, float highMs = kStageMsHigh) {
    return {name, kKindKnob, controller, kNoController, Text::kTime, nullptr, kStageMsLow, highMs};
}
constexpr Row releaseTime(const char* name, int8_t controller) {
    return stageTime(name, controller, kReleaseMsHigh);
}
// A knob the panel shows as a signed whole number over panelLow..panelHigh.
constexpr Row signedKnob(const char* name, int8_t controller, const char* unit, float low, float high,
                         float panelLow, float panelHigh) {
    return {name, kKindKnob, controller, kNoController, Text::kSigned, unit, low, high, panelLow, panelHigh};
}

// clang-format off
inline constexpr Row kRows[kParamTableSize] = {
    signedKnob("Osc1-Semi", 16, "", -12.0f, 12.0f, -12.0f, 12.0f),
    // Fine: the mapping gives +-64 pitch units (1/128 semitone), so the panel's
    // text counts the +-50 ct they sound.
    signedKnob("Osc1-Fine", 17, " ct", -64.0f, 64.0f, -50.0f, 50.0f),
    {"Osc1-Mix", kKindKnob, 18},
    {"Osc1-Lvl", kKindKnob, 19},
    signedKnob("Osc2-Semi", 20, "", -12.0f, 12.0f, -12.0f, 12.0f),
    signedKnob("Osc2-Fine", 21, " ct", -64.0f, 64.0f, -50.0f, 50.0f),
    {"Osc2-Mix", kKindKnob, 22},
    {"Osc2-Lvl", kKindKnob, 23},
    stageTime("EG1-Atk", 24),
    stageTime("EG1-Dec", 25),
    {"EG1-BP", kKindKnob, 26},
    stageTime("EG1-Slp", 27),
    {"EG1-Sus", kKindKnob, 28},
    releaseTime("EG1-Rel", 29),
    stageTime("EG2-Atk", 30),
    stageTime("EG2-Dec", 31),
    {"EG2-BP", kKindKnob, kUnroutedController},
    stageTime("EG2-Slp", 33),
    {"EG2-Sus", kKindKnob, 34},
    releaseTime("EG2-Rel", 35),
    {"Flt-Frq", kKindKnob, 81, 36, Text::kCutoff, nullptr},
    {"Flt-Res", kKindKnob, 37, kNoController, Text::kPercent, " %", 0.707f, 64.0f},
    {"Flt-Kbt", kKindKnob, 38},
    {"Flt-Vel", kKindKnob, 39},
    {"Flt-EG", kKindKnob, 40},
    {"Flt-ModW", kKindKnob, 41},
    stageTime("EG3-Atk", 42),
    stageTime("EG3-Dec", 43),
    {"EG3-BP", kKindKnob, 44},
    stageTime("EG3-Slp", 45),
    {"EG3-Sus", kKindKnob, 46},
    releaseTime("EG3-Rel", 47),
    {"Osc1-2'", kKindOnOff, 48},
    {"Osc1-4'", kKindOnOff, 49},
    {"Osc1-8'", kKindOnOff, 50},
    {"Osc1-16'", kKindOnOff, 51},
    {"Osc2-2'", kKindOnOff, 52},
    {"Osc2-4'", kKindOnOff, 53},
    {"Osc2-8'", kKindOnOff, 54},
    {"Osc2-16'", kKindOnOff, 55},
    {"Trigger", kKindOnOff, 56},
    {"FiltInv", kKindOnOff, 57},
    {"Dual Voice", kKindOnOff, 58},
    {"Reserved", kKindNone, 59},
    {"Noise", kKindKnob, 60},
    {"Chorus", kKindKnob, 61},
    // The panel's text reads 1.5 ms plus 248.5 ms over the travel, the mapping
    // gives 1.5 ms plus 250 ms: the text's law is its own, and meant.
    {"Ch-Dly", kKindKnob, 62, kNoController, Text::kMilliseconds, "ms", 1.5f, 251.5f, 1.5f, 250.0f},
    {"Volume", kKindKnob, 7, 63},
    {"Mod-Frq", kKindKnob, 82, kNoController, Text::kHertz, " Hz", 0.1f, 40.0f},
    {"Mod-Delay", kKindKnob, 65, kNoController, Text::kSeconds, "ms", 0.0f, 1.0f},
    {"Mod-Slope", kKindKnob, 66},
    {"Mod-DCO", kKindKnob, 67},
    {"Mod-VCF", kKindKnob, 68},
    {"Mod-Vel", kKindKnob, 69},
    {"Modwheel", kKindWheel, 1, 70},
    // Pan: the mapping's -1..1; the panel shows -64..64.
    signedKnob("Pan Osc-1", 71, "", -1.0f, 1.0f, -64.0f, 64.0f),
    signedKnob("Pan Osc-2", 72, "", -1.0f, 1.0f, -64.0f, 64.0f),
    {"Ch-Fbk", kKindKnob, 73},
    {"Ch-Mod", kKindKnob, 74, kNoController, Text::kPercent, " %", 0.0f, 4.5f},  // ms of delay swing
    // Editor-only entries: no name, no controller.
    {"", kKindOptionMenu, kNoController},
    {"", kKindProgramMenu, kNoController},
    {"", kKindAbout, kNoController},
    {"", kKindProgramRocker, kNoController},
    {"", kKindKeyboard, kNoController},
    {"", kKindWheel, kNoController},
};
// clang-format on

// A switch is on above this value, as the engine reads it: "FiltInv" above
// 0.4 (exactly 0.4f is off), every other switch above 0. Factory programs
// hold values between; the panel's lamps light by the same rule.
constexpr float switchThreshold(int32_t index) { return index == kFiltInv ? 0.4f : 0.0f; }

}  // namespace param

// The engine's cutoff table entry i of kCutoffTableSize, radians per second
// (Tables.cpp).
float cutoffTableEntry(int i);
