// The program record as the bank and the state chunk hold it.
#pragma once

#include <cstdint>

constexpr int kNumPrograms = 96;
constexpr int kProgramNameSize = 32;  // bytes, terminator included
constexpr int kProgramValueCount = 73;
constexpr int kHostParamCount = 59;  // values 0..58 are applied; 59..72 are carried along

struct ProgramRecord {
    char name[kProgramNameSize];
    float values[kProgramValueCount];
};

static_assert(sizeof(ProgramRecord) == 324, "ProgramRecord is a stored format");
