#include "ClapSynth.h"

#include <clap/ext/params.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ClapPanel.h"
#include "ClapParams.h"
#include "DenormalGuard.h"
#include "Guarded.h"
#include "Identity.h"
#include "PanelEditor.h"

namespace clapface {

namespace {

const char* const kFeatures[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_SYNTHESIZER,
                                 CLAP_PLUGIN_FEATURE_STEREO, nullptr};

const clap_plugin_descriptor_t kDescriptor = {
    CLAP_VERSION_INIT,
    kClapId,
    identity::kProduct,
    identity::kVendor,
    "",
    "",
    "",
    identity::kVersion,
    "Polyphonic wavetable synthesizer",
    const_cast<const char**>(kFeatures),
};

uint8_t midiVelocity(double velocity) {
    if (!std::isfinite(velocity)) return 0;
    return static_cast<uint8_t>(std::clamp(std::lround(velocity * 127.0), 0L, 127L));
}

size_t heldSlot(int16_t channel, int16_t key) {
    return static_cast<size_t>(channel) * 128 + static_cast<size_t>(key);
}

}  // namespace

const clap_plugin_descriptor_t* ClapSynth::descriptor() { return &kDescriptor; }

ClapSynth::ClapSynth(const clap_host_t* host) : clapHost(host) {
    std::memset(&record, 0, sizeof(record));
    record.desc = &kDescriptor;
    record.plugin_data = this;
    record.init = [](const clap_plugin_t* p) {
        return of(p) != nullptr && guarded(false, [&] { return of(p)->init(); });
    };
    record.destroy = &ClapSynth::destroyRecord;
    record.activate = [](const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames) {
        return of(p) != nullptr &&
               guarded(false, [&] { return of(p)->activate(rate, minFrames, maxFrames); });
    };
    record.deactivate = [](const clap_plugin_t* p) {
        if (of(p) != nullptr) of(p)->deactivate();
    };
    record.start_processing = [](const clap_plugin_t* p) {
        return of(p) != nullptr && of(p)->startProcessing();
    };
    record.stop_processing = [](const clap_plugin_t* p) {
        if (of(p) != nullptr) of(p)->stopProcessing();
    };
    record.reset = [](const clap_plugin_t* p) {
        if (of(p) != nullptr) of(p)->reset();
    };
    record.process = [](const clap_plugin_t* p, const clap_process_t* process) {
        return of(p) != nullptr ? of(p)->process(process) : CLAP_PROCESS_ERROR;
    };
    record.get_extension = [](const clap_plugin_t* p, const char* id) {
        return of(p) != nullptr && id != nullptr ? of(p)->extension(id) : nullptr;
    };
    record.on_main_thread = [](const clap_plugin_t* p) {
        if (of(p) != nullptr) guarded(0, [&] { return of(p)->onMainThread(), 0; });
    };
}

ClapSynth::~ClapSynth() {
    instrument.setEditorHooks(nullptr);
    instrument.setListener(nullptr);
    panelWindow.reset();  // before the instrument it links to
}

const clap_plugin_t* ClapSynth::create(const clap_host_t* host) {
    if (host == nullptr || !clap_version_is_compatible(host->clap_version)) return nullptr;
    try {
        return &(new ClapSynth(host))->record;
    } catch (...) {
        return nullptr;
    }
}

ClapSynth* ClapSynth::of(const clap_plugin_t* plugin) {
    if (plugin == nullptr || plugin->desc != &kDescriptor) return nullptr;
    return static_cast<ClapSynth*>(plugin->plugin_data);
}

void ClapSynth::destroyRecord(const clap_plugin_t* plugin) { delete of(plugin); }

bool ClapSynth::init() {
    params = hostExtension<clap_host_params_t>(CLAP_EXT_PARAMS);
    state = hostExtension<clap_host_state_t>(CLAP_EXT_STATE);
    // The panel's editor is made now, with its hooks into the core, before any audio call.
    panelWindow = std::make_unique<ClapPanel>(*this, instrument);
    instrument.setEditorHooks(&panelWindow->editor());
    instrument.setListener(this);
    shownProgram = instrument.program();
    return true;
}

bool ClapSynth::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) {
    (void)minFrames;
    (void)maxFrames;  // the core renders any block length in slices of its own
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0 || isActive) return false;
    instrument.setSampleRate(static_cast<float>(sampleRate));
    isActive = true;
    return true;
}

void ClapSynth::deactivate() {
    isActive = false;
    isProcessing = false;
}

bool ClapSynth::startProcessing() {
    if (!isActive) return false;
    instrument.claimAudioThread();
    isProcessing = true;
    return true;
}

void ClapSynth::stopProcessing() { isProcessing = false; }

void ClapSynth::reset() {
    // All sound off: no voice outlives a reset.
    const uint8_t allSoundOff[3] = {0xB0, 120, 0};
    instrument.queueMidi(0, allSoundOff, 3);
    held.reset();
}

void ClapSynth::note(uint32_t time, uint8_t status, int16_t channel, int16_t key, uint8_t velocity) {
    const bool wildChannel = channel < 0 || channel > 15, wildKey = key < 0 || key > 127;
    if (wildChannel || wildKey) {
        // A note-off for key or channel -1 releases what is held on every channel or key it names.
        if (status != 0x80 || (wildChannel && channel != -1) || (wildKey && key != -1)) {
            if (!wildKey) note(time, status, 0, key, velocity);  // a note-on on no channel plays on the first
            return;
        }
        for (int16_t c = wildChannel ? 0 : channel; c <= (wildChannel ? 15 : channel); ++c)
            for (int16_t k = wildKey ? 0 : key; k <= (wildKey ? 127 : key); ++k)
                if (held.test(heldSlot(c, k))) note(time, 0x80, c, k, 0);
        return;
    }
    const uint8_t bytes[3] = {static_cast<uint8_t>(status | channel), static_cast<uint8_t>(key), velocity};
    instrument.queueMidi(static_cast<int32_t>(time), bytes, 3);
    held.set(heldSlot(channel, key), status == 0x90 && velocity > 0);
}

void ClapSynth::parameterEvent(uint32_t time, clap_id id, double plain, bool timed) {
    if (!isKnown(id)) return;
    if (id == kProgramId) {
        const uint8_t change[2] = {0xC0, static_cast<uint8_t>(clampPlain(id, plain))};
        if (timed)
            instrument.queueMidi(static_cast<int32_t>(time), change, 2);
        else
            instrument.setProgram(change[1]);
        return;
    }
    if (timed)
        instrument.queueParameter(static_cast<int32_t>(time), storeIndex(id), storeValue(id, plain));
    else
        instrument.setParameter(storeIndex(id), storeValue(id, plain));
}

void ClapSynth::takeEvent(const clap_event_header_t* event, uint32_t frames) {
    if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID) return;
    const bool timed = frames > 0;
    // Beyond the block counts as its last frame, as the core takes it.
    const uint32_t time = timed ? std::min(event->time, frames - 1) : 0;
    switch (event->type) {
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE: {
            if (event->size < sizeof(clap_event_note_t) || !timed) return;
            const auto* n = reinterpret_cast<const clap_event_note_t*>(event);
            if (n->port_index > 0) return;
            if (event->type == CLAP_EVENT_NOTE_ON) {
                // A note on is a note in CLAP, however soft: velocity 0 plays at the softest.
                note(time, 0x90, n->channel, n->key, std::max<uint8_t>(midiVelocity(n->velocity), 1));
            } else if (event->type == CLAP_EVENT_NOTE_CHOKE && n->key == -1 && n->channel == -1) {
                const uint8_t allSoundOff[3] = {0xB0, 120, 0};
                instrument.queueMidi(static_cast<int32_t>(time), allSoundOff, 3);
                held.reset();
            } else {
                // The engine has no voice kill: a choke of a key releases it at its time.
                note(time, 0x80, n->channel, n->key, midiVelocity(n->velocity));
            }
            return;
        }
        case CLAP_EVENT_MIDI: {
            if (event->size < sizeof(clap_event_midi_t) || !timed) return;
            const auto* m = reinterpret_cast<const clap_event_midi_t*>(event);
            if (m->port_index > 0) return;
            const uint8_t kind = m->data[0] & 0xF0;
            if (kind == 0x90 || kind == 0x80)
                note(time, m->data[2] == 0 ? 0x80 : kind, m->data[0] & 0x0F, m->data[1] & 0x7F,
                     m->data[2] & 0x7F);
            else
                instrument.queueMidi(static_cast<int32_t>(time), m->data, 3);
            return;
        }
        case CLAP_EVENT_PARAM_VALUE: {
            if (event->size < sizeof(clap_event_param_value_t)) return;
            const auto* p = reinterpret_cast<const clap_event_param_value_t*>(event);
            parameterEvent(time, p->param_id, p->value, timed);
            return;
        }
        default: return;  // modulation, expressions, transport, sysex and MIDI 2: not for this instrument
    }
}

void ClapSynth::takeEvents(const clap_input_events_t* in, uint32_t frames) {
    if (in == nullptr || in->size == nullptr || in->get == nullptr) return;
    const uint32_t count = in->size(in);
    for (uint32_t i = 0; i < count; ++i) takeEvent(in->get(in, i), frames);
}

clap_process_status ClapSynth::process(const clap_process_t* call) {
    if (call == nullptr || !isProcessing) return CLAP_PROCESS_ERROR;
    const DenormalGuard guard;
    const uint32_t frames = call->frames_count;
    if (frames == 0) {
        takeEvents(call->in_events, 0);
        giveGestures(call->out_events);
        return CLAP_PROCESS_CONTINUE;
    }
    if (call->audio_outputs_count < 1 || call->audio_outputs == nullptr ||
        call->audio_outputs[0].channel_count < 2 || call->audio_outputs[0].data32 == nullptr ||
        call->audio_outputs[0].data32[0] == nullptr || call->audio_outputs[0].data32[1] == nullptr)
        return CLAP_PROCESS_ERROR;
    takeEvents(call->in_events, frames);
    float* const outputs[2] = {call->audio_outputs[0].data32[0], call->audio_outputs[0].data32[1]};
    instrument.process(outputs, static_cast<int32_t>(std::min<uint32_t>(frames, INT32_MAX)));
    call->audio_outputs[0].constant_mask = 0;
    giveGestures(call->out_events);
    noticeProgram();
    return CLAP_PROCESS_CONTINUE;
}

void ClapSynth::flush(const clap_input_events_t* in, const clap_output_events_t* out) {
    const DenormalGuard guard;
    takeEvents(in, 0);
    giveGestures(out);
    noticeProgram();
}

void ClapSynth::giveGestures(const clap_output_events_t* out) {
    if (out == nullptr || out->try_push == nullptr) return;
    gestures.drain([&](const Gesture& g) {
        if (g.kind == Gesture::kValue) {
            clap_event_param_value_t e{};
            e.header = {sizeof(e), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            e.param_id = g.id;
            e.note_id = -1;
            e.port_index = -1;
            e.channel = -1;
            e.key = -1;
            e.value = g.value;
            return out->try_push(out, &e.header);
        }
        clap_event_param_gesture_t e{};
        const uint16_t type =
            g.kind == Gesture::kBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
        e.header = {sizeof(e), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
        e.param_id = g.id;
        return out->try_push(out, &e.header);
    });
}

// A program taken by MIDI, the host or the panel: the host rereads every value on the main thread.
void ClapSynth::noticeProgram() {
    const int32_t now = instrument.program();
    if (shownProgram.exchange(now) != now && clapHost->request_callback != nullptr)
        clapHost->request_callback(clapHost);
}

void ClapSynth::onMainThread() {
    if (params != nullptr) params->rescan(clapHost, CLAP_PARAM_RESCAN_VALUES);
}

double ClapSynth::value(clap_id id) const {
    if (id == kProgramId) return instrument.program();
    return plainValue(id, instrument.parameter(storeIndex(id)));
}

bool ClapSynth::valueToText(clap_id id, double plain, char* text, uint32_t size) {
    if (!isKnown(id) || text == nullptr || size == 0) return false;
    if (id == kProgramId)
        return instrument.programName(static_cast<int32_t>(clampPlain(id, plain)), text, size);
    if (!semitoneText(id, plain, text, size))
        Instrument::parameterText(storeIndex(id), storeValue(id, plain), text, size);
    return true;
}

bool ClapSynth::textToValue(clap_id id, const char* text, double* plain) {
    if (!isKnown(id) || text == nullptr || plain == nullptr) return false;
    if (id == kProgramId) {
        char name[kProgramNameChars + 1];
        for (int32_t p = 0; p < kNumPrograms; ++p)
            if (instrument.programName(p, name, sizeof(name)) && std::strcmp(name, text) == 0) {
                *plain = p;
                return true;
            }
        return false;
    }
    if (semitoneFromText(id, text, *plain)) return true;
    float store = 0.0f;
    if (!Instrument::parseParameterText(storeIndex(id), text, store)) return false;
    *plain = plainValue(id, store);
    return true;
}

// ---- the panel's edits

void ClapSynth::tellHost(const Gesture& gesture) {
    gestures.push(gesture);
    // Not processing: the host is asked for a flush, which carries them out.
    if (!isProcessing && params != nullptr) params->request_flush(clapHost);
}

void ClapSynth::beginEdit(int32_t index) {
    if (storeIndex(static_cast<clap_id>(index)) < 0) return;
    tellHost({Gesture::kBegin, static_cast<uint32_t>(index), 0.0});
}

void ClapSynth::performEdit(int32_t index, float value) {
    const auto id = static_cast<clap_id>(index);
    // The voice count and bend range are no CLAP parameters, but the state holds them.
    if ((index == kPolyphonyIndex || index == kBendRangeIndex) && state != nullptr)
        state->mark_dirty(clapHost);
    if (storeIndex(id) < 0) return;
    tellHost({Gesture::kValue, id, plainValue(id, value)});
}

void ClapSynth::endEdit(int32_t index) {
    if (storeIndex(static_cast<clap_id>(index)) < 0) return;
    tellHost({Gesture::kEnd, static_cast<uint32_t>(index), 0.0});
    if (state != nullptr) state->mark_dirty(clapHost);
}

void ClapSynth::updateDisplay() {
    shownProgram = instrument.program();
    if (params != nullptr) params->rescan(clapHost, CLAP_PARAM_RESCAN_VALUES);
    if (state != nullptr) state->mark_dirty(clapHost);
}

bool ClapSynth::resizeWindow(int32_t width, int32_t height) {
    return panelWindow != nullptr && panelWindow->requestSize(width, height);
}

}  // namespace clapface
