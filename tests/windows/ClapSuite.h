// The rendered suite through a CLAP plug-in (a .clap file), as a CLAP host
// plays it: the same script and segments as the VST 2.4 suite, the program
// chosen through the plug-in's stepped "Program" parameter, the MIDI in the
// MIDI dialect. Its file must equal the VST 2.4 face's bit for bit.
#pragma once

#include <string>

// Empty on success, else a one-line reason.
std::string writeClapRenderSuite(const std::string& clapPath, const std::string& path);
