// The state in and out of the page: the raw state the browser keeps, and
// the bank (.fxb) and program (.fxp) files the native tools read and write,
// told apart by their contents as tarvik-render tells them. Not during a
// quantum. The page writes a file's bytes into tarvik_file_buffer first.
#include <string>
#include <vector>

#include "PresetFile.h"
#include "WebInstance.h"

namespace {

constexpr int32_t kProgramCount = 96;
constexpr int32_t kPluginVersion = 1;  // what the plug-in reports to hosts

std::string lastError;
std::vector<uint8_t> lastFile;

bool fail(const std::string& why) {
    lastError = why;
    return false;
}

bool setChunk(Instrument& instrument, const std::vector<uint8_t>& chunk) {
    const StateLoad load = instrument.loadState(chunk.data(), chunk.size());
    return load.loaded || fail(load.reason);
}

bool load(Instrument& instrument, const uint8_t* bytes, size_t size) {
    if (size == 0) return fail("the file is empty");
    std::string error;
    if (!presetfile::isPresetContainer(bytes, size)) {
        if (!presetfile::checkTarvikChunk(bytes, size, error))
            return fail("the file is neither a bank (.fxb) nor a program (.fxp) file, and " + error);
        return setChunk(instrument, std::vector<uint8_t>(bytes, bytes + size));
    }
    presetfile::Preset preset;
    if (!presetfile::readPresetFile(bytes, size, presetfile::kTarvikId, preset, error))
        return fail("the file " + error);
    if (!presetfile::checkTarvikChunk(preset.chunk.data(), preset.chunk.size(), error))
        return fail("the file's chunk " + error);
    if (preset.kind == presetfile::PresetKind::Program) return setChunk(instrument, preset.chunk);
    // As hosts load a bank: the current program first, then the chunk.
    if (preset.currentProgram >= 0 && preset.currentProgram < kProgramCount)
        instrument.setProgram(preset.currentProgram);
    return setChunk(instrument, preset.chunk);
}

}  // namespace

TARVIK_EXPORT("tarvik_file_buffer") uint8_t* tarvikFileBuffer(int32_t size) {
    return size >= 0 && static_cast<size_t>(size) <= kFileCapacity ? webFileBuffer() : nullptr;
}

// The size bytes in the file buffer as a state, a bank or a program: 1 when
// loaded; 0 when refused (the instrument keeps what it had; tarvik_error says why).
TARVIK_EXPORT("tarvik_load_file") int32_t tarvikLoadFile(int32_t size) {
    Instrument* instrument = webInstrument();
    lastError.clear();
    if (instrument == nullptr) return 0;
    if (size < 0 || static_cast<size_t>(size) > kFileCapacity) {
        fail("the file is larger than any state (" + std::to_string(kFileCapacity / 1024) + " kB at most)");
        return 0;
    }
    return load(*instrument, webFileBuffer(), static_cast<size_t>(size)) ? 1 : 0;
}

// kind 0: the raw state, 1: a bank (.fxb), 2: a program (.fxp). Returns the
// size; the bytes are at tarvik_file_data until the next call.
TARVIK_EXPORT("tarvik_save_file") int32_t tarvikSaveFile(int32_t kind) {
    Instrument* instrument = webInstrument();
    if (instrument == nullptr || kind < 0 || kind > 2) return 0;
    const uint8_t* bytes = nullptr;
    const size_t size = instrument->saveState(bytes);
    if (size == 0 || bytes == nullptr) return 0;
    if (kind == 0) {
        lastFile.assign(bytes, bytes + size);
    } else {
        presetfile::Preset preset;
        preset.kind = kind == 1 ? presetfile::PresetKind::Bank : presetfile::PresetKind::Program;
        preset.pluginVersion = kPluginVersion;
        preset.count = kind == 1 ? kProgramCount : kHostParamCount;
        preset.currentProgram = instrument->program();
        if (kind == 2) {
            char name[kProgramNameChars + 1] = {};
            instrument->programName(preset.currentProgram, name, sizeof name);
            preset.programName = name;
        }
        preset.chunk.assign(bytes, bytes + size);
        lastFile = presetfile::writePresetFile(preset);
    }
    return static_cast<int32_t>(lastFile.size());
}

TARVIK_EXPORT("tarvik_file_data") const uint8_t* tarvikFileData() { return lastFile.data(); }

// Why the last load was refused, one line; empty after a load that worked.
TARVIK_EXPORT("tarvik_error") const char* tarvikError() { return lastError.c_str(); }
