// Which control the panel builds for an entry of the parameter table.
#pragma once

#include <cstdint>

enum ParamKind : int32_t {
    kKindKnob = 0,
    kKindOnOff = 1,
    kKindProgramMenu = 6,
    kKindAbout = 7,
    kKindNone = 8,
    kKindOptionMenu = 9,
    kKindKeyboard = 10,
    kKindWheel = 11,
    kKindProgramRocker = 12,
};
