#include "VstHost.h"

#if TARVIK_WITH_VST3
#include "Vst3Effect.h"
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "NameLookup.h"

namespace {

using hostkit::kHostVersion;
constexpr size_t kStringBuffer = 256;  // hosts give far more than the 8 to 64 characters asked for

// What this host does: it sends MIDI and time to the plug-in and starts and stops processing.
VstIntPtr hostCanDo(const void* what) {
    return hostkit::answerCanDo(what,
                                {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "startStopProcess"});
}

const char* callbackName(VstInt32 opcode) {
    switch (opcode) {
        case audioMasterAutomate: return "audioMasterAutomate";
        case audioMasterVersion: return "audioMasterVersion";
        case audioMasterCurrentId: return "audioMasterCurrentId";
        case audioMasterIdle: return "audioMasterIdle";
        case audioMasterWantMidi: return "audioMasterWantMidi";
        case audioMasterGetTime: return "audioMasterGetTime";
        case audioMasterProcessEvents: return "audioMasterProcessEvents";
        case audioMasterIOChanged: return "audioMasterIOChanged";
        case audioMasterSizeWindow: return "audioMasterSizeWindow";
        case audioMasterGetSampleRate: return "audioMasterGetSampleRate";
        case audioMasterGetBlockSize: return "audioMasterGetBlockSize";
        case audioMasterGetCurrentProcessLevel: return "audioMasterGetCurrentProcessLevel";
        case audioMasterGetVendorString: return "audioMasterGetVendorString";
        case audioMasterGetProductString: return "audioMasterGetProductString";
        case audioMasterGetVendorVersion: return "audioMasterGetVendorVersion";
        case audioMasterCanDo: return "audioMasterCanDo";
        case audioMasterUpdateDisplay: return "audioMasterUpdateDisplay";
        case audioMasterBeginEdit: return "audioMasterBeginEdit";
        case audioMasterEndEdit: return "audioMasterEndEdit";
        default: return "an opcode this host does not know";
    }
}

}  // namespace

PluginHost::PluginHost(const std::string& path, int sampleRate, int blockSize, bool logCallbacks)
    : sampleRate(sampleRate), blockSize(blockSize), logCallbacks(logCallbacks), callbacksLogged(64, false) {
#if TARVIK_WITH_VST3
    // A VST 3 bundle, driven through the kit's AEffect record for it.
    if (hostkit::isVst3Path(path)) {
        std::string error;
        AEffect* bundle = hostkit::Vst3Effect::open(path, error);
        if (bundle == nullptr) throw HostError("cannot load VST 3 plug-in " + error);
        instance.adopt(bundle);
        effect = bundle;
        instance.prepare(static_cast<float>(sampleRate), blockSize);
        return;
    }
#endif
    if (!library.open(path)) throw HostError("cannot load plug-in " + path + ": " + library.lastError());
    const hostkit::PluginEntry entry = library.entry();
    if (entry == nullptr)
        throw HostError(path + " is not a VST 2.4 plug-in: it exports neither VSTPluginMain nor main");
    const hostkit::PluginInstance::Created created = instance.create(entry, this);
    if (created != hostkit::PluginInstance::Created::ok)
        throw HostError(created == hostkit::PluginInstance::Created::refused
                            ? "plug-in " + path + " refused to load (its entry point returned no plug-in)"
                            : path + " returned no valid VST 2.4 plug-in record");
    effect = instance.aeffect();
    if (effect->processReplacing == nullptr && effect->process == nullptr) {
        instance.close();
        throw HostError("plug-in " + path + " has no audio process call");
    }
    instance.prepare(static_cast<float>(sampleRate), blockSize);
}

// Then the instance closes the plug-in (which deletes itself), and the library goes.
PluginHost::~PluginHost() {
    if (running) stop();
}

VstIntPtr PluginHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return instance.dispatch(opcode, index, value, ptr, opt);
}

VstIntPtr PluginHost::answer(AEffect* caller, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                             float opt) {
    (void)index;
    (void)value;
    (void)opt;
    if (logCallbacks) logCallback(opcode, ptr);
    switch (opcode) {
        case audioMasterVersion: return kHostVersion;
        case audioMasterCurrentId: return caller != nullptr ? caller->uniqueID : 0;
        case audioMasterGetSampleRate: return sampleRate;
        case audioMasterGetBlockSize: return blockSize;
        case audioMasterGetTime:
            timeInfo = VstTimeInfo{};
            timeInfo.samplePos = static_cast<double>(samplePosition);
            timeInfo.sampleRate = sampleRate;
            timeInfo.flags = running ? kVstTransportPlaying : 0;
            return reinterpret_cast<VstIntPtr>(&timeInfo);
        case audioMasterCanDo: return hostCanDo(ptr);
        case audioMasterGetVendorString:
        case audioMasterGetProductString: return hostkit::answerString(ptr, "Tarvik");
        case audioMasterGetVendorVersion: return 1;
        default: return 0;
    }
}

// Each callback once, except canDo, whose question is the interesting part.
void PluginHost::logCallback(VstInt32 opcode, void* ptr) {
    if (opcode == audioMasterCanDo && ptr != nullptr) {
        std::fprintf(stderr, "plug-in asks the host: audioMasterCanDo \"%s\"\n",
                     static_cast<const char*>(ptr));
        return;
    }
    const bool known = opcode >= 0 && static_cast<size_t>(opcode) < callbacksLogged.size();
    if (known && callbacksLogged[static_cast<size_t>(opcode)]) return;
    if (known) callbacksLogged[static_cast<size_t>(opcode)] = true;
    std::fprintf(stderr, "plug-in calls the host: %d, %s\n", opcode, callbackName(opcode));
}

std::string PluginHost::readString(VstInt32 opcode, VstInt32 index) {
    char text[kStringBuffer] = {};
    dispatch(opcode, index, 0, text);
    text[kStringBuffer - 1] = '\0';
    return text;
}

std::string PluginHost::effectName() { return readString(effGetEffectName, 0); }
std::string PluginHost::vendorString() { return readString(effGetVendorString, 0); }
std::string PluginHost::productString() { return readString(effGetProductString, 0); }
std::string PluginHost::paramName(int index) { return readString(effGetParamName, index); }
std::string PluginHost::paramDisplay(int index) { return readString(effGetParamDisplay, index); }
std::string PluginHost::paramLabel(int index) { return readString(effGetParamLabel, index); }

int PluginHost::findParameter(const std::string& nameOrIndex) {
    return hostkit::findParameter(instance, nameOrIndex);
}

int PluginHost::findProgram(const std::string& nameOrIndex) {
    return hostkit::findProgram(instance, nameOrIndex);
}

void PluginHost::start() {
    instance.resume();
    instance.startProcess();
    running = true;
}

void PluginHost::stop() {
    running = false;
    instance.stopProcess();
    instance.suspend();
}

void PluginHost::process(float** inputs, float** outputs, int frames) {
    const bool replacing = (effect->flags & effFlagsCanReplacing) != 0 || effect->process == nullptr;
    if (replacing) {
        instance.processReplacing(inputs, outputs, frames);
        return;
    }
    for (int c = 0; c < numOutputs(); ++c) std::fill(outputs[c], outputs[c] + frames, 0.0f);
    instance.processAccumulating(inputs, outputs, frames);
}
