// The records CommandRing carries from non-audio threads to the engine owner.
// In-memory only: copied within one process, never stored.
#pragma once

#include <cstdint>

#include "ProgramRecord.h"
#include "StateChunk.h"

enum CommandKind : uint32_t {
    kCmdSetParameter,
    kCmdSetProgram,
    kCmdSetProgramName,
    kCmdCopyProgram,
    kCmdStoreLiveValues,  // saveState: live values 0..58 into a program's record
    kCmdLoadChunk,        // followed by the whole bank, 96 records
    kCmdSetSampleRate,
    kCmdBend,
    kCmdNote,
    kCmdPedalOption,
    kCmdTuning,  // followed by KeyPitches when tuned
};

struct SetParameterCmd {
    int32_t index;
    float value;
    uint32_t seq;
};

struct SetProgramCmd {
    int32_t program;
    uint32_t seq;
};

struct SetProgramNameCmd {
    int32_t program;
    char name[kProgramNameSize];
};

struct CopyProgramCmd {
    int32_t source, destination;
};

struct StoreLiveValuesCmd {
    int32_t program;
    float values[kHostParamCount];
};

struct LoadChunkCmd {
    ChunkSettings settings;  // clamped; currentProgram outside 0..95 selects nothing
    uint32_t seq;
};

struct SetSampleRateCmd {
    float rate;
};

struct BendCmd {
    int32_t lsb, msb;
};

struct NoteCmd {
    int32_t key, velocity;  // velocity 0 releases
};

struct PedalOptionCmd {
    uint8_t on;
};

struct TuningCmd {
    uint8_t tuned;
};
