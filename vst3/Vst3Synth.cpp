#include "Vst3Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Vst3Com.h"
#include "Vst3View.h"

namespace {

using vst3::vtableOf;
using vst3ids::kMidiProxyBase;
using vst3ids::kPitchBendId;
using vst3ids::kProgramId;

constexpr size_t kMaxStateBytes = 1u << 20;  // far beyond any layout the core reads
constexpr int32_t kLastProgram = kNumPrograms - 1;

using vst3ids::programOf;
using vst3ids::unit;

const v3_bstream& streamCalls(v3_bstream** s) { return vtableOf<v3_bstream_cpp>(s).stream; }
const v3_component_handler& handlerCalls(v3_component_handler** h) {
    return vtableOf<v3_component_handler_cpp>(h).handler;
}

}  // namespace

Vst3Synth::Vst3Synth()
    : panel(std::make_unique<LinkedPanel>(instrument)), scratch(new float[2 * kScratchFrames]()) {
    componentSlot = {&vst3com::componentTable, this};
    processorSlot = {&vst3com::processorTable, this};
    controllerSlot = {&vst3com::controllerTable, this};
    mappingSlot = {&vst3com::mappingTable, this};
    unitSlot = {&vst3com::unitTable, this};
    for (auto& v : proxyValues) v.store(0.0f);
    proxyValues[vst3::kPitchBendController].store(0.5f);

    for (v3_param_id i = 0; i < kHostParamCount; ++i) {
        parameterIds.push_back(i);
        defaults[i] = instrument.parameter(static_cast<int32_t>(i));
    }
    parameterIds.push_back(kProgramId);
    // The controllers the VST 2 face acts on: its map, the pedal and the two that silence.
    for (int32_t cc = 0; cc < kMidiControllers; ++cc)
        if (instrument.parameterOfController(cc) >= 0 || cc == 64 || cc == 120 || cc == 123)
            parameterIds.push_back(kMidiProxyBase + static_cast<v3_param_id>(cc));
    parameterIds.push_back(kPitchBendId);

    instrument.setEditorHooks(panel.get());
    instrument.setListener(this);
}

Vst3Synth::~Vst3Synth() {
    instrument.setListener(nullptr);
    instrument.setEditorHooks(nullptr);
    vst3::release(handler);
}

uint32_t Vst3Synth::dropReference() {
    const uint32_t left = --references;
    if (left == 0) delete this;
    return left;
}

void* Vst3Synth::query(const v3_tuid iid) {
    void* found = nullptr;
    if (vst3::sameIid(iid, v3_funknown_iid) || vst3::sameIid(iid, v3_plugin_base_iid) ||
        vst3::sameIid(iid, v3_component_iid))
        found = &componentSlot;
    else if (vst3::sameIid(iid, v3_audio_processor_iid))
        found = &processorSlot;
    else if (vst3::sameIid(iid, v3_edit_controller_iid))
        found = &controllerSlot;
    else if (vst3::sameIid(iid, v3_midi_mapping_iid))
        found = &mappingSlot;
    else if (vst3::sameIid(iid, v3_unit_information_iid))
        found = &unitSlot;
    if (found != nullptr) addReference();
    return found;
}

// --- IComponent

int32_t Vst3Synth::busCount(int32_t mediaType, int32_t direction) const {
    if (mediaType == V3_AUDIO) return direction == V3_OUTPUT ? 1 : 0;
    if (mediaType == V3_EVENT) return direction == V3_INPUT ? 1 : 0;
    return 0;
}

v3_result Vst3Synth::busInfo(int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info) const {
    if (info == nullptr || index != 0 || busCount(mediaType, direction) == 0) return vst3::kInvalidArgument;
    *info = {};
    info->media_type = mediaType;
    info->direction = direction;
    info->channel_count = mediaType == V3_AUDIO ? 2 : 16;
    vst3::toString128(mediaType == V3_AUDIO ? "Output" : "MIDI In", info->bus_name);
    info->bus_type = V3_MAIN;
    info->flags = V3_DEFAULT_ACTIVE;
    return V3_OK;
}

v3_result Vst3Synth::setActive(bool) { return V3_OK; }

v3_result Vst3Synth::getState(v3_bstream** stream) {
    if (stream == nullptr) return vst3::kInvalidArgument;
    const uint8_t* data = nullptr;
    const size_t size = instrument.saveState(data);
    size_t written = 0;
    while (written < size) {
        int32_t done = 0;
        const auto part = static_cast<int32_t>(std::min<size_t>(size - written, 1u << 30));
        if (streamCalls(stream).write(stream, const_cast<uint8_t*>(data + written), part, &done) != V3_OK ||
            done <= 0)
            return V3_FALSE;
        written += static_cast<size_t>(done);
    }
    return V3_OK;
}

v3_result Vst3Synth::setState(v3_bstream** stream) {
    if (stream == nullptr) return vst3::kInvalidArgument;
    // Streams may hand out less than asked for at a time: read to the end.
    std::vector<uint8_t> bytes;
    uint8_t part[4096];
    for (;;) {
        int32_t done = 0;
        // A read that fails part-way refuses the state: its first part alone would load as a short one.
        if (streamCalls(stream).read(stream, part, sizeof part, &done) != V3_OK) return V3_FALSE;
        if (done <= 0) break;
        bytes.insert(bytes.end(), part, part + std::min<int32_t>(done, sizeof part));
        if (bytes.size() > kMaxStateBytes) return V3_FALSE;
    }
    return instrument.loadState(bytes.data(), bytes.size()).loaded ? vst3::kOk : vst3::kFalse;
}

// --- IAudioProcessor

v3_result Vst3Synth::setBusArrangements(const v3_speaker_arrangement*, int32_t inputCount,
                                        const v3_speaker_arrangement* outputs, int32_t outputCount) {
    const bool stereo = outputCount == 1 && outputs != nullptr && outputs[0] == (V3_SPEAKER_L | V3_SPEAKER_R);
    return inputCount == 0 && stereo ? vst3::kOk : vst3::kFalse;
}

v3_result Vst3Synth::busArrangement(int32_t direction, int32_t index,
                                    v3_speaker_arrangement* arrangement) const {
    if (arrangement == nullptr || direction != V3_OUTPUT || index != 0) return vst3::kInvalidArgument;
    *arrangement = V3_SPEAKER_L | V3_SPEAKER_R;
    return V3_OK;
}

v3_result Vst3Synth::setupProcessing(const v3_process_setup* setup) {
    if (setup == nullptr || setup->symbolic_sample_size != V3_SAMPLE_32 ||
        !std::isfinite(setup->sample_rate) || setup->sample_rate <= 0.0)
        return V3_FALSE;
    instrument.setSampleRate(static_cast<float>(setup->sample_rate));
    return V3_OK;
}

v3_result Vst3Synth::setProcessing(bool on) {
    processing.store(on);
    return V3_OK;
}

// --- IEditController

bool Vst3Synth::isProxy(v3_param_id id) const {
    return id >= kMidiProxyBase && id <= kPitchBendId &&
           std::find(parameterIds.begin(), parameterIds.end(), id) != parameterIds.end();
}

v3_result Vst3Synth::parameterInfo(int32_t index, v3_param_info* info) const {
    if (info == nullptr || index < 0 || index >= parameterCount()) return vst3::kInvalidArgument;
    *info = {};
    const v3_param_id id = parameterIds[static_cast<size_t>(index)];
    info->param_id = id;
    info->unit_id = vst3ids::kRootUnit;
    char name[64] = {};
    if (id < static_cast<v3_param_id>(kHostParamCount)) {
        Instrument::parameterName(static_cast<int32_t>(id), name, sizeof name);
        info->step_count = Instrument::parameterSteps(static_cast<int32_t>(id));
        info->default_normalised_value = defaults[id];
        info->flags = V3_PARAM_CAN_AUTOMATE;
    } else if (id == kProgramId) {
        std::snprintf(name, sizeof name, "Program");
        info->step_count = kLastProgram;
        info->flags = V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_LIST | V3_PARAM_PROGRAM_CHANGE;
    } else {
        if (id == kPitchBendId)
            std::snprintf(name, sizeof name, "Pitch Bend");
        else
            std::snprintf(name, sizeof name, "MIDI CC %u", static_cast<unsigned>(id - kMidiProxyBase));
        info->step_count = id == kPitchBendId ? 16383 : 127;
        info->default_normalised_value = id == kPitchBendId ? 0.5 : 0.0;
        info->flags = V3_PARAM_IS_HIDDEN | V3_PARAM_READ_ONLY;
    }
    vst3::toString128(name, info->title);
    vst3::toString128(name, info->short_title);
    return V3_OK;
}

v3_result Vst3Synth::textOf(v3_param_id id, double value, v3_str_128 text) const {
    if (text == nullptr || !std::isfinite(value)) return vst3::kInvalidArgument;
    char out[64] = {};
    if (id < static_cast<v3_param_id>(kHostParamCount)) {
        Instrument::parameterText(static_cast<int32_t>(id), static_cast<float>(unit(value)), out, sizeof out);
    } else if (id == kProgramId) {
        if (!const_cast<Instrument&>(instrument).programName(programOf(value), out, sizeof out))
            return V3_FALSE;
    } else if (isProxy(id)) {
        std::snprintf(out, sizeof out, "%ld",
                      std::lround(unit(value) * (id == kPitchBendId ? 16383.0 : 127.0)));
    } else {
        return vst3::kInvalidArgument;
    }
    vst3::toString128(out, text);
    return V3_OK;
}

v3_result Vst3Synth::valueOf(v3_param_id id, const int16_t* text, double* value) const {
    if (text == nullptr || value == nullptr) return vst3::kInvalidArgument;
    const std::string typed = vst3::fromString128(text);
    if (id < static_cast<v3_param_id>(kHostParamCount)) {
        float v = 0.0f;
        if (!Instrument::parseParameterText(static_cast<int32_t>(id), typed.c_str(), v)) return V3_FALSE;
        *value = v;
        return V3_OK;
    }
    if (id != kProgramId) return V3_FALSE;
    // A program by its name, or by its number 1..96 as the menu counts them.
    char name[64];
    for (int32_t p = 0; p < kNumPrograms; ++p)
        if (const_cast<Instrument&>(instrument).programName(p, name, sizeof name) && typed == name) {
            *value = static_cast<double>(p) / kLastProgram;
            return V3_OK;
        }
    char* end = nullptr;
    const long number = std::strtol(typed.c_str(), &end, 10);
    if (end == typed.c_str() || *end != '\0' || number < 1 || number > kNumPrograms) return V3_FALSE;
    *value = static_cast<double>(number - 1) / kLastProgram;
    return V3_OK;
}

double Vst3Synth::normalised(v3_param_id id) const {
    if (id < static_cast<v3_param_id>(kHostParamCount)) return instrument.parameter(static_cast<int32_t>(id));
    if (id == kProgramId) return static_cast<double>(instrument.program()) / kLastProgram;
    if (isProxy(id)) return proxyValues[id - kMidiProxyBase].load();
    return 0.0;
}

v3_result Vst3Synth::setNormalised(v3_param_id id, double value) {
    if (!std::isfinite(value)) return vst3::kInvalidArgument;
    value = unit(value);
    if (id < static_cast<v3_param_id>(kHostParamCount)) {
        // While the host processes, its changes come with the blocks, at their frames.
        if (!processing.load()) instrument.setParameter(static_cast<int32_t>(id), static_cast<float>(value));
    } else if (id == kProgramId) {
        // A program acts at once wherever it comes from, as MIDI program changes do; hosts that
        // choose one and save at once (a preset menu) find it in the state.
        if (programOf(value) != instrument.program()) instrument.setProgram(programOf(value));
    } else if (isProxy(id)) {
        proxyValues[id - kMidiProxyBase].store(static_cast<float>(value));
    } else {
        return vst3::kInvalidArgument;
    }
    return V3_OK;
}

v3_result Vst3Synth::setComponentHandler(v3_component_handler** h) {
    if (h != nullptr) vtableOf<v3_funknown>(h).ref(h);
    vst3::release(handler);
    handler = h;
    return V3_OK;
}

void Vst3Synth::beginEdit(int32_t index) {
    if (handler != nullptr && index >= 0 && index < kHostParamCount)
        handlerCalls(handler).begin_edit(handler, static_cast<v3_param_id>(index));
}

void Vst3Synth::performEdit(int32_t index, float value) {
    if (handler != nullptr && index >= 0 && index < kHostParamCount)
        handlerCalls(handler).perform_edit(handler, static_cast<v3_param_id>(index), value);
}

void Vst3Synth::endEdit(int32_t index) {
    if (handler != nullptr && index >= 0 && index < kHostParamCount)
        handlerCalls(handler).end_edit(handler, static_cast<v3_param_id>(index));
}

void Vst3Synth::updateDisplay() {
    if (handler != nullptr) handlerCalls(handler).restart_component(handler, V3_RESTART_PARAM_VALUES_CHANGED);
}

bool Vst3Synth::resizeWindow(int32_t width, int32_t height) {
    return openView != nullptr && openView->requestSize(width, height);
}

void* Vst3Synth::createView(const char* name) {
    if (name == nullptr || std::strcmp(name, "editor") != 0) return nullptr;
    return (new Vst3View(*this))->viewInterface();
}

void Vst3Synth::viewOpened(Vst3View* view) { openView = view; }

void Vst3Synth::viewClosed(Vst3View* view) {
    if (openView == view) openView = nullptr;
}

// --- IMidiMapping

v3_result Vst3Synth::controllerAssignment(int32_t bus, int16_t channel, int16_t controller,
                                          v3_param_id* id) const {
    if (id == nullptr || bus != 0 || channel < 0 || channel > 15 || controller < 0) return V3_FALSE;
    const v3_param_id proxy = kMidiProxyBase + static_cast<v3_param_id>(controller);
    if (!isProxy(proxy)) return V3_FALSE;
    *id = proxy;
    return V3_OK;
}

// --- IUnitInfo

v3_result Vst3Synth::unitInfo(int32_t index, v3_unit_info* info) const {
    if (info == nullptr || index != 0) return vst3::kInvalidArgument;
    info->id = vst3ids::kRootUnit;
    info->parent_unit_id = -1;
    vst3::toString128("Tarvik", info->name);
    info->program_list_id = vst3ids::kProgramListId;
    return V3_OK;
}

v3_result Vst3Synth::programListInfo(int32_t index, v3_program_list_info* info) const {
    if (info == nullptr || index != 0) return vst3::kInvalidArgument;
    info->id = vst3ids::kProgramListId;
    vst3::toString128("Programs", info->name);
    info->programCount = kNumPrograms;
    return V3_OK;
}

v3_result Vst3Synth::programName(int32_t listId, int32_t program, v3_str_128 name) {
    char text[64];
    if (name == nullptr || listId != vst3ids::kProgramListId ||
        !instrument.programName(program, text, sizeof text))
        return vst3::kInvalidArgument;
    vst3::toString128(text, name);
    return V3_OK;
}
