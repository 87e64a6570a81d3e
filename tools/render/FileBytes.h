// Whole files as bytes, for MIDI songs and saved plug-in states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Throws std::runtime_error with a one-line reason naming the file.
std::vector<uint8_t> readFileBytes(const std::string& path, size_t maxBytes);
void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
