// The state chunk, a stored format: a 48-byte header and program records,
// little-endian, read and written field by field. Its layout is known here
// only: the core reads and writes it, the preset files (host/PresetFile.*)
// check and edit it through these names.
#pragma once

#include <cstdint>

#include "ProgramRecord.h"

constexpr int32_t kChunkHeaderSize = 48;
constexpr int32_t kRecordSize = 324;        // name[32] + 73 floats
constexpr int32_t kLegacyRecordSize = 252;  // name[32] + 55 floats
constexpr int32_t kLegacyValueCount = 55;
constexpr int32_t kChunkSize = kChunkHeaderSize + kNumPrograms * kRecordSize;  // 31152
constexpr int32_t kLegacyLayout = 55;
constexpr int32_t kCurrentLayout = 1;  // any value but 55 reads as the current layout
// Header fields, byte offsets of little-endian int32 values (the option byte is one byte).
constexpr int32_t kChunkLayoutAt = 0;
constexpr int32_t kChunkProgramCountAt = 4;
constexpr int32_t kChunkCurrentProgramAt = 8;
constexpr int32_t kChunkBendRangeAt = 12;
constexpr int32_t kChunkKeptSettingAAt = 16;
constexpr int32_t kChunkPolyphonyAt = 20;
constexpr int32_t kChunkKeptSettingBAt = 24;
constexpr int32_t kChunkOptionByteAt = 32;
// The settings' ranges, as the option menu offers them.
constexpr int32_t kMinChunkBendRange = 1;   // semitones
constexpr int32_t kMaxChunkBendRange = 12;  // semitones
constexpr int32_t kMinChunkPolyphony = 1;   // voices
constexpr int32_t kMaxChunkPolyphony = 20;  // voices the engine holds

// The settings the header carries besides the bank.
struct ChunkSettings {
    int32_t currentProgram = 0;
    int32_t bendRange = 2;
    int32_t keptSettingA = 0;
    int32_t polyphony = 16;
    int32_t keptSettingB = 0;
    uint8_t optionByte = 0;
};

// Writes kChunkSize bytes: the header and all 96 records of bank.
void writeChunk(uint8_t* out, const ChunkSettings& settings, const ProgramRecord* bank);

// Reads a chunk of `size` bytes over bank: only whole records that lie inside
// the data and inside the bank; the others keep their contents. Names get a
// terminator, non-finite values become 0, the host parameters' values are
// held to their range (highestValue), polyphony to 1..20 and the bend range to 1..12. False (and
// nothing changed) for data shorter than the header.
bool readChunk(const uint8_t* data, int32_t size, ProgramRecord* bank, ChunkSettings& settings);
