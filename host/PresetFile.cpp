#include "PresetFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "PlayingState.h"

namespace presetfile {

namespace {

constexpr int32_t fourCC(char a, char b, char c, char d) {
    return static_cast<int32_t>((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) |
                                (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d)));
}

constexpr int32_t kContainerMagic = fourCC('C', 'c', 'n', 'K');
constexpr int32_t kProgramChunkMagic = fourCC('F', 'P', 'C', 'h');
constexpr int32_t kBankChunkMagic = fourCC('F', 'B', 'C', 'h');
constexpr int32_t kProgramValuesMagic = fourCC('F', 'x', 'C', 'k');
constexpr int32_t kBankValuesMagic = fourCC('F', 'x', 'B', 'k');

// Bytes before the chunk: magic, byteSize, kind, version, id, plug-in version, count, then a program's
// 28-byte name or a bank's 128 bytes (current program and reserved), then the chunk size.
constexpr size_t kProgramNameBytes = 28;
constexpr size_t kBankReservedBytes = 128;
constexpr size_t kCommonHeader = 7 * 4;
constexpr size_t kProgramHeader = kCommonHeader + kProgramNameBytes + 4;  // 60
constexpr size_t kBankHeader = kCommonHeader + kBankReservedBytes + 4;    // 160
constexpr size_t kOuterBytes = 8;  // magic and byteSize, which byteSize does not count

// Tarvik's state chunk.
constexpr size_t kTarvikHeader = 48;
constexpr size_t kTarvikRecord = 324;
constexpr size_t kTarvikLegacyRecord = 252;
constexpr int32_t kTarvikLegacyLayout = 55;
constexpr int32_t kTarvikPrograms = 96;
constexpr size_t kTarvikBendRangeAt = 12, kTarvikPolyphonyAt = 20;

int32_t bigEndian(const uint8_t* p) {
    return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) |
                                uint32_t(p[3]));
}

void putBigEndian(std::vector<uint8_t>& out, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(u >> shift));
}

int32_t littleEndian(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                (uint32_t(p[3]) << 24));
}

void putLittleEndian(uint8_t* p, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// 'QDWM' when all four are printable, else the decimal number.
std::string idText(int32_t id) {
    const auto u = static_cast<uint32_t>(id);
    std::string text = "'";
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>(u >> shift);
        if (!std::isprint(c) || c == '\'') return std::to_string(id);
        text += static_cast<char>(c);
    }
    return text + "'";
}

std::string bytes(size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

bool isPresetContainer(const uint8_t* data, size_t size) {
    return data != nullptr && size >= 4 && bigEndian(data) == kContainerMagic;
}

std::vector<uint8_t> writePresetFile(const Preset& preset) {
    const bool bank = preset.kind == PresetKind::Bank;
    const size_t header = bank ? kBankHeader : kProgramHeader;
    std::vector<uint8_t> out;
    out.reserve(header + preset.chunk.size());
    putBigEndian(out, kContainerMagic);
    putBigEndian(out, static_cast<int32_t>(header + preset.chunk.size() - kOuterBytes));
    putBigEndian(out, bank ? kBankChunkMagic : kProgramChunkMagic);
    putBigEndian(out, bank ? 2 : 1);
    putBigEndian(out, preset.pluginId);
    putBigEndian(out, preset.pluginVersion);
    putBigEndian(out, preset.count);
    if (bank) {
        putBigEndian(out, std::max(preset.currentProgram, 0));
        out.insert(out.end(), kBankReservedBytes - 4, 0);
    } else {
        char name[kProgramNameBytes] = {};
        std::memcpy(name, preset.programName.data(),
                    std::min(preset.programName.size(), kProgramNameBytes - 1));
        out.insert(out.end(), name, name + kProgramNameBytes);
    }
    putBigEndian(out, static_cast<int32_t>(preset.chunk.size()));
    out.insert(out.end(), preset.chunk.begin(), preset.chunk.end());
    return out;
}

bool readPresetFile(const uint8_t* data, size_t size, int32_t expectedId, Preset& preset,
                    std::string& error) {
    if (!isPresetContainer(data, size)) {
        error = "is not a preset or bank file (no 'CcnK' at its start)";
        return false;
    }
    if (size < kCommonHeader) {
        error = "is cut short: " + bytes(size) + ", less than the header";
        return false;
    }
    const int32_t kind = bigEndian(data + 8);
    if (kind == kProgramValuesMagic || kind == kBankValuesMagic) {
        error = std::string("holds a ") + (kind == kProgramValuesMagic ? "program" : "bank") +
                " as parameter values ('" + (kind == kProgramValuesMagic ? "FxCk" : "FxBk") +
                "'); only chunk presets ('FPCh', 'FBCh') are read";
        return false;
    }
    if (kind != kProgramChunkMagic && kind != kBankChunkMagic) {
        error = "is a 'CcnK' file of an unknown kind " + idText(kind);
        return false;
    }
    const bool bank = kind == kBankChunkMagic;
    const size_t header = bank ? kBankHeader : kProgramHeader;
    if (size < header) {
        error = "is cut short: " + bytes(size) + ", less than the " + std::to_string(header) + "-byte header";
        return false;
    }
    Preset read;
    read.kind = bank ? PresetKind::Bank : PresetKind::Program;
    read.formatVersion = bigEndian(data + 12);
    if (read.formatVersion != 1 && !(bank && read.formatVersion == 2)) {
        error = "has format version " + std::to_string(read.formatVersion) + ", which is not known (" +
                (bank ? "1 or 2 for a bank" : "1 for a program") + ")";
        return false;
    }
    read.pluginId = bigEndian(data + 16);
    if (read.pluginId != expectedId) {
        error = "belongs to another plug-in (id " + idText(read.pluginId) + "; this one is " +
                idText(expectedId) + ")";
        return false;
    }
    read.pluginVersion = bigEndian(data + 20);
    read.count = bigEndian(data + 24);
    if (bank) {
        if (read.formatVersion == 2) read.currentProgram = bigEndian(data + kCommonHeader);
    } else {
        const uint8_t* name = data + kCommonHeader;
        read.programName.assign(name, std::find(name, name + kProgramNameBytes, 0));
    }
    // byteSize is not checked: hosts write it inconsistently, and the chunk size says the same.
    const int32_t chunkSize = bigEndian(data + header - 4);
    const size_t held = size - header;
    if (chunkSize < 0) {
        error = "gives a negative chunk size (" + std::to_string(chunkSize) + ")";
        return false;
    }
    if (static_cast<size_t>(chunkSize) > held) {
        error = "is cut short: its chunk of " + bytes(static_cast<size_t>(chunkSize)) + " has only " +
                bytes(held) + " in the file";
        return false;
    }
    if (static_cast<size_t>(chunkSize) < held) {
        error = "has " + bytes(held - static_cast<size_t>(chunkSize)) + " after its chunk of " +
                bytes(static_cast<size_t>(chunkSize)) + " (the chunk size does not match the file)";
        return false;
    }
    read.chunk.assign(data + header, data + size);
    preset = std::move(read);
    return true;
}

bool presetKindFromExtension(const std::string& path, PresetKind& kind) {
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "fxp")
        kind = PresetKind::Program;
    else if (extension == "fxb")
        kind = PresetKind::Bank;
    else
        return false;
    return true;
}

bool checkTarvikChunk(const uint8_t* data, size_t size, std::string& error) {
    if (data == nullptr || size < kTarvikHeader) {
        error = "is too short for a Tarvik state: " + bytes(size) + ", less than its 48-byte header";
        return false;
    }
    const bool legacy = littleEndian(data) == kTarvikLegacyLayout;
    const int32_t records = littleEndian(data + 4);
    if (records < 0 || records > kTarvikPrograms) {
        error = "is not a Tarvik state: its header gives " + std::to_string(records) +
                " programs (0 to 96 are possible)";
        return false;
    }
    const size_t expected =
        kTarvikHeader + static_cast<size_t>(records) * (legacy ? kTarvikLegacyRecord : kTarvikRecord);
    // A whole bank of the current layout may carry the player's settings after it.
    const bool extended = !legacy && records == kTarvikPrograms && size > expected &&
                          isExtension(data + expected, size - expected);
    if (size != expected && !extended) {
        error = "is not a Tarvik state: " + std::to_string(records) + " programs of the " +
                (legacy ? "older" : "current") + " layout take " + bytes(expected) + ", it holds " +
                bytes(size);
        return false;
    }
    return true;
}

TarvikVoiceSettings tarvikVoiceSettings(const std::vector<uint8_t>& chunk) {
    TarvikVoiceSettings settings;
    if (chunk.size() < kTarvikHeader) return settings;
    settings.bendRange = littleEndian(chunk.data() + kTarvikBendRangeAt);
    settings.polyphony = littleEndian(chunk.data() + kTarvikPolyphonyAt);
    return settings;
}

void setTarvikVoiceSettings(std::vector<uint8_t>& chunk, const TarvikVoiceSettings& settings) {
    if (chunk.size() < kTarvikHeader) return;
    putLittleEndian(chunk.data() + kTarvikBendRangeAt, settings.bendRange);
    putLittleEndian(chunk.data() + kTarvikPolyphonyAt, settings.polyphony);
}

}  // namespace presetfile
