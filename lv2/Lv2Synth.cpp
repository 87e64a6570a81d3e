#include "Lv2Synth.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "VstXSynth.h"

namespace {

constexpr VstInt32 kDefaultBlockSize = 4096;  // told to the shell when the host names no block length

// What the shell may ask its host: only the version gets an answer.
VstIntPtr VSTCALLBACK shellCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

const void* findFeature(const LV2_Feature* const* features, const char* uri) {
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i)
        if (std::strcmp(features[i]->URI, uri) == 0) return features[i]->data;
    return nullptr;
}

// The host's block length from its options: the nominal one, else the bound.
VstInt32 blockLength(const LV2_Options_Option* options, LV2_URID_Map* map) {
    if (options == nullptr) return kDefaultBlockSize;
    const LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
    const LV2_URID nominal = map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength);
    const LV2_URID maximum = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    VstInt32 found = 0;
    for (const LV2_Options_Option* o = options; o->key != 0; ++o) {
        if (o->type != atomInt || o->size != sizeof(int32_t) || o->value == nullptr) continue;
        const int32_t v = *static_cast<const int32_t*>(o->value);
        if (v <= 0) continue;
        if (o->key == nominal) return v;
        if (o->key == maximum) found = v;
    }
    return found > 0 ? found : kDefaultBlockSize;
}

// Bytes after the status byte of a channel message.
uint32_t dataBytes(uint8_t status) { return (status & 0xE0) == 0xC0 ? 1 : 2; }

}  // namespace

Lv2Synth* Lv2Synth::create(double sampleRate, const LV2_Feature* const* features) {
    auto* map = static_cast<LV2_URID_Map*>(const_cast<void*>(findFeature(features, LV2_URID__map)));
    auto* log = static_cast<LV2_Log_Log*>(const_cast<void*>(findFeature(features, LV2_LOG__log)));
    LV2_Log_Logger logger;
    lv2_log_logger_init(&logger, map, map != nullptr ? log : nullptr);
    if (map == nullptr) {
        lv2_log_error(&logger, "Tarvik: the host offers no urid:map, which the plug-in needs; not loaded.\n");
        return nullptr;
    }
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0 || sampleRate > 1.0e6) {
        lv2_log_error(&logger, "Tarvik: the sample rate %g Hz is unusable; not loaded.\n", sampleRate);
        return nullptr;
    }
    Urids u;
    auto id = [map](const char* uri) { return map->map(map->handle, uri); };
    u.midiEvent = id(LV2_MIDI__MidiEvent);
    u.atomSequence = id(LV2_ATOM__Sequence);
    u.atomChunk = id(LV2_ATOM__Chunk);
    u.atomInt = id(LV2_ATOM__Int);
    u.atomLong = id(LV2_ATOM__Long);
    u.beatTime = id(LV2_ATOM__beatTime);
    u.chunkKey = id(lv2layout::kChunkUri);
    u.programKey = id(lv2layout::kProgramUri);
    const auto* options = static_cast<const LV2_Options_Option*>(findFeature(features, LV2_OPTIONS__options));
    const VstInt32 blockSize = blockLength(options, map);

    VstXSynth* shell = new (std::nothrow) VstXSynth(&shellCallback);
    if (shell == nullptr) {
        lv2_log_error(&logger, "Tarvik: out of memory; not loaded.\n");
        return nullptr;
    }
    Lv2Synth* self = new (std::nothrow) Lv2Synth(shell->getAeffect(), u, logger);
    if (self == nullptr) {
        delete shell;
        lv2_log_error(&logger, "Tarvik: out of memory; not loaded.\n");
        return nullptr;
    }
    self->dispatch(effOpen);
    self->dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    self->dispatch(effSetBlockSize, 0, blockSize);
    for (int i = 0; i < kHostParamCount; ++i) self->applied[i] = self->effect->getParameter(self->effect, i);
    return self;
}

Lv2Synth::Lv2Synth(AEffect* effect, const Urids& urids, const LV2_Log_Logger& logger)
    : effect(effect), urids(urids), logger(logger) {}

Lv2Synth::~Lv2Synth() { dispatch(effClose); }

VstIntPtr Lv2Synth::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void Lv2Synth::connect(uint32_t port, void* data) {
    if (port < lv2layout::kEventsPort)
        controls[port - lv2layout::kFirstControlPort] = static_cast<const float*>(data);
    else if (port == lv2layout::kEventsPort)
        events = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port == lv2layout::kLeftPort || port == lv2layout::kRightPort)
        outputs[port - lv2layout::kLeftPort] = static_cast<float*>(data);
}

void Lv2Synth::activate() {
    dispatch(effMainsChanged, 0, 1);
    if (hasRun) silenceNotes = true;
}

void Lv2Synth::deactivate() { dispatch(effMainsChanged, 0, 0); }

void Lv2Synth::run(uint32_t frames) {
    // An event call first: it makes this thread the shell's audio thread, so
    // the parameter changes below take the audio path (no lock, no wait).
    list.numEvents = 0;
    if (silenceNotes) {
        const uint8_t allNotesOff[3] = {0xB0, 123, 0};
        addMidi(0, allNotesOff, 3);
        silenceNotes = false;
    }
    flushEvents();
    applyControls();
    feedEvents();
    hasRun = true;
    if (outputs[0] == nullptr || outputs[1] == nullptr || frames == 0) return;
    const auto n = static_cast<VstInt32>(std::min<uint32_t>(frames, std::numeric_limits<VstInt32>::max()));
    effect->processReplacing(effect, nullptr, outputs, n);
}

// A port acts as the host's setParameter, and only when its value changed.
void Lv2Synth::applyControls() {
    const bool absorb = absorbPorts.exchange(false, std::memory_order_acquire);
    for (int i = 0; i < kHostParamCount; ++i) {
        if (controls[i] == nullptr) continue;
        const float v = *controls[i];
        if (!std::isfinite(v) || v == applied[i]) continue;
        applied[i] = v;
        if (!absorb) effect->setParameter(effect, i, v);
    }
}

// The block's MIDI, in the host's order, offsets as given (the shell places
// those outside the block, as from a VST host); events of other types are
// skipped, and a sequence whose sizes run past its end is read up to its last
// whole event.
void Lv2Synth::feedEvents() {
    if (events == nullptr || events->atom.type != urids.atomSequence) {
        flushEvents();
        return;
    }
    const bool inFrames = events->body.unit != urids.beatTime;
    const uint32_t total = events->atom.size;
    const auto* body = reinterpret_cast<const uint8_t*>(&events->body);
    uint32_t at = sizeof(LV2_Atom_Sequence_Body);
    while (at + sizeof(LV2_Atom_Event) <= total) {
        const auto* ev = reinterpret_cast<const LV2_Atom_Event*>(body + at);
        const uint32_t room = total - at - static_cast<uint32_t>(sizeof(LV2_Atom_Event));
        if (ev->body.size > room) break;
        if (ev->body.type == urids.midiEvent) {
            const int64_t when = inFrames ? ev->time.frames : 0;
            const auto delta = static_cast<int32_t>(std::clamp<int64_t>(
                when, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
            addMidi(delta, reinterpret_cast<const uint8_t*>(ev + 1), ev->body.size);
        }
        at += lv2_atom_pad_size(static_cast<uint32_t>(sizeof(LV2_Atom_Event)) + ev->body.size);
    }
    flushEvents();
}

// Channel messages only, whole: no running status, no system messages.
void Lv2Synth::addMidi(int32_t deltaFrames, const uint8_t* bytes, uint32_t size) {
    if (size == 0 || bytes[0] < 0x80 || bytes[0] >= 0xF0 || size < 1 + dataBytes(bytes[0])) return;
    if (list.numEvents == kEventsPerCall) flushEvents();
    VstMidiEvent& e = midi[list.numEvents];
    e = VstMidiEvent{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = deltaFrames;
    e.midiData[0] = static_cast<char>(bytes[0]);
    e.midiData[1] = static_cast<char>(bytes[1]);
    if (dataBytes(bytes[0]) == 2) e.midiData[2] = static_cast<char>(bytes[2]);
    list.events[list.numEvents++] = reinterpret_cast<VstEvent*>(&e);
}

void Lv2Synth::flushEvents() {
    dispatch(effProcessEvents, 0, 0, &list);
    list.numEvents = 0;
}

LV2_State_Status Lv2Synth::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr) return LV2_STATE_ERR_UNKNOWN;
    return store(handle, urids.chunkKey, data, static_cast<size_t>(size), urids.atomChunk,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Synth::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    LV2_State_Status status = LV2_STATE_SUCCESS;
    bool restored = false;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* chunk = retrieve(handle, urids.chunkKey, &size, &type, &flags);
    if (chunk != nullptr) {
        if (type == urids.atomChunk) {
            // The shell reads what it can of a short or long chunk, as from a VST host.
            dispatch(effSetChunk, 0, static_cast<VstIntPtr>(std::min<size_t>(size, 0x7fffffff)),
                     const_cast<void*>(chunk));
            restored = true;
        } else {
            lv2_log_warning(&logger,
                            "Tarvik: the saved state's chunk is not an atom:Chunk; state not restored.\n");
            status = LV2_STATE_ERR_BAD_TYPE;
        }
    }
    const void* program = retrieve(handle, urids.programKey, &size, &type, &flags);
    if (program != nullptr) {
        int64_t n = -1;
        if (type == urids.atomInt && size == sizeof(int32_t))
            n = *static_cast<const int32_t*>(program);
        else if (type == urids.atomLong && size == sizeof(int64_t))
            n = *static_cast<const int64_t*>(program);
        if (n >= 0 && n < kNumPrograms) {
            dispatch(effSetProgram, 0, static_cast<VstIntPtr>(n));
            restored = true;
        } else {
            lv2_log_warning(&logger, "Tarvik: the preset names no program 0..95; program not changed.\n");
            status = LV2_STATE_ERR_BAD_TYPE;
        }
    }
    if (restored) absorbPorts.store(true, std::memory_order_release);
    return status;
}
