// Preset files of VST 2.4 plug-ins: the 'CcnK' container with big-endian
// fields, a program (.fxp) or a bank (.fxb), each either as an opaque chunk
// ('FPCh', 'FBCh') or as parameter values ('FxCk', 'FxBk'); and the checks
// that tell Tarvik's own state chunk, inside a container or on its own, from
// anything else, with the edits a program file makes to it. Pure functions on
// bytes: no files, no plug-in, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Identity.h"
#include "ProgramRecord.h"

namespace presetfile {

constexpr int32_t kTarvikId = identity::kUniqueId;

enum class PresetKind { Program, Bank };
enum class PresetForm { Chunk, Values };  // 'FPCh'/'FBCh', or 'FxCk'/'FxBk'

// One program as parameter values: what 'FxCk' holds, and each program of 'FxBk'.
struct ProgramValues {
    std::string name;           // at most 27 characters are stored
    std::vector<float> values;  // one a parameter, normalised 0..1
};

struct Preset {
    PresetKind kind = PresetKind::Bank;
    PresetForm form = PresetForm::Chunk;
    int32_t formatVersion = 0;  // read: as found; written: 1 for a program, 2 for a bank
    int32_t pluginId = kTarvikId;
    int32_t pluginVersion = identity::kVendorVersion;
    int32_t count = 0;            // a program: the plug-in's parameters; a bank: its programs
    int32_t currentProgram = -1;  // a bank of format version 2; -1 when the file gives none
    std::string programName;      // the chunk form of a program: its name, at most 27 characters are stored
    std::vector<uint8_t> chunk;   // the chunk form: the plug-in's own state, opaque here
    // The values form: one program for a program file, `count` for a bank. Written with count taken from
    // here.
    std::vector<ProgramValues> programs;
};

// The most parameters a program and programs a bank of the values form may give; more is no plug-in's.
constexpr int32_t kMaxValuesCount = 65536;

// True when the bytes start with the container's magic 'CcnK', whatever follows.
bool isPresetContainer(const uint8_t* data, size_t size);

// The whole file for a preset, in its form. A bank is written in format version 2, which carries the
// current program.
std::vector<uint8_t> writePresetFile(const Preset& preset);

// Reads a container written by us or by any host, in either form. False, with a one-line reason in `error`
// (without the file's name), for another kind of container, a format version other than 1 (a program) or
// 1 and 2 (a bank), an id other than expectedId, a file cut short, a chunk size that does not match the
// file, or values programs that disagree in their number of parameters.
bool readPresetFile(const uint8_t* data, size_t size, int32_t expectedId, Preset& preset, std::string& error);

// .fxp names a program, .fxb a bank (any letter case); false for every other name.
bool presetKindFromExtension(const std::string& path, PresetKind& kind);

// Tarvik's state chunk: a 48-byte little-endian header and program records of 324 bytes (252 in the older
// layout marked 55). False, with a one-line reason in `error`, when the bytes cannot be one: shorter than
// the header, more than 96 or fewer than 0 records, or a size other than the header and its records (and,
// after a whole bank of the current layout, a player's settings).
bool checkTarvikChunk(const uint8_t* data, size_t size, std::string& error);
// Whether `size` bytes can be a Tarvik chunk of either layout: the header and 0 to 96 whole records, or a
// whole bank with a player's settings after it.
bool isTarvikChunkSize(size_t size);
// Tarvik's program records hold this many parameters, and a bank this many programs.
constexpr int32_t kTarvikParameters = kHostParamCount;
constexpr int32_t kTarvikPrograms = kNumPrograms;

// Edits of a chunk of the current layout with all 96 records, as the plug-in gives it: program `index`
// takes the name (cut to 24 characters, as program names are) and the values (held to 0..1), and the
// current program. False, leaving the chunk as it was, for another chunk, index or number of values.
bool setTarvikProgram(std::vector<uint8_t>& chunk, int index, const ProgramValues& program);
bool setTarvikCurrentProgram(std::vector<uint8_t>& chunk, int index);

// The voice count and bend range a Tarvik chunk's header carries; the chunk must have passed the check.
struct TarvikVoiceSettings {
    int32_t polyphony = 16;  // voices
    int32_t bendRange = 2;   // semitones
};
TarvikVoiceSettings tarvikVoiceSettings(const std::vector<uint8_t>& chunk);
void setTarvikVoiceSettings(std::vector<uint8_t>& chunk, const TarvikVoiceSettings& settings);

}  // namespace presetfile
