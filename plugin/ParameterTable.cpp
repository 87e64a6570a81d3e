#include "ParameterTable.h"

const ParamInfo* parameterTable() {
    static const ParamInfo table[65] = {};
    return table;
}
