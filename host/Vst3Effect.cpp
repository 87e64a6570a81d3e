#include "Vst3Effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hostkit {

namespace {

Vst3Effect* self(AEffect* e) { return e != nullptr ? static_cast<Vst3Effect*>(e->object) : nullptr; }

const v3_plugin_view& viewCalls(v3_plugin_view** v) { return vst3::vtableOf<v3_plugin_view_cpp>(v).view; }

}  // namespace

bool isVst3Path(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    return p.size() > 5 && p.compare(p.size() - 5, 5, ".vst3") == 0;
}

AEffect* Vst3Effect::open(const std::string& bundle, std::string& error) {
    auto* made = new Vst3Effect();
    if (!made->instance.open(bundle)) {
        error = made->instance.error();
        delete made;
        return nullptr;
    }
    Vst3Instance& i = made->instance;
    for (int32_t p = 0; p < i.parameterCount(); ++p) {
        v3_param_info info{};
        if (i.parameterInfo(p, info) && (info.flags & (V3_PARAM_IS_HIDDEN | V3_PARAM_PROGRAM_CHANGE)) == 0)
            made->visible.push_back(info.param_id);
    }
    AEffect& e = made->effect;
    e.magic = kEffectMagic;
    e.dispatcher = dispatcher;
    e.process = processAdding;
    e.processReplacing = processReplacing;
    e.setParameter = setParameter;
    e.getParameter = getParameter;
    e.numPrograms = i.programCount();
    e.numParams = static_cast<VstInt32>(made->visible.size());
    e.numOutputs = i.outputChannels();
    e.flags = effFlagsCanReplacing | effFlagsProgramChunks;
    if (i.subCategories.find("Instrument") != std::string::npos) e.flags |= effFlagsIsSynth;
    if (std::memcmp(i.classId, kVst2IdMark, 4) == 0)
        e.uniqueID = static_cast<VstInt32>((uint32_t(i.classId[4]) << 24) | (uint32_t(i.classId[5]) << 16) |
                                           (uint32_t(i.classId[6]) << 8) | uint32_t(i.classId[7]));
    v3_plugin_view** probe = i.createView();
    if (probe != nullptr) e.flags |= effFlagsHasEditor;
    vst3::release(probe);
    e.object = made;
    return &e;
}

namespace {

std::string entryBundle;

AEffect* VSTCALLBACK openEntryBundle(audioMasterCallback) {
    std::string error;
    return Vst3Effect::open(entryBundle, error);
}

}  // namespace

PluginEntry Vst3Effect::entryFor(const std::string& bundle) {
    entryBundle = bundle;
    return &openEntryBundle;
}

Vst3Effect::~Vst3Effect() { closeView(); }

void Vst3Effect::closeView() {
    if (view == nullptr) return;
    viewCalls(view).removed(view);
    viewCalls(view).set_frame(view, nullptr);
    vst3::release(view);
    view = nullptr;
}

Vst3Instance* Vst3Effect::instanceOf(AEffect* e) {
    Vst3Effect* s = self(e);
    return s != nullptr ? &s->instance : nullptr;
}

bool Vst3Effect::idOf(VstInt32 index, v3_param_id& id) const {
    if (index < 0 || static_cast<size_t>(index) >= visible.size()) return false;
    id = visible[static_cast<size_t>(index)];
    return true;
}

void Vst3Effect::putText(void* ptr, const std::string& text, size_t size) const {
    if (ptr == nullptr || size == 0) return;
    auto* out = static_cast<char*>(ptr);
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

int32_t Vst3Effect::currentProgram() const {
    const int32_t count = instance.programCount();
    if (!instance.hasProgramParameter() || count <= 1) return 0;
    return static_cast<int32_t>(std::lround(instance.parameter(instance.programParameterId()) * (count - 1)));
}

VstIntPtr VSTCALLBACK Vst3Effect::dispatcher(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                             void* ptr, float opt) {
    Vst3Effect* s = self(e);
    if (s == nullptr) return 0;
    if (opcode == effClose) {
        delete s;
        return 1;
    }
    return s->dispatch(opcode, index, value, ptr, opt);
}

VstIntPtr Vst3Effect::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    v3_param_id id = 0;
    switch (opcode) {
        case effOpen: return 0;
        case effSetSampleRate:
            sampleRate = opt;
            // VST 3 takes a new rate only while inactive: a host goes through that.
            if (instance.active()) {
                const bool wasProcessing = instance.processing();
                if (wasProcessing) instance.setProcessing(false);
                instance.setActive(false);
                instance.setup(sampleRate, blockSize);
                instance.setActive(true);
                if (wasProcessing) instance.setProcessing(true);
            }
            return 0;
        case effSetBlockSize: blockSize = static_cast<int32_t>(value); return 0;
        case effMainsChanged:
            if (value != 0) {
                instance.setup(sampleRate, blockSize);
                instance.setActive(true);
            } else if (instance.active()) {
                instance.setActive(false);
            }
            return 0;
        case effStartProcess: return instance.setProcessing(true) ? 1 : 0;
        case effStopProcess: return instance.setProcessing(false) ? 1 : 0;
        case effGetParamName:
            if (idOf(index, id)) {
                v3_param_info info{};
                instance.parameterInfo(instance.indexOfId(id), info);
                putText(ptr, vst3::fromString128(info.title), kVstMaxParamStrLen * 4);
            }
            return 0;
        case effGetParamLabel:
            if (idOf(index, id)) {
                v3_param_info info{};
                instance.parameterInfo(instance.indexOfId(id), info);
                putText(ptr, vst3::fromString128(info.units), kVstMaxParamStrLen);
            }
            return 0;
        case effGetParamDisplay:
            if (idOf(index, id))
                putText(ptr, instance.parameterText(id, instance.parameter(id)), kVstMaxParamStrLen * 4);
            return 0;
        case effString2Parameter: {
            double v = 0.0;
            if (!idOf(index, id) || ptr == nullptr ||
                !instance.parameterFromText(id, static_cast<const char*>(ptr), v))
                return 0;
            instance.setParameter(id, v);
            return 1;
        }
        case effCanBeAutomated: return idOf(index, id) ? 1 : 0;
        case effGetProgram: return currentProgram();
        case effSetProgram:
            if (instance.hasProgramParameter() && value >= 0 && value < instance.programCount() &&
                instance.programCount() > 1)
                instance.setParameter(instance.programParameterId(),
                                      static_cast<double>(value) / (instance.programCount() - 1));
            return 0;
        case effGetProgramName:
            putText(ptr, instance.programName(currentProgram()), kVstMaxProgNameLen + 1);
            return 0;
        case effGetProgramNameIndexed:
            if (index < 0 || index >= instance.programCount()) return 0;
            putText(ptr, instance.programName(index), kVstMaxProgNameLen + 1);
            return 1;
        case effGetChunk:
            if (ptr == nullptr || !instance.saveState(chunk) || chunk.empty()) return 0;
            *static_cast<void**>(ptr) = chunk.data();
            return static_cast<VstIntPtr>(chunk.size());
        case effSetChunk: {
            if (ptr == nullptr || value <= 0) return 0;
            const auto* bytes = static_cast<const uint8_t*>(ptr);
            return instance.loadState(std::vector<uint8_t>(bytes, bytes + value)) == V3_OK ? 1 : 0;
        }
        case effProcessEvents: {
            const auto* list = static_cast<const VstEvents*>(ptr);
            if (list == nullptr) return 0;
            for (VstInt32 n = 0; n < list->numEvents; ++n) {
                const VstEvent* event = list->events[n];
                if (event == nullptr || event->type != kVstMidiType) continue;
                const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
                instance.addMidi(midi->deltaFrames, static_cast<uint8_t>(midi->midiData[0]),
                                 static_cast<uint8_t>(midi->midiData[1]),
                                 static_cast<uint8_t>(midi->midiData[2]));
            }
            return 1;
        }
        case effGetEffectName: putText(ptr, instance.name, kVstMaxEffectNameLen); return 1;
        case effGetProductString: putText(ptr, instance.name, kVstMaxProductStrLen); return 1;
        case effGetVendorString: putText(ptr, instance.vendor, kVstMaxVendorStrLen); return 1;
        case effGetPlugCategory:
            return (effect.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategEffect;
        case effGetVstVersion: return 2400;
        case effCanDo:
            return ptr != nullptr && (std::strcmp(static_cast<const char*>(ptr), "receiveVstEvents") == 0 ||
                                      std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0)
                       ? 1
                       : 0;
        case effEditGetRect: {
            if (ptr == nullptr) return 0;
            v3_plugin_view** v = view != nullptr ? view : instance.createView();
            v3_view_rect r{};
            const bool ok = v != nullptr && viewCalls(v).get_size(v, &r) == V3_OK;
            if (v != view) vst3::release(v);
            if (!ok) return 0;
            viewRect = {static_cast<int16_t>(r.top), static_cast<int16_t>(r.left),
                        static_cast<int16_t>(r.bottom), static_cast<int16_t>(r.right)};
            *static_cast<ERect**>(ptr) = &viewRect;
            return 1;
        }
        case effEditOpen:
            if (view != nullptr || ptr == nullptr) return 0;
            view = instance.createView();
            if (view == nullptr) return 0;
            viewCalls(view).set_frame(view, runLoop.frame());
            if (viewCalls(view).attached(view, ptr, V3_VIEW_PLATFORM_TYPE_NATIVE) != V3_OK) {
                vst3::release(view);
                view = nullptr;
                return 0;
            }
            return 1;
        case effEditIdle:
            if (view != nullptr) runLoop.runOnce(0);
            return 0;
        case effEditClose: closeView(); return 0;
        default: return 0;
    }
}

void VSTCALLBACK Vst3Effect::processReplacing(AEffect* e, float**, float** outputs, VstInt32 frames) {
    Vst3Effect* s = self(e);
    if (s != nullptr && outputs != nullptr && frames > 0) s->instance.process(outputs, frames);
}

void VSTCALLBACK Vst3Effect::processAdding(AEffect* e, float**, float** outputs, VstInt32 frames) {
    Vst3Effect* s = self(e);
    if (s == nullptr || outputs == nullptr || frames <= 0) return;
    const int32_t channels = s->instance.outputChannels();
    s->scratch.assign(static_cast<size_t>(channels) * static_cast<size_t>(frames), 0.0f);
    std::vector<float*> parts;
    for (int32_t c = 0; c < channels; ++c)
        parts.push_back(s->scratch.data() + static_cast<size_t>(c) * frames);
    s->instance.process(parts.data(), frames);
    for (int32_t c = 0; c < channels; ++c)
        for (VstInt32 f = 0; f < frames; ++f) outputs[c][f] += parts[static_cast<size_t>(c)][f];
}

void VSTCALLBACK Vst3Effect::setParameter(AEffect* e, VstInt32 index, float value) {
    Vst3Effect* s = self(e);
    v3_param_id id = 0;
    if (s != nullptr && s->idOf(index, id)) s->instance.setParameter(id, value);
}

float VSTCALLBACK Vst3Effect::getParameter(AEffect* e, VstInt32 index) {
    Vst3Effect* s = self(e);
    v3_param_id id = 0;
    return s != nullptr && s->idOf(index, id) ? static_cast<float>(s->instance.parameter(id)) : 0.0f;
}

}  // namespace hostkit
