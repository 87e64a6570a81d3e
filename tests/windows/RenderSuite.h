// The rendered suite every build must reproduce bit for bit: a fixed MIDI
// script played on each factory program at each sample rate and block size,
// written as interleaved stereo float32, little-endian, segment after segment
// in the order program, rate, block size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Host.h"

// A plug-in of any format, played one segment at a time: begin makes it ready for the segment's
// program, rate and block size (false when it cannot be made), block renders one block with its MIDI.
class SuitePlayer {
public:
    virtual ~SuitePlayer() = default;
    virtual bool begin(int program, float rate, int32_t blockSize) = 0;
    virtual void block(const std::vector<MidiMessage>& midi, float* left, float* right, int32_t frames) = 0;
    virtual void end() = 0;
};

// Empty on success, else a one-line reason. By the VST 2.4 entry point, or any player.
std::string writeRenderSuite(PluginEntry entry, const std::string& path);
std::string writeRenderSuite(SuitePlayer& player, const std::string& path);

// Compares two suite files. Empty when they are identical, else the first
// differing program, rate, block size, frame and channel, with how many
// samples differ and by how much at most.
std::string compareRenderSuites(const std::string& pathA, const std::string& pathB);
