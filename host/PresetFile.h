// Preset files of VST 2.4 plug-ins that keep their state in chunks: the
// 'CcnK' container in its two opaque-chunk forms, a program ('FPCh', .fxp)
// and a bank ('FBCh', .fxb), with big-endian header fields; and the checks
// that tell Tarvik's own state chunk, inside a container or on its own, from
// anything else. Pure functions on bytes: no files, no plug-in, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Identity.h"

namespace presetfile {

constexpr int32_t kTarvikId = identity::kUniqueId;

enum class PresetKind { Program, Bank };

struct Preset {
    PresetKind kind = PresetKind::Bank;
    int32_t formatVersion = 0;  // read: as found; written: 1 for a program, 2 for a bank
    int32_t pluginId = kTarvikId;
    int32_t pluginVersion = identity::kVendorVersion;
    int32_t count = 0;            // a program: the plug-in's parameters; a bank: its programs
    int32_t currentProgram = -1;  // a bank of format version 2; -1 when the file gives none
    std::string programName;      // a program's name, at most 27 characters are stored
    std::vector<uint8_t> chunk;   // the plug-in's own state, opaque here
};

// True when the bytes start with the container's magic 'CcnK', whatever follows.
bool isPresetContainer(const uint8_t* data, size_t size);

// The whole file for a preset. A bank is written in format version 2, which carries the current program.
std::vector<uint8_t> writePresetFile(const Preset& preset);

// Reads a container written by us or by any host. False, with a one-line reason in `error` (without the
// file's name), for another kind of container, a format version other than 1 (a program) or 1 and 2 (a
// bank), an id other than expectedId, a file cut short, or a chunk size that does not match the file.
bool readPresetFile(const uint8_t* data, size_t size, int32_t expectedId, Preset& preset, std::string& error);

// .fxp names a program, .fxb a bank (any letter case); false for every other name.
bool presetKindFromExtension(const std::string& path, PresetKind& kind);

// Tarvik's state chunk: a 48-byte little-endian header and program records of 324 bytes (252 in the older
// layout marked 55). False, with a one-line reason in `error`, when the bytes cannot be one: shorter than
// the header, more than 96 or fewer than 0 records, or a size other than the header and its records.
bool checkTarvikChunk(const uint8_t* data, size_t size, std::string& error);

// The voice count and bend range a Tarvik chunk's header carries; the chunk must have passed the check.
struct TarvikVoiceSettings {
    int32_t polyphony = 16;  // voices
    int32_t bendRange = 2;   // semitones
};
TarvikVoiceSettings tarvikVoiceSettings(const std::vector<uint8_t>& chunk);
void setTarvikVoiceSettings(std::vector<uint8_t>& chunk, const TarvikVoiceSettings& settings);

}  // namespace presetfile
