#include "ClapHost.h"

#include <clap/ext/audio-ports.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "NameLookup.h"
#include "VstHost.h"

namespace {

constexpr size_t kEventCapacity = 65536;  // a block's MIDI at most; beyond, events are dropped with a warning
constexpr int kMaxChannels = 64;

double plainOf(const clap_param_info_t& info, double normalised) {
    const double plain =
        info.min_value + std::clamp(normalised, 0.0, 1.0) * (info.max_value - info.min_value);
    return (info.flags & CLAP_PARAM_IS_STEPPED) != 0 ? std::round(plain) : plain;
}

}  // namespace

bool isClapPath(const std::string& path) {
    return path.size() > 5 && path.compare(path.size() - 5, 5, ".clap") == 0;
}

ClapHost::ClapHost(const std::string& path, int sampleRate, int blockSize)
    : sampleRate(sampleRate), blockSize(blockSize), events(kEventCapacity) {
    const std::string failed = instance.load(path);
    if (!failed.empty()) throw HostError(failed);
    const auto* ports = instance.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    clap_audio_port_info_t port{};
    if (ports == nullptr || ports->count(instance.handle(), false) == 0 ||
        !ports->get(instance.handle(), 0, false, &port) || port.channel_count == 0 ||
        port.channel_count > kMaxChannels)
        throw HostError(path + " has no audio output port this host can render");
    channels = static_cast<int>(port.channel_count);
    for (uint32_t i = 0; i < instance.paramCount(); ++i) {
        clap_param_info_t info{};
        if (!instance.paramInfo(i, info))
            throw HostError(path + ": parameter " + std::to_string(i) + " has no info");
        info.name[sizeof(info.name) - 1] = '\0';
        if (std::strcmp(info.name, "Program") == 0 && (info.flags & CLAP_PARAM_IS_STEPPED) != 0)
            programParam = static_cast<int>(i);
        params.push_back(info);
    }
    if (!instance.activate(sampleRate, 1, static_cast<uint32_t>(blockSize)))
        throw HostError(path + " refused to activate at " + std::to_string(sampleRate) + " Hz, blocks of " +
                        std::to_string(blockSize));
}

ClapHost::~ClapHost() = default;

std::string ClapHost::name() const { return instance.descriptor()->name; }
std::string ClapHost::vendor() const {
    const char* text = instance.descriptor()->vendor;
    return text != nullptr ? text : "";
}
std::string ClapHost::id() const { return instance.descriptor()->id; }

void ClapHost::start() {
    if (!instance.startProcessing()) throw HostError("the plug-in refused to start processing");
}

void ClapHost::stop() { instance.stopProcessing(); }

void ClapHost::processEvents(VstEvents* list) {
    events.clear();
    for (VstInt32 i = 0; i < list->numEvents; ++i) {
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(list->events[i]);
        if (midi->type != kVstMidiType) continue;
        const auto bytes = reinterpret_cast<const uint8_t*>(midi->midiData);
        events.addMidi(static_cast<uint32_t>(std::max<VstInt32>(midi->deltaFrames, 0)), bytes[0], bytes[1],
                       bytes[2]);
    }
}

void ClapHost::process(float** inputs, float** outputs, int frames) {
    (void)inputs;
    const clap_process_status status = instance.process(outputs, static_cast<uint32_t>(channels),
                                                        static_cast<uint32_t>(frames), events, position);
    events.clear();
    instance.outputEvents().clear();
    if (status == CLAP_PROCESS_ERROR) throw HostError("the plug-in reported an error while processing");
}

std::string ClapHost::paramDisplay(int index) const {
    const clap_param_info_t& info = params[static_cast<size_t>(index)];
    return instance.valueText(info.id, instance.paramValue(info.id));
}

double ClapHost::normalised(int index) const {
    const clap_param_info_t& info = params[static_cast<size_t>(index)];
    const double span = info.max_value - info.min_value;
    return span > 0.0 ? (instance.paramValue(info.id) - info.min_value) / span : 0.0;
}

void ClapHost::setPlain(clap_id id, double value) {
    hostkit::ClapEventList change(1);
    change.addParamValue(0, id, value);
    instance.flush(change);
    instance.outputEvents().clear();
}

void ClapHost::setNormalised(int index, double value) {
    const clap_param_info_t& info = params[static_cast<size_t>(index)];
    setPlain(info.id, plainOf(info, value));
}

int ClapHost::numPrograms() const {
    if (programParam < 0) return 0;
    return static_cast<int>(params[static_cast<size_t>(programParam)].max_value) + 1;
}

int ClapHost::currentProgram() const {
    if (programParam < 0) return 0;
    return static_cast<int>(instance.paramValue(params[static_cast<size_t>(programParam)].id));
}

std::string ClapHost::programName(int index) const {
    return instance.valueText(params[static_cast<size_t>(programParam)].id, index);
}

void ClapHost::setProgram(int index) { setPlain(params[static_cast<size_t>(programParam)].id, index); }

int ClapHost::findParameter(const std::string& nameOrIndex) const {
    std::vector<std::string> names;
    for (int i = 0; i < numParams(); ++i) names.push_back(paramName(i));
    return hostkit::findByNameOrNumber(names, nameOrIndex);
}

int ClapHost::findProgram(const std::string& nameOrIndex) const {
    std::vector<std::string> names;
    for (int i = 0; i < numPrograms(); ++i) names.push_back(programName(i));
    return hostkit::findByNameOrNumber(names, nameOrIndex);
}

std::vector<uint8_t> ClapHost::state() const {
    std::vector<uint8_t> bytes;
    if (!instance.saveState(bytes)) throw std::runtime_error("the plug-in gave no state");
    return bytes;
}

void ClapHost::loadState(const std::vector<uint8_t>& bytes) const {
    if (!instance.loadState(bytes)) throw std::runtime_error("the plug-in refused the state");
}
