// The render cost of a plug-in binary under the workload of bench/compare-peers,
// so the Windows DLLs (under wine) and the Linux build are measured alike.
#pragma once

#include <string>

#include "Host.h"

struct BenchSettings {
    float rate = 44100.0f;
    int voices = 16;        // notes held together, keys 40 upward; Tarvik's polyphony follows (16 or 20)
    double seconds = 10.0;  // timed, after a one-second pre-roll
};

// Empty on success with `line` set to "rate voices ns_per_frame realtime_multiple peak";
// else a one-line reason.
std::string runBench(PluginEntry entry, const BenchSettings& settings, std::string& line);
