#include "StateChunk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ParameterTable.h"
#include "Parameters.h"

// The older layout's values end where the pans begin.
static_assert(kLegacyValueCount == param::kPanOsc1, "legacy records hold values 0..54");

namespace {

void putInt(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

void putFloat(uint8_t* p, float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    putInt(p, static_cast<int32_t>(u));
}

int32_t getInt(const uint8_t* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

float getValue(const uint8_t* p) {
    const uint32_t u = static_cast<uint32_t>(getInt(p));
    float v;
    std::memcpy(&v, &u, sizeof v);
    return std::isfinite(v) ? v : 0.0f;
}

void getName(const uint8_t* p, char* name) {
    std::memcpy(name, p, kProgramNameSize);
    name[kProgramNameSize - 1] = 0;
}

// Where floats are stored little-endian, as the chunk holds them, a record of
// the current layout is a ProgramRecord byte for byte: runs of records are
// copied whole.
constexpr bool kRecordsAsStored =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && sizeof(ProgramRecord) == kRecordSize;

// Infinities and NaNs (all exponent bits set) become 0, without a branch.
void clearNonFinite(float* values, int count) {
    for (int v = 0; v < count; ++v) {
        uint32_t bits;
        std::memcpy(&bits, values + v, sizeof bits);
        bits = (bits & 0x7f800000u) == 0x7f800000u ? 0u : bits;
        std::memcpy(values + v, &bits, sizeof bits);
    }
}

// The applied values 0..58 held to their range; the values carried along keep theirs.
void holdToRange(float* values) {
    for (int v = 0; v < kHostParamCount; ++v) values[v] = std::clamp(values[v], 0.0f, highestValue(v));
}

}  // namespace

void writeChunk(uint8_t* out, const ChunkSettings& s, const ProgramRecord* bank) {
    std::memset(out, 0, kChunkHeaderSize);
    putInt(out + kChunkLayoutAt, kCurrentLayout);
    putInt(out + kChunkProgramCountAt, kNumPrograms);
    putInt(out + kChunkCurrentProgramAt, s.currentProgram);
    putInt(out + kChunkBendRangeAt, s.bendRange);
    putInt(out + kChunkKeptSettingAAt, s.keptSettingA);
    putInt(out + kChunkPolyphonyAt, s.polyphony);
    putInt(out + kChunkKeptSettingBAt, s.keptSettingB);
    out[kChunkOptionByteAt] = s.optionByte;
    if (kRecordsAsStored) {
        std::memcpy(out + kChunkHeaderSize, bank, sizeof(ProgramRecord) * kNumPrograms);
        return;
    }
    for (int p = 0; p < kNumPrograms; ++p) {
        uint8_t* r = out + kChunkHeaderSize + p * kRecordSize;
        std::memcpy(r, bank[p].name, kProgramNameSize);
        for (int v = 0; v < kProgramValueCount; ++v)
            putFloat(r + kProgramNameSize + 4 * v, bank[p].values[v]);
    }
}

bool readChunk(const uint8_t* data, int32_t size, ProgramRecord* bank, ChunkSettings& s) {
    if (data == nullptr || size < kChunkHeaderSize) return false;
    const bool legacy = getInt(data + kChunkLayoutAt) == kLegacyLayout;
    const int32_t recordSize = legacy ? kLegacyRecordSize : kRecordSize;
    const int32_t count = std::max(0, std::min({getInt(data + kChunkProgramCountAt), kNumPrograms,
                                                (size - kChunkHeaderSize) / recordSize}));
    int p = 0;
    if (kRecordsAsStored && !legacy) {
        std::memcpy(bank, data + kChunkHeaderSize, sizeof(ProgramRecord) * static_cast<size_t>(count));
        for (; p < count; ++p) {
            bank[p].name[kProgramNameSize - 1] = 0;
            clearNonFinite(bank[p].values, kProgramValueCount);
            holdToRange(bank[p].values);
        }
    }
    for (; p < count; ++p) {
        const uint8_t* r = data + kChunkHeaderSize + p * recordSize;
        ProgramRecord& record = bank[p];
        getName(r, record.name);
        if (legacy) {
            for (int v = 0; v < kLegacyValueCount; ++v)
                record.values[v] = std::clamp(getValue(r + kProgramNameSize + 4 * v), 0.0f, highestValue(v));
            // Parameters the older layout lacked; "Ch-Fbk" follows "Ch-Dly".
            record.values[param::kPanOsc1] = 0.5f;
            record.values[param::kPanOsc2] = 0.5f;
            record.values[param::kChFbk] = 0.8f * record.values[param::kChDly];
            record.values[param::kChMod] = 1.0f;
        } else {
            for (int v = 0; v < kProgramValueCount; ++v)
                record.values[v] = getValue(r + kProgramNameSize + 4 * v);
        }
        holdToRange(record.values);
    }
    s.currentProgram = getInt(data + kChunkCurrentProgramAt);
    s.bendRange = std::clamp(getInt(data + kChunkBendRangeAt), kMinChunkBendRange, kMaxChunkBendRange);
    s.keptSettingA = getInt(data + kChunkKeptSettingAAt);
    s.polyphony = std::clamp(getInt(data + kChunkPolyphonyAt), kMinChunkPolyphony, kMaxChunkPolyphony);
    s.keptSettingB = getInt(data + kChunkKeptSettingBAt);
    s.optionByte = data[kChunkOptionByteAt];
    return true;
}
