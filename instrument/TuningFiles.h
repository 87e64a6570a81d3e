// A tuning read from its files: a Scala scale and, optionally, a keyboard
// map. Main thread: reads files and allocates. Every face and host of ours
// loads tunings through this.
#pragma once

#include <string>

#include "ScalaTuning.h"

constexpr size_t kMaxTuningFileBytes = 4u << 20;  // far beyond any scale or map

// mapPath empty: the scale alone. Errors are one line, starting with the
// file at fault.
tuning::Parsed<tuning::Tuning> readTuningFiles(const std::string& scalePath, const std::string& mapPath);

// "FILE.scl[,FILE.kbm]": a comma before a name ending in .kbm parts the two;
// any other comma belongs to the path.
void splitTuningOption(const std::string& option, std::string& scalePath, std::string& mapPath);
