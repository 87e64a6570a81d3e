#include "StateFiles.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "FileBytes.h"
#include "PresetFile.h"

namespace {

constexpr size_t kMaxStateBytes = 64u << 20;

std::vector<uint8_t> programChunk(PluginHost& host) {
    void* data = nullptr;
    const VstIntPtr size = host.dispatch(effGetChunk, 1, 0, &data);
    if (size <= 0 || data == nullptr) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

void setProgramChunk(PluginHost& host, std::vector<uint8_t>& chunk) {
    const size_t size = chunk.size();
    chunk.push_back(0);  // as for a bank: a terminator past the data for plug-ins that read text
    host.dispatch(effSetChunk, 1, static_cast<VstIntPtr>(size), chunk.data());
    chunk.pop_back();
}

void requireTarvikChunk(const PluginHost& host, const std::string& what, const std::vector<uint8_t>& chunk) {
    std::string error;
    if (isTarvik(host) && !presetfile::checkTarvikChunk(chunk.data(), chunk.size(), error))
        throw std::runtime_error(what + " " + error);
}

}  // namespace

bool isTarvik(const PluginHost& host) { return host.uniqueId() == presetfile::kTarvikId; }

void loadStateFile(PluginHost& host, const std::string& path) {
    std::vector<uint8_t> bytes = readFileBytes(path, kMaxStateBytes);
    if (bytes.empty()) throw std::runtime_error(path + " is empty");
    if (!presetfile::isPresetContainer(bytes.data(), bytes.size())) {
        std::string error;
        if (isTarvik(host) && !presetfile::checkTarvikChunk(bytes.data(), bytes.size(), error))
            throw std::runtime_error(path + " is neither a bank (.fxb) nor a program (.fxp) file, and " +
                                     error);
        host.setBankChunk(bytes);
        return;
    }
    presetfile::Preset preset;
    std::string error;
    if (!presetfile::readPresetFile(bytes.data(), bytes.size(), host.uniqueId(), preset, error))
        throw std::runtime_error(path + " " + error);
    requireTarvikChunk(host, path + ": its chunk", preset.chunk);
    if (preset.kind == presetfile::PresetKind::Program) {
        setProgramChunk(host, preset.chunk);
        return;
    }
    // As hosts load a bank: the current program first, then the chunk.
    if (preset.currentProgram >= 0 && preset.currentProgram < host.numPrograms())
        host.setProgram(preset.currentProgram);
    host.setBankChunk(preset.chunk);
}

void saveStateFile(PluginHost& host, const std::string& path) {
    presetfile::PresetKind kind{};
    const bool container = presetfile::presetKindFromExtension(path, kind);
    const bool program = container && kind == presetfile::PresetKind::Program;
    presetfile::Preset preset;
    preset.chunk = program ? programChunk(host) : host.getBankChunk();
    if (preset.chunk.empty()) throw std::runtime_error("the plug-in gave no state to save");
    if (!container) {
        writeFileBytes(path, preset.chunk);
        return;
    }
    preset.kind = kind;
    preset.pluginId = host.uniqueId();
    preset.pluginVersion = host.version();
    preset.count = program ? host.numParams() : host.numPrograms();
    preset.currentProgram = host.currentProgram();
    if (program) preset.programName = host.programName(preset.currentProgram);
    writeFileBytes(path, presetfile::writePresetFile(preset));
}

void setVoiceSettings(PluginHost& host, int polyphony, int bendRange) {
    if (polyphony <= 0 && bendRange <= 0) return;
    if (!isTarvik(host)) throw std::runtime_error("--polyphony and --bend-range are settings of Tarvik only");
    std::vector<uint8_t> chunk = host.getBankChunk();
    requireTarvikChunk(host, "the plug-in's state", chunk);
    presetfile::TarvikVoiceSettings settings = presetfile::tarvikVoiceSettings(chunk);
    if (polyphony > 0) settings.polyphony = polyphony;
    if (bendRange > 0) settings.bendRange = bendRange;
    presetfile::setTarvikVoiceSettings(chunk, settings);
    host.setBankChunk(chunk);
}

std::string voiceSettingsText(PluginHost& host) {
    const presetfile::TarvikVoiceSettings s = presetfile::tarvikVoiceSettings(host.getBankChunk());
    return std::to_string(s.polyphony) + (s.polyphony == 1 ? " voice" : " voices") + ", pitch-bend range " +
           std::to_string(s.bendRange) + (s.bendRange == 1 ? " semitone" : " semitones");
}
