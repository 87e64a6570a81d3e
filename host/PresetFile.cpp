#include "PresetFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Identity.h"
#include "PlayingState.h"
#include "StateChunk.h"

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
// The values form: a program's header ends with its name and its floats follow; a bank's header ends with
// its 128 bytes and whole programs follow.
constexpr size_t kValuesProgramHeader = kCommonHeader + kProgramNameBytes;  // 56
constexpr size_t kValuesBankHeader = kCommonHeader + kBankReservedBytes;    // 156

// Tarvik's state chunk, as the instrument core lays it out.
constexpr size_t kTarvikHeader = kChunkHeaderSize;
constexpr size_t kTarvikRecord = kRecordSize;
constexpr size_t kTarvikLegacyRecord = kLegacyRecordSize;
constexpr int32_t kTarvikLegacyLayout = kLegacyLayout;
constexpr size_t kTarvikCurrentAt = kChunkCurrentProgramAt, kTarvikBendRangeAt = kChunkBendRangeAt,
                 kTarvikPolyphonyAt = kChunkPolyphonyAt;
constexpr size_t kTarvikNameBytes = kProgramNameSize;  // a record's name field, terminator included
constexpr size_t kTarvikNameLength = 24;               // characters a program name keeps
constexpr size_t kTarvikBankBytes = kChunkSize;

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

float floatOf(int32_t bits) {
    float value;
    const auto u = static_cast<uint32_t>(bits);
    std::memcpy(&value, &u, sizeof value);
    return value;
}

int32_t bitsOf(float value) {
    uint32_t u;
    std::memcpy(&u, &value, sizeof u);
    return static_cast<int32_t>(u);
}

void putName(std::vector<uint8_t>& out, const std::string& name) {
    char field[kProgramNameBytes] = {};
    std::memcpy(field, name.data(), std::min(name.size(), kProgramNameBytes - 1));
    out.insert(out.end(), field, field + kProgramNameBytes);
}

// The field holds 27 characters and a terminator; a 28th in place of the terminator is dropped, as writing
// would drop it.
std::string nameAt(const uint8_t* field) {
    return std::string(field, std::find(field, field + kProgramNameBytes - 1, 0));
}

// One 'FxCk' program, whole: its outer header too.
void putValuesProgram(std::vector<uint8_t>& out, const Preset& preset, const ProgramValues& program) {
    putBigEndian(out, kContainerMagic);
    putBigEndian(out, static_cast<int32_t>(kValuesProgramHeader + 4 * program.values.size() - kOuterBytes));
    putBigEndian(out, kProgramValuesMagic);
    putBigEndian(out, 1);
    putBigEndian(out, preset.pluginId);
    putBigEndian(out, preset.pluginVersion);
    putBigEndian(out, static_cast<int32_t>(program.values.size()));
    putName(out, program.name);
    for (float v : program.values) putBigEndian(out, bitsOf(v));
}

// The 'FxCk' program at data[0, size): its parameter count must be `parameters` unless that is -1. The bytes
// it takes, or 0 with `error` set.
size_t readValuesProgram(const uint8_t* data, size_t size, int32_t expectedId, int32_t parameters,
                         ProgramValues& program, std::string& error) {
    if (size < kValuesProgramHeader) {
        error = "is cut short: " + bytes(size) + " left for a program's " +
                std::to_string(kValuesProgramHeader) + "-byte header";
        return 0;
    }
    if (bigEndian(data) != kContainerMagic || bigEndian(data + 8) != kProgramValuesMagic) {
        error = "holds a program that is not of parameter values ('FxCk')";
        return 0;
    }
    if (bigEndian(data + 12) != 1) {
        error = "has a program of format version " + std::to_string(bigEndian(data + 12)) +
                ", which is not known (1 for a program)";
        return 0;
    }
    if (bigEndian(data + 16) != expectedId) {
        error = "belongs to another plug-in (id " + idText(bigEndian(data + 16)) + "; this one is " +
                idText(expectedId) + ")";
        return 0;
    }
    const int32_t count = bigEndian(data + 24);
    if (count < 0 || count > kMaxValuesCount) {
        error = "gives " + std::to_string(count) + " parameters for a program";
        return 0;
    }
    if (parameters >= 0 && count != parameters) {
        error = "has programs of " + std::to_string(parameters) + " and of " + std::to_string(count) +
                " parameters";
        return 0;
    }
    const size_t taken = kValuesProgramHeader + 4 * static_cast<size_t>(count);
    if (size < taken) {
        error = "is cut short: a program of " + std::to_string(count) + " parameters takes " + bytes(taken) +
                ", " + bytes(size) + " are there";
        return 0;
    }
    program.name = nameAt(data + kCommonHeader);
    program.values.clear();
    for (int32_t i = 0; i < count; ++i)
        program.values.push_back(
            floatOf(bigEndian(data + kValuesProgramHeader + 4 * static_cast<size_t>(i))));
    return taken;
}

bool readValuesPreset(const uint8_t* data, size_t size, int32_t expectedId, bool bank, Preset& preset,
                      std::string& error) {
    Preset read;
    read.kind = bank ? PresetKind::Bank : PresetKind::Program;
    read.form = PresetForm::Values;
    read.formatVersion = bigEndian(data + 12);
    read.pluginId = bigEndian(data + 16);
    read.pluginVersion = size >= kCommonHeader ? bigEndian(data + 20) : 0;
    if (!bank) {
        ProgramValues program;
        const size_t taken = readValuesProgram(data, size, expectedId, -1, program, error);
        if (taken == 0) return false;
        if (taken < size) {
            error = "has " + bytes(size - taken) + " after its program";
            return false;
        }
        read.count = static_cast<int32_t>(program.values.size());
        read.programName = program.name;
        read.programs.push_back(std::move(program));
        preset = std::move(read);
        return true;
    }
    if (size < kValuesBankHeader) {
        error = "is cut short: " + bytes(size) + ", less than the " + std::to_string(kValuesBankHeader) +
                "-byte header";
        return false;
    }
    if (read.formatVersion != 1 && read.formatVersion != 2) {
        error = "has format version " + std::to_string(read.formatVersion) +
                ", which is not known (1 or 2 for a bank)";
        return false;
    }
    if (read.pluginId != expectedId) {
        error = "belongs to another plug-in (id " + idText(read.pluginId) + "; this one is " +
                idText(expectedId) + ")";
        return false;
    }
    read.count = bigEndian(data + 24);
    if (read.count < 0 || read.count > kMaxValuesCount) {
        error = "gives " + std::to_string(read.count) + " programs";
        return false;
    }
    if (read.formatVersion == 2) read.currentProgram = bigEndian(data + kCommonHeader);
    size_t at = kValuesBankHeader;
    int32_t parameters = -1;
    for (int32_t p = 0; p < read.count; ++p) {
        ProgramValues program;
        const size_t taken = readValuesProgram(data + at, size - at, expectedId, parameters, program, error);
        if (taken == 0) {
            error += " (program " + std::to_string(p) + " of " + std::to_string(read.count) + ")";
            return false;
        }
        parameters = static_cast<int32_t>(program.values.size());
        read.programs.push_back(std::move(program));
        at += taken;
    }
    if (at < size) {
        error = "has " + bytes(size - at) + " after its " + std::to_string(read.count) + " programs";
        return false;
    }
    preset = std::move(read);
    return true;
}

}  // namespace

bool isPresetContainer(const uint8_t* data, size_t size) {
    return data != nullptr && size >= 4 && bigEndian(data) == kContainerMagic;
}

std::vector<uint8_t> writePresetFile(const Preset& preset) {
    const bool bank = preset.kind == PresetKind::Bank;
    std::vector<uint8_t> out;
    if (preset.form == PresetForm::Values) {
        if (!bank) {
            putValuesProgram(out, preset,
                             preset.programs.empty() ? ProgramValues{} : preset.programs.front());
            return out;
        }
        putBigEndian(out, kContainerMagic);
        putBigEndian(out, 0);  // byteSize, once the programs are in
        putBigEndian(out, kBankValuesMagic);
        putBigEndian(out, 2);
        putBigEndian(out, preset.pluginId);
        putBigEndian(out, preset.pluginVersion);
        putBigEndian(out, static_cast<int32_t>(preset.programs.size()));
        putBigEndian(out, std::max(preset.currentProgram, 0));
        out.insert(out.end(), kBankReservedBytes - 4, 0);
        for (const ProgramValues& program : preset.programs) putValuesProgram(out, preset, program);
        const auto byteSize = static_cast<int32_t>(out.size() - kOuterBytes);
        for (int i = 0; i < 4; ++i)
            out[4 + static_cast<size_t>(i)] =
                static_cast<uint8_t>(static_cast<uint32_t>(byteSize) >> (24 - 8 * i));
        return out;
    }
    const size_t header = bank ? kBankHeader : kProgramHeader;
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
        putName(out, preset.programName);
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
    if (kind == kProgramValuesMagic || kind == kBankValuesMagic)
        return readValuesPreset(data, size, expectedId, kind == kBankValuesMagic, preset, error);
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
        read.programName = nameAt(data + kCommonHeader);
    }
    // byteSize is not checked: hosts write it inconsistently, and the chunk size says the same.
    const int32_t chunkSize = bigEndian(data + header - 4);
    const size_t held = size - header;
    if (chunkSize < 0) {
        error = "gives a negative chunk size (" + std::to_string(chunkSize) + ")";
        return false;
    }
    if (static_cast<size_t>(chunkSize) > held) {
        // Tarvik's program files of the chunk form hold its whole bank.
        const bool wholeBank = expectedId == kTarvikId && static_cast<size_t>(chunkSize) == kTarvikBankBytes;
        error = "is cut short: its chunk of " + bytes(static_cast<size_t>(chunkSize)) +
                (wholeBank && !bank ? " (a whole bank's, as program files of the chunk form hold)" : "") +
                " has only " + bytes(held) + " in the file";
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
    const bool legacy = littleEndian(data + kChunkLayoutAt) == kLegacyLayout;
    const int32_t records = littleEndian(data + kChunkProgramCountAt);
    if (records < 0 || records > kNumPrograms) {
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

bool isTarvikChunkSize(size_t size) {
    if (size < kTarvikHeader) return false;
    const size_t records = size - kTarvikHeader;
    if (size >= kTarvikBankBytes + kExtensionSize) return true;  // a whole bank and a player's settings
    return (records % kTarvikRecord == 0 && records / kTarvikRecord <= kTarvikPrograms) ||
           (records % kTarvikLegacyRecord == 0 && records / kTarvikLegacyRecord <= kTarvikPrograms);
}

// A whole bank, with or without a player's settings after it.
bool setTarvikProgram(std::vector<uint8_t>& chunk, int index, const ProgramValues& program) {
    if (chunk.size() < kTarvikBankBytes || littleEndian(chunk.data()) == kTarvikLegacyLayout ||
        littleEndian(chunk.data() + 4) != kTarvikPrograms || index < 0 || index >= kTarvikPrograms ||
        program.values.size() != static_cast<size_t>(kTarvikParameters))
        return false;
    uint8_t* record = chunk.data() + kTarvikHeader + static_cast<size_t>(index) * kTarvikRecord;
    std::fill(record, record + kTarvikNameBytes, 0);
    std::memcpy(record, program.name.data(), std::min(program.name.size(), kTarvikNameLength));
    for (size_t i = 0; i < program.values.size(); ++i) {
        const float v = program.values[i];
        putLittleEndian(record + kTarvikNameBytes + 4 * i, bitsOf(v > 0.0f ? std::min(v, 1.0f) : 0.0f));
    }
    return true;
}

bool setTarvikCurrentProgram(std::vector<uint8_t>& chunk, int index) {
    if (chunk.size() < kTarvikBankBytes || littleEndian(chunk.data()) == kTarvikLegacyLayout || index < 0 ||
        index >= kTarvikPrograms)
        return false;
    putLittleEndian(chunk.data() + kTarvikCurrentAt, index);
    return true;
}

TarvikVoiceSettings tarvikVoiceSettings(const std::vector<uint8_t>& chunk) {
    TarvikVoiceSettings settings;
    if (chunk.size() < kTarvikHeader) return settings;
    settings.bendRange = littleEndian(chunk.data() + kChunkBendRangeAt);
    settings.polyphony = littleEndian(chunk.data() + kChunkPolyphonyAt);
    return settings;
}

void setTarvikVoiceSettings(std::vector<uint8_t>& chunk, const TarvikVoiceSettings& settings) {
    if (chunk.size() < kTarvikHeader) return;
    putLittleEndian(chunk.data() + kChunkBendRangeAt, settings.bendRange);
    putLittleEndian(chunk.data() + kChunkPolyphonyAt, settings.polyphony);
}

}  // namespace presetfile
