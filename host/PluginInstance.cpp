#include "PluginInstance.h"

#include <algorithm>

namespace hostkit {

namespace {

// The instance whose entry point runs: the plug-in may call back before its
// record is handed out, and then carries no host pointer yet.
thread_local HostCallback* beingCreated = nullptr;

}  // namespace

HostCallback* PluginInstance::answersFor(AEffect* effect) {
    if (effect != nullptr && effect->user != nullptr) return static_cast<HostCallback*>(effect->user);
    return beingCreated;
}

PluginInstance::~PluginInstance() {
    if (effect == nullptr) return;
    stopProcess();
    suspend();
    close();
}

PluginInstance::Created PluginInstance::create(PluginEntry entry, HostCallback* answers) {
    if (entry == nullptr) return Created::refused;
    beingCreated = answers;
    AEffect* created = entry(&routingCallback);
    beingCreated = nullptr;
    if (created == nullptr) return Created::refused;
    // A record with a wrong magic is not ours to call or close.
    if (created->magic != kEffectMagic || created->dispatcher == nullptr) return Created::invalid;
    if (answers != nullptr) created->user = answers;
    effect = created;
    return Created::ok;
}

VstIntPtr PluginInstance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) const {
    if (effect == nullptr || effect->dispatcher == nullptr) return 0;
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string PluginInstance::text(VstInt32 opcode, VstInt32 index, VstIntPtr value) const {
    char buffer[256];
    std::fill(buffer, buffer + sizeof buffer, '\x7f');
    dispatch(opcode, index, value, buffer);
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

std::string PluginInstance::programName(VstInt32 index) const {
    char buffer[256] = {};
    if (dispatch(effGetProgramNameIndexed, index, -1, buffer) == 0) {
        const VstIntPtr current = dispatch(effGetProgram);
        dispatch(effSetProgram, 0, index);
        dispatch(effGetProgramName, 0, 0, buffer);
        dispatch(effSetProgram, 0, current);
    }
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

void PluginInstance::prepare(float sampleRate, VstInt32 blockSize) {
    dispatch(effOpen);
    if (sampleRate > 0.0f) dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize);
}

void PluginInstance::resume() {
    dispatch(effMainsChanged, 0, 1);
    isResumed = effect != nullptr;
}

void PluginInstance::suspend() {
    if (!isResumed) return;
    isResumed = false;
    dispatch(effMainsChanged, 0, 0);
}

void PluginInstance::startProcess() {
    dispatch(effStartProcess);
    isProcessing = effect != nullptr;
}

void PluginInstance::stopProcess() {
    if (!isProcessing) return;
    isProcessing = false;
    dispatch(effStopProcess);
}

void PluginInstance::close() {
    dispatch(effClose);
    effect = nullptr;
    isResumed = isProcessing = false;
}

float PluginInstance::getParameter(VstInt32 index) const {
    if (effect == nullptr || effect->getParameter == nullptr) return 0.0f;
    return effect->getParameter(effect, index);
}

void PluginInstance::setParameter(VstInt32 index, float value) const {
    if (effect != nullptr && effect->setParameter != nullptr) effect->setParameter(effect, index, value);
}

VstIntPtr PluginInstance::send(EventList& events) const {
    return dispatch(effProcessEvents, 0, 0, events.list());
}

void PluginInstance::processReplacing(float** inputs, float** outputs, VstInt32 frames) const {
    if (effect != nullptr && effect->processReplacing != nullptr)
        effect->processReplacing(effect, inputs, outputs, frames);
}

void PluginInstance::processAccumulating(float** inputs, float** outputs, VstInt32 frames) const {
    if (effect != nullptr && effect->process != nullptr) effect->process(effect, inputs, outputs, frames);
}

VstIntPtr PluginInstance::getChunk(void** data, bool program) const {
    *data = nullptr;
    return dispatch(effGetChunk, program ? 1 : 0, 0, data);
}

std::vector<unsigned char> PluginInstance::chunk(bool program) const {
    void* data = nullptr;
    const VstIntPtr size = getChunk(&data, program);
    if (size <= 0 || data == nullptr) return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return {bytes, bytes + size};
}

VstIntPtr PluginInstance::setChunk(void* data, size_t size, bool program) const {
    return dispatch(effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(size), data);
}

const ERect* PluginInstance::editorRect() const {
    ERect* rect = nullptr;
    dispatch(effEditGetRect, 0, 0, &rect);
    return rect;
}

bool PluginInstance::openEditor(void* parentWindow) const {
    return hasEditor() && dispatch(effEditOpen, 0, 0, parentWindow) != 0;
}

}  // namespace hostkit
