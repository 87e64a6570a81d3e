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

}  // namespace

bool isTarvik(const hostkit::PluginInstance& plugin) {
    return plugin.ok() && plugin.aeffect()->uniqueID == presetfile::kTarvikId;
}

void loadState(const hostkit::PluginInstance& plugin, const std::string& path, std::vector<uint8_t> bytes) {
    if (bytes.empty()) throw std::runtime_error(path + " is empty");
    if (!presetfile::isPresetContainer(bytes.data(), bytes.size())) {
        std::string error;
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
    requireTarvikChunk(plugin, path + ": its chunk", preset.chunk);
    if (preset.kind == presetfile::PresetKind::Program) {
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
    preset.chunk = plugin.chunk(program);
    if (preset.chunk.empty()) throw std::runtime_error("the plug-in gave no state to save");
    if (!container) return std::move(preset.chunk);
    const AEffect& effect = *plugin.aeffect();
    preset.kind = kind;
    preset.pluginId = effect.uniqueID;
    preset.pluginVersion = effect.version;
    preset.count = program ? effect.numParams : effect.numPrograms;
    preset.currentProgram = currentProgram(plugin);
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
