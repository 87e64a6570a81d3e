// A plug-in's state in and out of the files users keep it in: a bank (.fxb),
// a program (.fxp) or the raw chunk, through the preset-file module; and
// Tarvik's voice count and bend range, which travel in its chunk. Every host
// of ours (tarvik-render, the standalone) uses these, with file reading and
// writing of its own. Main thread only, as the chunk calls are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PluginInstance.h"

namespace statefiles {

// Far beyond any plug-in's state: a larger file is refused unread.
constexpr size_t kMaxStateFileBytes = 64u << 20;

bool isTarvik(const hostkit::PluginInstance& plugin);

// Loads the bytes read from the file at `path`, telling the three forms apart by their contents. Throws
// std::runtime_error with one line naming `path` when they are empty or none of the forms, belong to
// another plug-in, are cut short, or (for Tarvik) hold no Tarvik state; the plug-in is then untouched.
void loadState(const hostkit::PluginInstance& plugin, const std::string& path, std::vector<uint8_t> bytes);

// The file for the form the name's extension gives: .fxb a bank, .fxp a program, anything else the raw
// chunk. Throws std::runtime_error when the plug-in gives no state.
std::vector<uint8_t> stateFileBytes(const hostkit::PluginInstance& plugin, const std::string& path);

// Tarvik only; 0 keeps a setting. Re-selects the current program, as loading a state does.
void setVoiceSettings(const hostkit::PluginInstance& plugin, int polyphony, int bendRange);
// Tarvik only: the tuning of a --tuning option, FILE.scl[,FILE.kbm], or
// 12-TET. Throws std::runtime_error with one line naming the file at fault
// when one is refused (the plug-in is then untouched). Re-selects the
// current program, as loading a state does.
void applyTuningOption(const hostkit::PluginInstance& plugin, const std::string& option);

// "16 voices, pitch-bend range 2 semitones", from Tarvik's chunk.
std::string voiceSettingsText(const hostkit::PluginInstance& plugin);

}  // namespace statefiles
