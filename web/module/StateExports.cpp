// The state in and out of the page: the raw state the browser keeps, and
// the bank (.fxb) and program (.fxp) files, read and written as the native
// tools read and write them (host/StateFiles.cpp, whose exceptions this
// build cannot carry): the three forms told apart by their contents, a
// program file filling the current program alone, banks in both forms.
// Not during a quantum. The page writes a file's bytes into
// tarvik_file_buffer first.
#include <string>
#include <vector>

#include "PresetFile.h"
#include "WebInstance.h"

namespace {

std::string lastError;
std::vector<uint8_t> lastFile;

bool fail(const std::string& why) {
    lastError = why;
    return false;
}

std::vector<uint8_t> currentChunk(Instrument& instrument) {
    const uint8_t* data = nullptr;
    const size_t size = instrument.saveState(data);
    return std::vector<uint8_t>(data, data + size);
}

bool setChunk(Instrument& instrument, const std::vector<uint8_t>& chunk) {
    const StateLoad load = instrument.loadState(chunk.data(), chunk.size());
    return load.loaded || fail(load.reason);
}

// The current program's name and values as they sound.
presetfile::ProgramValues currentValues(Instrument& instrument) {
    presetfile::ProgramValues program;
    char name[kProgramNameChars + 1] = {};
    instrument.programName(instrument.program(), name, sizeof name);
    program.name = name;
    for (int32_t i = 0; i < kHostParamCount; ++i) program.values.push_back(instrument.parameter(i));
    return program;
}

// The program a Tarvik chunk makes current, read back through the
// instrument (which knows every layout); its own state is put back after.
bool programOfChunk(Instrument& instrument, const std::vector<uint8_t>& chunk,
                    presetfile::ProgramValues& program) {
    const std::vector<uint8_t> own = currentChunk(instrument);
    if (!setChunk(instrument, chunk)) return false;
    program = currentValues(instrument);
    return setChunk(instrument, own);
}

// A program fills the current program's slot alone.
bool loadProgram(Instrument& instrument, const presetfile::ProgramValues& program) {
    if (program.values.size() != static_cast<size_t>(kHostParamCount))
        return fail("the file holds programs of " + std::to_string(program.values.size()) +
                    " parameters; Tarvik has " + std::to_string(kHostParamCount));
    std::vector<uint8_t> chunk = currentChunk(instrument);
    if (!presetfile::setTarvikProgram(chunk, instrument.program(), program))
        return fail("the instrument's state cannot take the file");
    return setChunk(instrument, chunk);
}

// A bank of values fills the programs it has, from the first on, and selects its current program.
bool loadValues(Instrument& instrument, const presetfile::Preset& preset) {
    if (preset.kind == presetfile::PresetKind::Program)
        return loadProgram(instrument, preset.programs.front());
    if (preset.programs.size() > static_cast<size_t>(kNumPrograms))
        return fail("the file holds " + std::to_string(preset.programs.size()) + " programs; Tarvik has " +
                    std::to_string(kNumPrograms));
    std::vector<uint8_t> chunk = currentChunk(instrument);
    for (size_t p = 0; p < preset.programs.size(); ++p)
        if (!presetfile::setTarvikProgram(chunk, static_cast<int>(p), preset.programs[p]))
            return fail("the file holds programs of " + std::to_string(preset.programs[p].values.size()) +
                        " parameters; Tarvik has " + std::to_string(kHostParamCount));
    const int current =
        preset.currentProgram >= 0 && preset.currentProgram < kNumPrograms ? preset.currentProgram : 0;
    presetfile::setTarvikCurrentProgram(chunk, current);
    return setChunk(instrument, chunk);
}

bool load(Instrument& instrument, const uint8_t* bytes, size_t size) {
    if (size == 0) return fail("the file is empty");
    std::string error;
    if (!presetfile::isPresetContainer(bytes, size)) {
        if (!presetfile::isTarvikChunkSize(size))
            return fail(
                "the file is neither a bank (.fxb) nor a program (.fxp) file (no 'CcnK' at its start) "
                "nor a Tarvik state (" +
                std::to_string(size) + " bytes, which no state takes)");
        if (!presetfile::checkTarvikChunk(bytes, size, error))
            return fail("the file is neither a bank (.fxb) nor a program (.fxp) file, and " + error);
        return setChunk(instrument, std::vector<uint8_t>(bytes, bytes + size));
    }
    presetfile::Preset preset;
    if (!presetfile::readPresetFile(bytes, size, presetfile::kTarvikId, preset, error))
        return fail("the file " + error);
    if (preset.form == presetfile::PresetForm::Values) return loadValues(instrument, preset);
    if (!presetfile::checkTarvikChunk(preset.chunk.data(), preset.chunk.size(), error))
        return fail("the file's chunk " + error);
    if (preset.kind == presetfile::PresetKind::Program) {
        presetfile::ProgramValues program;
        return programOfChunk(instrument, preset.chunk, program) && loadProgram(instrument, program);
    }
    // As hosts load a bank: the current program first, then the chunk.
    if (preset.currentProgram >= 0 && preset.currentProgram < kNumPrograms)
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

// The size bytes in the file buffer as a raw state (what tarvik_save_file
// gives for kind 0), nothing else: the sound instance's road, which
// allocates nothing. 1 when loaded, 0 when refused.
TARVIK_EXPORT("tarvik_load_state") int32_t tarvikLoadState(int32_t size) {
    Instrument* instrument = webInstrument();
    if (instrument == nullptr || size <= 0 || static_cast<size_t>(size) > kFileCapacity) return 0;
    return instrument->loadState(webFileBuffer(), static_cast<size_t>(size)).loaded ? 1 : 0;
}

// kind 0: the raw state, 1: a bank (.fxb), 2: a program (.fxp, the current
// program's values). Returns the size; the bytes are at tarvik_file_data
// until the next call.
TARVIK_EXPORT("tarvik_save_file") int32_t tarvikSaveFile(int32_t kind) {
    Instrument* instrument = webInstrument();
    if (instrument == nullptr || kind < 0 || kind > 2) return 0;
    presetfile::Preset preset;
    preset.currentProgram = instrument->program();
    if (kind == 2) {
        preset.kind = presetfile::PresetKind::Program;
        preset.form = presetfile::PresetForm::Values;
        preset.programs.push_back(currentValues(*instrument));
        lastFile = presetfile::writePresetFile(preset);
    } else if (kind == 1) {
        preset.kind = presetfile::PresetKind::Bank;
        preset.count = kNumPrograms;
        preset.chunk = currentChunk(*instrument);
        lastFile = presetfile::writePresetFile(preset);
    } else {
        lastFile = currentChunk(*instrument);
    }
    return static_cast<int32_t>(lastFile.size());
}

TARVIK_EXPORT("tarvik_file_data") const uint8_t* tarvikFileData() { return lastFile.data(); }

// Why the last load was refused, one line; empty after a load that worked.
TARVIK_EXPORT("tarvik_error") const char* tarvikError() { return lastError.c_str(); }
