#include "ParameterTable.h"

#include <cstring>

#include "ProgramRecord.h"

namespace {

using param::kRows;

struct Table {
    ParamInfo records[kParamTableSize] = {};
    Table() {
        for (int i = 0; i < kParamTableSize; ++i) {
            ParamInfo& p = records[i];
            p.kind = kRows[i].kind;
            // The two-state switches (feet, Trigger .. Reserved) step once; everything else is continuous.
            p.resolution = (kRows[i].kind == kKindOnOff || kRows[i].kind == kKindNone) ? 1 : 128;
            std::strncpy(p.name, kRows[i].name, sizeof(p.name) - 1);
        }
        records[param::kPitchWheel].reserved1 = 1;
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
        const param::Row& row = kRows[i];
        if (row.controller != param::kUnroutedController)
            controllerParam[row.controller] = static_cast<int8_t>(i);
        if (row.alsoController != kNoController) controllerParam[row.alsoController] = static_cast<int8_t>(i);
    }
}
