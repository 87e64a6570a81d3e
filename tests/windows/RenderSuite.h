// The rendered suite every build must reproduce bit for bit: a fixed MIDI
// script played on each factory program at each sample rate and block size,
// written as interleaved stereo float32, little-endian, segment after segment
// in the order program, rate, block size.
#pragma once

#include <string>

#include "Host.h"

// Empty on success, else a one-line reason.
std::string writeRenderSuite(PluginEntry entry, const std::string& path);

// Compares two suite files. Empty when they are identical, else the first
// differing program, rate, block size, frame and channel, with how many
// samples differ and by how much at most.
std::string compareRenderSuites(const std::string& pathA, const std::string& pathB);
