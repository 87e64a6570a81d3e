#include "ParameterTable.h"

using param::kRows;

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
