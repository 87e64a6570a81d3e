// Arbitrary bytes as a preset file for the reader every tool shares. A file it
// refuses must give a reason of one line; a file it reads must write back to a
// file that reads as the same preset, and a program of Tarvik's parameter
// count must go into a chunk's record with every value held to 0..1.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PresetFile.h"
#include "StateChunk.h"

namespace {

using namespace presetfile;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool sameValues(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

bool samePreset(const Preset& a, const Preset& b) {
    if (a.kind != b.kind || a.form != b.form || a.pluginId != b.pluginId || a.chunk != b.chunk ||
        a.programs.size() != b.programs.size())
        return false;
    for (size_t p = 0; p < a.programs.size(); ++p)
        if (a.programs[p].name != b.programs[p].name ||
            !sameValues(a.programs[p].values, b.programs[p].values))
            return false;
    return a.form == PresetForm::Values || a.kind == PresetKind::Bank || a.programName == b.programName;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Preset read;
    std::string error;
    if (!readPresetFile(data, size, kTarvikId, read, error)) {
        if (error.empty() || error.find('\n') != std::string::npos) finding("a reason that is not one line");
        return 0;
    }
    const std::vector<uint8_t> written = writePresetFile(read);
    Preset again;
    if (!readPresetFile(written.data(), written.size(), kTarvikId, again, error))
        finding("a preset that does not read back once written");
    if (!samePreset(read, again)) finding("a preset that reads back as another");

    std::vector<uint8_t> chunk(kChunkSize, 0);
    chunk[kChunkLayoutAt] = 1;  // the current layout, with its 96 programs
    chunk[kChunkProgramCountAt] = kNumPrograms;
    for (const ProgramValues& program : read.programs) {
        if (program.values.size() != static_cast<size_t>(kTarvikParameters)) continue;
        if (!setTarvikProgram(chunk, 0, program)) finding("a program of Tarvik's size its record refuses");
        for (int i = 0; i < kTarvikParameters; ++i) {
            float v;
            std::memcpy(&v, chunk.data() + kChunkHeaderSize + kProgramNameSize + 4 * i, sizeof v);
            if (!(v >= 0.0f && v <= 1.0f)) finding("a value out of 0..1 in the record");
        }
        if (chunk[kChunkHeaderSize + kProgramNameSize - 1] != 0) finding("a name without its terminator");
    }
    return 0;
}
