// Static description of a parameter or editor-only control.
#pragma once

#include <cstdint>

// Which control the editor builds for an entry.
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

struct ParamInfo {
    int32_t left, top, right, bottom;  // zero: the editor places its controls from its own layout
    int32_t reserved0, reserved1;
    int32_t kind;  // ParamKind
    int32_t reserved2;
    int32_t resolution;  // 128 continuous, 1 two-state
    int32_t reserved3;
    char name[32];
};

static_assert(sizeof(ParamInfo) == 72, "ParamInfo record size");
