#include "ClapSession.h"

#include <cstdio>
#include <stdexcept>

#include "FileBytes.h"
#include "NamedSettings.h"
#include "PresetFile.h"
#include "StateFiles.h"

namespace {

bool isTarvik(const ClapHost& host) { return host.id().rfind("com.morvath-audio.tarvik", 0) == 0; }

// A CLAP plug-in's state is the whole bank: a bank file gives its chunk, a raw file is the chunk itself.
std::vector<uint8_t> stateOf(const std::string& path, std::vector<uint8_t> bytes) {
    if (!presetfile::isPresetContainer(bytes.data(), bytes.size())) return bytes;
    presetfile::Preset preset;
    std::string error;
    if (!presetfile::readPresetFile(bytes.data(), bytes.size(), presetfile::kTarvikId, preset, error))
        throw std::runtime_error(path + ": " + error);
    if (preset.kind != presetfile::PresetKind::Bank)
        throw std::runtime_error(path + ": a program file; the CLAP plug-in loads a bank or a raw state");
    return preset.chunk;
}

}  // namespace

void applyClapSettings(ClapHost& host, const Options& options) {
    for (const std::string& path : options.statePaths)
        host.loadState(stateOf(path, readFileBytes(path, statefiles::kMaxStateFileBytes)));
    if (options.polyphony > 0 || options.bendRange > 0) {
        if (!isTarvik(host))
            throw std::runtime_error("--polyphony and --bend-range are settings of Tarvik only");
        std::vector<uint8_t> chunk = host.state();
        std::string error;
        if (!presetfile::checkTarvikChunk(chunk.data(), chunk.size(), error))
            throw std::runtime_error("the plug-in's state is not Tarvik's: " + error);
        presetfile::TarvikVoiceSettings settings = presetfile::tarvikVoiceSettings(chunk);
        if (options.polyphony > 0) settings.polyphony = options.polyphony;
        if (options.bendRange > 0) settings.bendRange = options.bendRange;
        presetfile::setTarvikVoiceSettings(chunk, settings);
        host.loadState(chunk);
    }
    applyNamedSettings(host, options, [&](int index, float value) { host.setNormalised(index, value); });
}

void printClapList(ClapHost& host) {
    std::printf("%s (vendor \"%s\", CLAP id %s)\n", host.name().c_str(), host.vendor().c_str(),
                host.id().c_str());
    std::printf("%d inputs, %d outputs\n", host.numInputs(), host.numOutputs());
    std::printf("%d parameters:\n", host.numParams());
    for (int i = 0; i < host.numParams(); ++i)
        std::printf("%4d  %-20s %-24s %.6f\n", i, host.paramName(i).c_str(), host.paramDisplay(i).c_str(),
                    host.normalised(i));
    std::printf("%d programs (current %d):\n", host.numPrograms(), host.currentProgram());
    for (int i = 0; i < host.numPrograms(); ++i) std::printf("%4d  %s\n", i, host.programName(i).c_str());
}

void saveClapState(ClapHost& host, const Options& options) {
    if (options.saveStatePath.empty()) return;
    std::vector<uint8_t> bytes = host.state();
    presetfile::PresetKind kind;
    if (presetfile::presetKindFromExtension(options.saveStatePath, kind)) {
        if (kind != presetfile::PresetKind::Bank)
            throw std::runtime_error(options.saveStatePath +
                                     ": the CLAP plug-in saves a bank (.fxb) or a raw state");
        presetfile::Preset preset;
        preset.kind = kind;
        preset.count = host.numPrograms();
        preset.currentProgram = host.currentProgram();
        preset.chunk = std::move(bytes);
        bytes = presetfile::writePresetFile(preset);
    }
    writeFileBytes(options.saveStatePath, bytes);
}
