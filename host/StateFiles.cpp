#include "StateFiles.h"

#include <algorithm>
#include <stdexcept>

#include "PlayingState.h"
#include "PresetFile.h"
#include "TuningFiles.h"

namespace statefiles {

namespace {

// Some plug-ins read their state as text and look for its terminator past
// the size they are given: a zero byte follows the data.
void setChunk(const hostkit::PluginInstance& plugin, std::vector<uint8_t>& chunk, bool program) {
    const size_t size = chunk.size();
    chunk.push_back(0);
    plugin.setChunk(chunk.data(), size, program);
    chunk.pop_back();
}

void requireTarvikChunk(const hostkit::PluginInstance& plugin, const std::string& what,
                        const std::vector<uint8_t>& chunk) {
    std::string error;
    if (isTarvik(plugin) && !presetfile::checkTarvikChunk(chunk.data(), chunk.size(), error))
        throw std::runtime_error(what + " " + error);
}

// The player's settings of Tarvik's state, changed by edit and loaded back.
template <typename Edit>
void editPlayingSettings(const hostkit::PluginInstance& plugin, const char* what, Edit edit) {
    if (!isTarvik(plugin)) throw std::runtime_error(std::string(what) + " is a setting of Tarvik only");
    std::vector<uint8_t> chunk = plugin.chunk();
    requireTarvikChunk(plugin, "the plug-in's state", chunk);
    PlayingSettings settings;
    readStateExtension(chunk.data(), chunk.size(), settings);
    edit(settings);
    if (!replaceStateExtension(chunk, settings))
        throw std::runtime_error("the plug-in's state is of the older layout, which keeps no " +
                                 std::string(what));
    setChunk(plugin, chunk, false);
}

int currentProgram(const hostkit::PluginInstance& plugin) {
    return static_cast<int>(plugin.dispatch(effGetProgram));
}

// The current program's name and values as they sound.
presetfile::ProgramValues currentValues(const hostkit::PluginInstance& plugin) {
    presetfile::ProgramValues program;
    program.name = plugin.text(effGetProgramName);
    for (VstInt32 i = 0; i < plugin.aeffect()->numParams; ++i)
        program.values.push_back(plugin.getParameter(i));
    return program;
}

// The program a Tarvik chunk makes current, read back through the plug-in (which knows every layout);
// the plug-in's own state is put back afterwards.
presetfile::ProgramValues programOfChunk(const hostkit::PluginInstance& plugin, std::vector<uint8_t> chunk) {
    std::vector<uint8_t> own = plugin.chunk();
    setChunk(plugin, chunk, false);
    presetfile::ProgramValues program = currentValues(plugin);
    setChunk(plugin, own, false);
    return program;
}

std::string parameterCountError(const std::string& path, size_t given, VstInt32 expected) {
    return path + " holds programs of " + std::to_string(given) + " parameters; the plug-in has " +
           std::to_string(expected);
}

// A program file fills the current program slot alone: Tarvik takes it into its bank (so selecting the
// program again keeps it); another plug-in takes it as a host would, value by value.
void loadProgram(const hostkit::PluginInstance& plugin, const std::string& path,
                 const presetfile::ProgramValues& program) {
    const VstInt32 parameters = plugin.aeffect()->numParams;
    if (program.values.size() != static_cast<size_t>(parameters))
        throw std::runtime_error(parameterCountError(path, program.values.size(), parameters));
    if (isTarvik(plugin)) {
        std::vector<uint8_t> chunk = plugin.chunk();
        if (!presetfile::setTarvikProgram(chunk, currentProgram(plugin), program))
            throw std::runtime_error("the plug-in's state cannot take " + path);
        setChunk(plugin, chunk, false);
        return;
    }
    std::vector<char> name(program.name.begin(), program.name.end());
    name.push_back(0);
    plugin.dispatch(effSetProgramName, 0, 0, name.data());
    for (VstInt32 i = 0; i < parameters; ++i) plugin.setParameter(i, program.values[static_cast<size_t>(i)]);
}

// A bank of values fills the programs it has, from the first on, and selects its current program.
void loadValues(const hostkit::PluginInstance& plugin, const std::string& path,
                const presetfile::Preset& preset) {
    if (preset.kind == presetfile::PresetKind::Program) {
        loadProgram(plugin, path, preset.programs.front());
        return;
    }
    const VstInt32 programs = plugin.aeffect()->numPrograms, parameters = plugin.aeffect()->numParams;
    if (preset.programs.size() > static_cast<size_t>(programs))
        throw std::runtime_error(path + " holds " + std::to_string(preset.programs.size()) +
                                 " programs; the plug-in has " + std::to_string(programs));
    if (!preset.programs.empty() && preset.programs.front().values.size() != static_cast<size_t>(parameters))
        throw std::runtime_error(
            parameterCountError(path, preset.programs.front().values.size(), parameters));
    // A bank that names no current program (format version 1) keeps the plug-in's.
    const int current = preset.currentProgram >= 0 && preset.currentProgram < programs
                            ? preset.currentProgram
                            : currentProgram(plugin);
    if (isTarvik(plugin)) {
        std::vector<uint8_t> chunk = plugin.chunk();
        for (size_t p = 0; p < preset.programs.size(); ++p)
            if (!presetfile::setTarvikProgram(chunk, static_cast<int>(p), preset.programs[p]))
                throw std::runtime_error("the plug-in's state cannot take " + path);
        presetfile::setTarvikCurrentProgram(chunk, current);
        setChunk(plugin, chunk, false);
        return;
    }
    for (size_t p = 0; p < preset.programs.size(); ++p) {
        plugin.dispatch(effSetProgram, 0, static_cast<VstIntPtr>(p));
        loadProgram(plugin, path, preset.programs[p]);
    }
    plugin.dispatch(effSetProgram, 0, current);
}

}  // namespace

bool isTarvik(const hostkit::PluginInstance& plugin) {
    return plugin.ok() && plugin.aeffect()->uniqueID == presetfile::kTarvikId;
}

void loadState(const hostkit::PluginInstance& plugin, const std::string& path, std::vector<uint8_t> bytes) {
    if (bytes.empty()) throw std::runtime_error(path + " is empty");
    if (!presetfile::isPresetContainer(bytes.data(), bytes.size())) {
        std::string error;
        if (isTarvik(plugin) && !presetfile::isTarvikChunkSize(bytes.size()))
            throw std::runtime_error(path +
                                     " is neither a bank (.fxb) nor a program (.fxp) file (no 'CcnK' at "
                                     "its start) nor a Tarvik state (" +
                                     std::to_string(bytes.size()) + " bytes, which no state takes)");
        if (isTarvik(plugin) && !presetfile::checkTarvikChunk(bytes.data(), bytes.size(), error))
            throw std::runtime_error(path + " is neither a bank (.fxb) nor a program (.fxp) file, and " +
                                     error);
        setChunk(plugin, bytes, false);
        return;
    }
    presetfile::Preset preset;
    std::string error;
    if (!presetfile::readPresetFile(bytes.data(), bytes.size(), plugin.aeffect()->uniqueID, preset, error))
        throw std::runtime_error(path + " " + error);
    if (preset.form == presetfile::PresetForm::Values) {
        loadValues(plugin, path, preset);
        return;
    }
    requireTarvikChunk(plugin, path + ": its chunk", preset.chunk);
    if (preset.kind == presetfile::PresetKind::Program) {
        if (isTarvik(plugin)) {
            loadProgram(plugin, path, programOfChunk(plugin, preset.chunk));
            return;
        }
        setChunk(plugin, preset.chunk, true);
        return;
    }
    // As hosts load a bank: the current program first, then the chunk.
    if (preset.currentProgram >= 0 && preset.currentProgram < plugin.aeffect()->numPrograms)
        plugin.dispatch(effSetProgram, 0, preset.currentProgram);
    setChunk(plugin, preset.chunk, false);
}

std::vector<uint8_t> stateFileBytes(const hostkit::PluginInstance& plugin, const std::string& path) {
    presetfile::PresetKind kind{};
    const bool container = presetfile::presetKindFromExtension(path, kind);
    const bool program = container && kind == presetfile::PresetKind::Program;
    presetfile::Preset preset;
    const AEffect& effect = *plugin.aeffect();
    preset.kind = kind;
    preset.pluginId = effect.uniqueID;
    preset.pluginVersion = effect.version;
    preset.currentProgram = currentProgram(plugin);
    // Tarvik's program chunk is its whole bank: its program file holds the one program's values instead.
    if (program && isTarvik(plugin)) {
        preset.form = presetfile::PresetForm::Values;
        preset.programs.push_back(currentValues(plugin));
        return presetfile::writePresetFile(preset);
    }
    preset.chunk = plugin.chunk(program);
    if (preset.chunk.empty()) throw std::runtime_error("the plug-in gave no state to save");
    if (!container) return std::move(preset.chunk);
    preset.count = program ? effect.numParams : effect.numPrograms;
    if (program) preset.programName = plugin.programName(preset.currentProgram);
    return presetfile::writePresetFile(preset);
}

void setVoiceSettings(const hostkit::PluginInstance& plugin, int polyphony, int bendRange) {
    if (polyphony <= 0 && bendRange <= 0) return;
    if (!isTarvik(plugin))
        throw std::runtime_error("the voice count and bend range are settings of Tarvik only");
    std::vector<uint8_t> chunk = plugin.chunk();
    requireTarvikChunk(plugin, "the plug-in's state", chunk);
    presetfile::TarvikVoiceSettings settings = presetfile::tarvikVoiceSettings(chunk);
    if (polyphony > 0) settings.polyphony = polyphony;
    if (bendRange > 0) settings.bendRange = bendRange;
    presetfile::setTarvikVoiceSettings(chunk, settings);
    setChunk(plugin, chunk, false);
}

std::string voiceSettingsText(const hostkit::PluginInstance& plugin) {
    const presetfile::TarvikVoiceSettings s = presetfile::tarvikVoiceSettings(plugin.chunk());
    return std::to_string(s.polyphony) + (s.polyphony == 1 ? " voice" : " voices") + ", pitch-bend range " +
           std::to_string(s.bendRange) + (s.bendRange == 1 ? " semitone" : " semitones");
}

void applyTuningOption(const hostkit::PluginInstance& plugin, const std::string& option) {
    if (option == "12-TET") {
        editPlayingSettings(plugin, "the tuning", [](PlayingSettings& s) { s.tuned = false; });
        return;
    }
    std::string scalePath, mapPath;
    splitTuningOption(option, scalePath, mapPath);
    const tuning::Parsed<tuning::Tuning> tuned = readTuningFiles(scalePath, mapPath);
    if (!tuned.ok()) throw std::runtime_error(tuned.error);
    editPlayingSettings(plugin, "the tuning", [&](PlayingSettings& s) {
        s.tuned = true;
        s.pitches = tuned.value.pitches;
        std::fill(std::begin(s.tuningName), std::end(s.tuningName), '\0');
        tuned.value.name.copy(s.tuningName, kTuningNameSize - 1);
    });
}

}  // namespace statefiles
