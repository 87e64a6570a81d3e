#include "Lv2Synth.h"

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>

#include "DenormalGuard.h"

namespace {

const void* findFeature(const LV2_Feature* const* features, const char* uri) {
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i)
        if (std::strcmp(features[i]->URI, uri) == 0) return features[i]->data;
    return nullptr;
}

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

    // Out of memory throws; the entry point turns that into no instance.
    std::unique_ptr<Lv2Synth> self(new Lv2Synth(u, logger));
    self->msg.map(map);
    lv2_atom_forge_init(&self->forge, map);
    self->schedule = static_cast<const LV2_Worker_Schedule*>(findFeature(features, LV2_WORKER__schedule));
    self->instrument.setEditorHooks(&self->outbox);
    self->readProgramNames();
    self->instrument.setSampleRate(static_cast<float>(sampleRate));
    for (int i = 0; i < kHostParamCount; ++i) self->applied[i] = self->instrument.parameter(i);
    return self.release();
}

Lv2Synth::Lv2Synth(const Urids& urids, const LV2_Log_Logger& logger) : urids(urids), logger(logger) {}

Lv2Synth::~Lv2Synth() = default;

void Lv2Synth::connect(uint32_t port, void* data) {
    if (port < lv2layout::kEventsPort)
        controls[port - lv2layout::kFirstControlPort] = static_cast<const float*>(data);
    else if (port == lv2layout::kEventsPort)
        events = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port == lv2layout::kLeftPort || port == lv2layout::kRightPort)
        outputs[port - lv2layout::kLeftPort] = static_cast<float*>(data);
    else if (port == lv2layout::kNotifyPort)
        notify = static_cast<LV2_Atom_Sequence*>(data);
}

void Lv2Synth::activate() {
    if (hasRun) silenceNotes = true;
}

void Lv2Synth::deactivate() {}

void Lv2Synth::run(uint32_t frames) {
    const DenormalGuard guard;  // the same float mode as the other faces' audio calls
    // This thread becomes the core's audio thread first, so the parameter
    // changes below take the audio path (no lock, no wait).
    instrument.claimAudioThread();
    if (silenceNotes) {
        const uint8_t allNotesOff[3] = {0xB0, 123, 0};
        instrument.queueMidi(0, allNotesOff, 3);
        silenceNotes = false;
    }
    applyControls();
    feedEvents();
    hasRun = true;
    if (outputs[0] != nullptr && outputs[1] != nullptr && frames > 0)
        instrument.process(
            outputs, static_cast<int32_t>(std::min<uint32_t>(frames, std::numeric_limits<int32_t>::max())));
    writeNotify();
}

// A port acts as the host's setParameter, and only when its value changed.
void Lv2Synth::applyControls() {
    const bool absorb = absorbPorts.exchange(false, std::memory_order_acquire);
    for (int i = 0; i < kHostParamCount; ++i) {
        if (controls[i] == nullptr) continue;
        const float v = *controls[i];
        if (!std::isfinite(v) || v == applied[i]) continue;
        applied[i] = v;
        if (!absorb) instrument.setParameter(i, v);
    }
}

// The block's MIDI, in the host's order, offsets as given (the core places
// those outside the block at its ends); events of other types are
// skipped, and a sequence whose sizes run past its end is read up to its last
// whole event.
void Lv2Synth::feedEvents() {
    if (events == nullptr || events->atom.type != urids.atomSequence) return;
    const bool inFrames = events->body.unit != urids.beatTime;
    const uint32_t total = events->atom.size;
    const auto* body = reinterpret_cast<const uint8_t*>(&events->body);
    uint32_t at = sizeof(LV2_Atom_Sequence_Body);
    while (at + sizeof(LV2_Atom_Event) <= total) {
        // Copied out: some hosts hand over sequences only 4-byte aligned.
        LV2_Atom_Event ev;
        std::memcpy(&ev, body + at, sizeof ev);
        const uint32_t room = total - at - static_cast<uint32_t>(sizeof(LV2_Atom_Event));
        if (ev.body.size > room) break;
        const int64_t when = inFrames ? ev.time.frames : 0;
        const auto delta = static_cast<int32_t>(std::clamp<int64_t>(when, std::numeric_limits<int32_t>::min(),
                                                                    std::numeric_limits<int32_t>::max()));
        const uint8_t* atom = body + at + offsetof(LV2_Atom_Event, body);
        if (ev.body.type == urids.midiEvent)
            instrument.queueMidi(delta, atom + sizeof(LV2_Atom), ev.body.size);
        else
            takeMessage(delta, reinterpret_cast<const LV2_Atom*>(atom),
                        static_cast<uint32_t>(sizeof(LV2_Atom)) + ev.body.size);
        at += lv2_atom_pad_size(static_cast<uint32_t>(sizeof(LV2_Atom_Event)) + ev.body.size);
    }
}

LV2_State_Status Lv2Synth::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    const uint8_t* data = nullptr;
    const size_t size = instrument.saveState(data);
    return store(handle, urids.chunkKey, data, size, urids.atomChunk,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

// A state it cannot use is refused whole, with one line in the host's log:
// the instance keeps what it had, the program too.
LV2_State_Status Lv2Synth::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* chunk = retrieve(handle, urids.chunkKey, &size, &type, &flags);
    size_t programSize = 0;
    uint32_t programType = 0;
    const void* program = retrieve(handle, urids.programKey, &programSize, &programType, &flags);
    if (chunk == nullptr && program == nullptr) {
        lv2_log_error(&logger,
                      "Tarvik: the saved state holds neither a chunk nor a program; state not restored.\n");
        return LV2_STATE_ERR_NO_PROPERTY;
    }
    // Copied out: a host's value need not be aligned for its type.
    int64_t n = -1;
    if (program != nullptr) {
        if (programType == urids.atomInt && programSize == sizeof(int32_t)) {
            int32_t v = 0;
            std::memcpy(&v, program, sizeof v);
            n = v;
        } else if (programType == urids.atomLong && programSize == sizeof(int64_t)) {
            std::memcpy(&n, program, sizeof n);
        }
        if (n < 0 || n >= kNumPrograms) {
            lv2_log_error(&logger, "Tarvik: the saved state names no program 0..95; state not restored.\n");
            return LV2_STATE_ERR_BAD_TYPE;
        }
    }
    if (chunk != nullptr) {
        if (type != urids.atomChunk) {
            lv2_log_error(&logger,
                          "Tarvik: the saved state's chunk is not an atom:Chunk; state not restored.\n");
            return LV2_STATE_ERR_BAD_TYPE;
        }
        // The core reads what it can of a long chunk, and refuses one without
        // its header, changing nothing.
        const StateLoad load = instrument.loadState(static_cast<const uint8_t*>(chunk), size);
        if (!load.loaded) {
            lv2_log_error(&logger, "Tarvik: %s (%zu bytes); state not restored.\n", load.reason, size);
            return LV2_STATE_ERR_UNKNOWN;
        }
    }
    if (program != nullptr) instrument.setProgram(static_cast<int32_t>(n));
    readProgramNames();
    readTuningName();
    absorbPorts.store(true, std::memory_order_release);
    return LV2_STATE_SUCCESS;
}

// Non-audio thread.
void Lv2Synth::readProgramNames() {
    for (int p = 0; p < kNumPrograms; ++p) {
        char text[kProgramNameChars + 1] = {};
        instrument.programName(p, text, sizeof text);
        std::memcpy(names[p], text, sizeof text);
    }
    namesVersion.fetch_add(1, std::memory_order_release);
}

// Non-audio thread.
void Lv2Synth::readTuningName() {
    char text[kTuningNameSize] = {};
    instrument.tuningName(text, sizeof text);
    std::memcpy(tuningLabel, text, sizeof text);
    tuningVersion.fetch_add(1, std::memory_order_release);
}

LV2_Worker_Status Lv2Synth::work(uint32_t size, const void* data) {
    messages::Message m;
    if (data == nullptr || !messages::read(msg, static_cast<const LV2_Atom*>(data), size, m))
        return LV2_WORKER_ERR_UNKNOWN;
    if (m.type == msg.revert && (m.number == 0 || m.number == 1)) {
        if (m.number == 1)
            instrument.revertBank();
        else
            instrument.revertProgram();
        readProgramNames();
        absorbPorts.store(true, std::memory_order_release);
        return LV2_WORKER_SUCCESS;
    }
    if (m.type != msg.tuning) return LV2_WORKER_ERR_UNKNOWN;
    KeyPitches pitches;
    char name[kTuningNameSize] = {};
    if (m.name != nullptr) std::memcpy(name, m.name, std::min<uint32_t>(m.nameLength, kTuningNameSize - 1));
    instrument.setTuning(messages::readPitches(m, pitches) ? &pitches : nullptr, name);
    readTuningName();
    return LV2_WORKER_SUCCESS;
}

// A panel's message, in the block's order: notes as MIDI at their frame,
// programs and the editor's own settings as the VST editor sets them.
void Lv2Synth::takeMessage(int32_t deltaFrames, const LV2_Atom* atom, uint32_t size) {
    messages::Message m;
    if (!messages::read(msg, atom, size, m)) return;
    if (m.type == msg.note && m.key >= 0 && m.key < 128 && m.velocity >= 0 && m.velocity < 128) {
        const uint8_t bytes[3] = {static_cast<uint8_t>(m.velocity > 0 ? 0x90 : 0x80),
                                  static_cast<uint8_t>(m.key), static_cast<uint8_t>(m.velocity)};
        instrument.queueMidi(deltaFrames, bytes, 3);
    } else if (m.type == msg.program && m.number >= 0 && m.number < kNumPrograms) {
        instrument.setProgram(m.number);
    } else if (m.type == msg.value && std::isfinite(m.value)) {
        if (m.index == kPitchWheelIndex)
            instrument.setWheel(m.value);
        else if (m.index == kPolyphonyIndex || m.index == kBendRangeIndex)
            instrument.setParameter(m.index, m.value);
    } else if (m.type == msg.revert && (m.number == 0 || m.number == 1)) {
        // Replacing records takes the core's UI lock: the host's worker does it; a host without one reverts
        // nothing.
        if (schedule != nullptr) schedule->schedule_work(schedule->handle, size, atom);
    } else if (m.type == msg.learn) {
        instrument.learnController(m.index);
    } else if (m.type == msg.forget) {
        if (m.index < 0)
            instrument.resetControllerMap();
        else
            instrument.forgetController(m.index);
    } else if (m.type == msg.cancelLearn) {
        instrument.cancelLearn();
    } else if (m.type == msg.pedal && (m.number == 0 || m.number == 1)) {
        instrument.setSustainPedalOn(m.number == 1);
    } else if (m.type == msg.tuning) {
        // Read and applied by the host's worker thread; a host without one keeps the tuning.
        if (schedule != nullptr) schedule->schedule_work(schedule->handle, size, atom);
    } else if (m.type == msg.hello) {
        for (int i = 0; i < Outbox::kValues; ++i) {
            outbox.valueBits[i].store(SharedCell::toBits(instrument.parameter(i)), std::memory_order_relaxed);
            outbox.valueDirty[i].store(i < kHostParamCount || i >= kPitchWheelIndex,
                                       std::memory_order_release);
        }
        outbox.program.store(instrument.program(), std::memory_order_release);
        for (int k = 0; k < 128; ++k) outbox.keyDirty[k].store(true, std::memory_order_release);
        nameCursor = 0;
        sentPolyphony = sentBendRange = -1;
        sentLearning = -2;
        sentTuning = tuningVersion.load(std::memory_order_acquire) - 1;
    }
}

// After the block: what the panel must follow, as far as the port has room.
// What does not fit stays marked for the next block.
void Lv2Synth::writeNotify() {
    if (notify == nullptr) return;
    constexpr uint32_t kRoomPerMessage = 160;  // bytes; the largest message is a program name
    const uint32_t capacity = notify->atom.size;
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(notify), capacity);
    LV2_Atom_Forge_Frame frame;
    if (!lv2_atom_forge_sequence_head(&forge, &frame, 0)) return;
    auto room = [&] { return forge.offset + kRoomPerMessage <= capacity; };
    auto event = [&] { return lv2_atom_forge_frame_time(&forge, 0) != 0; };

    const int32_t program = outbox.program.exchange(-1, std::memory_order_acq_rel);
    if (program >= 0 && !(room() && event() && messages::writeProgram(forge, msg, program)))
        outbox.program.store(program, std::memory_order_release);
    for (int i = 0; i < Outbox::kValues && room(); ++i) {
        if (!outbox.valueDirty[i].exchange(false, std::memory_order_acq_rel)) continue;
        const float v = SharedCell::fromBits(outbox.valueBits[i].load(std::memory_order_acquire));
        if (!(event() && messages::writeValue(forge, msg, i, v))) outbox.valueDirty[i].store(true);
    }
    for (int k = 0; k < 128 && room(); ++k) {
        if (!outbox.keyDirty[k].exchange(false, std::memory_order_acq_rel)) continue;
        const bool on = outbox.keyOn[k].load(std::memory_order_acquire);
        if (!(event() && messages::writeNote(forge, msg, k, on ? 127 : 0))) outbox.keyDirty[k].store(true);
    }
    const int32_t polyphony = instrument.polyphony(), bendRange = instrument.bendRange();
    if ((polyphony != sentPolyphony || bendRange != sentBendRange) && room() && event() &&
        messages::writeSettings(forge, msg, polyphony, bendRange)) {
        sentPolyphony = polyphony;
        sentBendRange = bendRange;
    }
    const bool pedalOn = instrument.sustainPedalOn();
    const int32_t learning = instrument.learningParameter();
    const uint32_t tuning = tuningVersion.load(std::memory_order_acquire);
    if ((pedalOn != sentPedalOn || learning != sentLearning || tuning != sentTuning) && room() && event() &&
        messages::writePlaying(forge, msg, pedalOn, learning, tuningLabel)) {
        sentPedalOn = pedalOn;
        sentLearning = learning;
        sentTuning = tuning;
    }
    const uint32_t version = namesVersion.load(std::memory_order_acquire);
    if (version != sentNames) {
        sentNames = version;
        nameCursor = 0;
    }
    for (; nameCursor < kNumPrograms && room(); ++nameCursor)
        if (!(event() && messages::writeProgramName(forge, msg, nameCursor, names[nameCursor]))) break;
    lv2_atom_forge_pop(&forge, &frame);
}

void Lv2Synth::Outbox::setParameter(int32_t index, float value) {
    if (index < 0 || index >= kValues) return;
    valueBits[index].store(SharedCell::toBits(value), std::memory_order_relaxed);
    valueDirty[index].store(true, std::memory_order_release);
}

void Lv2Synth::Outbox::programChanged(int32_t number) { program.store(number, std::memory_order_release); }

void Lv2Synth::Outbox::noteDisplay(int32_t note, bool on) {
    if (note < 0 || note >= 128) return;
    keyOn[note].store(on, std::memory_order_relaxed);
    keyDirty[note].store(true, std::memory_order_release);
}
