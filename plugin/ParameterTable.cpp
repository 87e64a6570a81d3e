#include "ParameterTable.h"

#include <cstring>

#include "ProgramRecord.h"

namespace {

struct ParameterRow {
    const char* name;
    ParamKind kind;
    int8_t controller;  // the listed controller; it also drives the parameter unless unrouted
    int8_t alsoController = kNoController;  // a second controller driving the parameter
};

// Bank select's fine half: listed for "EG2-BP" by position, but it drives nothing.
constexpr int8_t kUnroutedController = 32;

// clang-format off
constexpr ParameterRow kRows[kParamTableSize] = {
    {"Osc1-Semi", kKindKnob, 16},  {"Osc1-Fine", kKindKnob, 17},  {"Osc1-Mix", kKindKnob, 18},
    {"Osc1-Lvl", kKindKnob, 19},   {"Osc2-Semi", kKindKnob, 20},  {"Osc2-Fine", kKindKnob, 21},
    {"Osc2-Mix", kKindKnob, 22},   {"Osc2-Lvl", kKindKnob, 23},   {"EG1-Atk", kKindKnob, 24},
    {"EG1-Dec", kKindKnob, 25},    {"EG1-BP", kKindKnob, 26},     {"EG1-Slp", kKindKnob, 27},
    {"EG1-Sus", kKindKnob, 28},    {"EG1-Rel", kKindKnob, 29},    {"EG2-Atk", kKindKnob, 30},
    {"EG2-Dec", kKindKnob, 31},    {"EG2-BP", kKindKnob, kUnroutedController},
    {"EG2-Slp", kKindKnob, 33},    {"EG2-Sus", kKindKnob, 34},    {"EG2-Rel", kKindKnob, 35},
    {"Flt-Frq", kKindKnob, 81, 36}, {"Flt-Res", kKindKnob, 37},   {"Flt-Kbt", kKindKnob, 38},
    {"Flt-Vel", kKindKnob, 39},    {"Flt-EG", kKindKnob, 40},     {"Flt-ModW", kKindKnob, 41},
    {"EG3-Atk", kKindKnob, 42},    {"EG3-Dec", kKindKnob, 43},    {"EG3-BP", kKindKnob, 44},
    {"EG3-Slp", kKindKnob, 45},    {"EG3-Sus", kKindKnob, 46},    {"EG3-Rel", kKindKnob, 47},
    {"Osc1-2'", kKindOnOff, 48},   {"Osc1-4'", kKindOnOff, 49},   {"Osc1-8'", kKindOnOff, 50},
    {"Osc1-16'", kKindOnOff, 51},  {"Osc2-2'", kKindOnOff, 52},   {"Osc2-4'", kKindOnOff, 53},
    {"Osc2-8'", kKindOnOff, 54},   {"Osc2-16'", kKindOnOff, 55},  {"Trigger", kKindOnOff, 56},
    {"FiltInv", kKindOnOff, 57},   {"Dual Voice", kKindOnOff, 58}, {"Reserved", kKindNone, 59},
    {"Noise", kKindKnob, 60},      {"Chorus", kKindKnob, 61},     {"Ch-Dly", kKindKnob, 62},
    {"Volume", kKindKnob, 7, 63},  {"Mod-Frq", kKindKnob, 82},    {"Mod-Delay", kKindKnob, 65},
    {"Mod-Slope", kKindKnob, 66},  {"Mod-DCO", kKindKnob, 67},    {"Mod-VCF", kKindKnob, 68},
    {"Mod-Vel", kKindKnob, 69},    {"Modwheel", kKindWheel, 1, 70}, {"Pan Osc-1", kKindKnob, 71},
    {"Pan Osc-2", kKindKnob, 72},  {"Ch-Fbk", kKindKnob, 73},     {"Ch-Mod", kKindKnob, 74},
    // Editor-only controls: no name, no controller.
    {"", kKindOptionMenu, kNoController},  {"", kKindProgramMenu, kNoController},
    {"", kKindAbout, kNoController},       {"", kKindProgramRocker, kNoController},
    {"", kKindKeyboard, kNoController},    {"", kKindWheel, kNoController},
};
// clang-format on

constexpr int kPitchWheelEntry = 64;

struct Table {
    ParamInfo records[kParamTableSize] = {};
    Table() {
        for (int i = 0; i < kParamTableSize; ++i) {
            ParamInfo& p = records[i];
            p.kind = kRows[i].kind;
            // The two-state switches 32..43 step once; everything else is continuous.
            p.resolution = (kRows[i].kind == kKindOnOff || kRows[i].kind == kKindNone) ? 1 : 128;
            std::strncpy(p.name, kRows[i].name, sizeof(p.name) - 1);
        }
        records[kPitchWheelEntry].reserved1 = 1;
    }
};

}  // namespace

const ParamInfo* parameterTable() {
    static const Table table;
    return table.records;
}

void defaultParamControllers(int8_t paramController[kHostParamCount]) {
    for (int i = 0; i < kHostParamCount; ++i) paramController[i] = kRows[i].controller;
}

void defaultControllerParams(int8_t controllerParam[kMidiControllers]) {
    for (int c = 0; c < kMidiControllers; ++c) controllerParam[c] = kNoController;
    for (int i = 0; i < kHostParamCount; ++i) {
        const ParameterRow& row = kRows[i];
        if (row.controller != kUnroutedController) controllerParam[row.controller] = static_cast<int8_t>(i);
        if (row.alsoController != kNoController) controllerParam[row.alsoController] = static_cast<int8_t>(i);
    }
}
