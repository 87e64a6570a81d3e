// The static table of 65 parameter records (0..58 host parameters, 59..64
// editor-only controls).
#pragma once

#include "ParamInfo.h"

const ParamInfo* parameterTable();
