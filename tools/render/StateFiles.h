// The plug-in's state in and out of files: a bank (.fxb), a program (.fxp)
// or the raw chunk, through the preset-file module; and Tarvik's voice count
// and bend range, which travel in its chunk.
#pragma once

#include <string>

#include "VstHost.h"

// Tells the three forms apart by their contents. Throws std::runtime_error with one line naming the file
// when it is none of them, belongs to another plug-in, is cut short, or (for Tarvik) holds no Tarvik state.
void loadStateFile(PluginHost& host, const std::string& path);
// Writes the form the name's extension gives: .fxb a bank, .fxp a program, anything else the raw chunk.
void saveStateFile(PluginHost& host, const std::string& path);

bool isTarvik(const PluginHost& host);
// Tarvik only; 0 keeps a setting. Re-selects the current program, as loading a state does.
void setVoiceSettings(PluginHost& host, int polyphony, int bendRange);
// "16 voices, pitch-bend range 2 semitones", from Tarvik's chunk.
std::string voiceSettingsText(PluginHost& host);
