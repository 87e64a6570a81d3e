// The extension records the face gives a host: each entry checks the record
// the host passes and every index, then calls ClapSynth or ClapPanel. No
// exception crosses into the host.
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>

#include <cstdio>
#include <cstring>

#include "ClapPanel.h"
#include "ClapParams.h"
#include "ClapSynth.h"
#include "Guarded.h"
#include "PanelWindowApi.h"

namespace clapface {

namespace {

void copyName(char* target, size_t size, const char* name) { std::snprintf(target, size, "%s", name); }

const clap_plugin_note_ports_t kNotePorts = {
    [](const clap_plugin_t* p, bool isInput) -> uint32_t {
        return ClapSynth::of(p) != nullptr && isInput ? 1 : 0;
    },
    [](const clap_plugin_t* p, uint32_t index, bool isInput, clap_note_port_info_t* info) {
        if (ClapSynth::of(p) == nullptr || !isInput || index != 0 || info == nullptr) return false;
        std::memset(info, 0, sizeof(*info));
        info->id = 0;
        info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
        info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
        copyName(info->name, sizeof(info->name), "Notes");
        return true;
    },
};

const clap_plugin_audio_ports_t kAudioPorts = {
    [](const clap_plugin_t* p, bool isInput) -> uint32_t {
        return ClapSynth::of(p) != nullptr && !isInput ? 1 : 0;
    },
    [](const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
        if (ClapSynth::of(p) == nullptr || isInput || index != 0 || info == nullptr) return false;
        std::memset(info, 0, sizeof(*info));
        info->id = 0;
        copyName(info->name, sizeof(info->name), "Output");
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = 2;
        info->port_type = CLAP_PORT_STEREO;
        info->in_place_pair = CLAP_INVALID_ID;
        return true;
    },
};

const clap_plugin_params_t kParams = {
    [](const clap_plugin_t* p) -> uint32_t { return ClapSynth::of(p) != nullptr ? kParameterCount : 0; },
    [](const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) {
        return ClapSynth::of(p) != nullptr && info != nullptr && describe(index, *info);
    },
    [](const clap_plugin_t* p, clap_id id, double* value) {
        ClapSynth* synth = ClapSynth::of(p);
        if (synth == nullptr || value == nullptr || !isKnown(id)) return false;
        *value = synth->value(id);
        return true;
    },
    [](const clap_plugin_t* p, clap_id id, double value, char* text, uint32_t size) {
        ClapSynth* synth = ClapSynth::of(p);
        return synth != nullptr && guarded(false, [&] { return synth->valueToText(id, value, text, size); });
    },
    [](const clap_plugin_t* p, clap_id id, const char* text, double* value) {
        ClapSynth* synth = ClapSynth::of(p);
        return synth != nullptr && guarded(false, [&] { return synth->textToValue(id, text, value); });
    },
    [](const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
        if (ClapSynth* synth = ClapSynth::of(p)) synth->flush(in, out);
    },
};

const clap_plugin_state_t kState = {
    [](const clap_plugin_t* p, const clap_ostream_t* stream) {
        ClapSynth* synth = ClapSynth::of(p);
        return synth != nullptr && guarded(false, [&] { return synth->save(stream); });
    },
    [](const clap_plugin_t* p, const clap_istream_t* stream) {
        ClapSynth* synth = ClapSynth::of(p);
        return synth != nullptr && guarded(false, [&] { return synth->load(stream); });
    },
};

const clap_plugin_latency_t kLatency = {
    [](const clap_plugin_t*) -> uint32_t { return 0; },
};

ClapPanel* panelOf(const clap_plugin_t* p) {
    ClapSynth* synth = ClapSynth::of(p);
    return synth != nullptr ? synth->panel() : nullptr;
}

const clap_plugin_gui_t kGui = {
    [](const clap_plugin_t* p, const char* api, bool floating) {
        return panelOf(p) != nullptr && ClapPanel::isApiSupported(api, floating);
    },
    [](const clap_plugin_t* p, const char** api, bool* floating) {
        if (panelOf(p) == nullptr || api == nullptr || floating == nullptr) return false;
        *api = kPanelWindowApi;
        *floating = false;
        return true;
    },
    [](const clap_plugin_t* p, const char* api, bool floating) {
        ClapPanel* panel = panelOf(p);
        return panel != nullptr && guarded(false, [&] { return panel->create(api, floating); });
    },
    [](const clap_plugin_t* p) {
        if (ClapPanel* panel = panelOf(p)) guarded(0, [&] { return panel->destroy(), 0; });
    },
    [](const clap_plugin_t* p, double scale) {
        ClapPanel* panel = panelOf(p);
        return panel != nullptr && panel->setScale(scale);
    },
    [](const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
        ClapPanel* panel = panelOf(p);
        return panel != nullptr && width != nullptr && height != nullptr &&
               guarded(false, [&] { return panel->getSize(*width, *height); });
    },
    [](const clap_plugin_t*) { return false; },
    [](const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; },
    [](const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
        ClapPanel* panel = panelOf(p);
        return panel != nullptr && width != nullptr && height != nullptr &&
               panel->adjustSize(*width, *height);
    },
    [](const clap_plugin_t* p, uint32_t width, uint32_t height) {
        ClapPanel* panel = panelOf(p);
        return panel != nullptr && panel->setSize(width, height);
    },
    [](const clap_plugin_t* p, const clap_window_t* window) {
        ClapPanel* panel = panelOf(p);
        return panel != nullptr && guarded(false, [&] { return panel->setParent(window); });
    },
    [](const clap_plugin_t*, const clap_window_t*) { return false; },  // no floating window
    [](const clap_plugin_t*, const char*) {},
    [](const clap_plugin_t* p) {
        ClapPanel* panel = panelOf(p);
        return panel != nullptr && panel->show();
    },
    [](const clap_plugin_t* p) {
        ClapPanel* panel = panelOf(p);
        return panel != nullptr && panel->hide();
    },
};

const clap_plugin_timer_support_t kTimer = {
    [](const clap_plugin_t* p, clap_id timer) {
        if (ClapPanel* panel = panelOf(p)) guarded(0, [&] { return panel->onTimer(timer), 0; });
    },
};

const clap_plugin_posix_fd_support_t kFd = {
    [](const clap_plugin_t* p, int fd, clap_posix_fd_flags_t flags) {
        if (ClapPanel* panel = panelOf(p)) guarded(0, [&] { return panel->onFd(fd, flags), 0; });
    },
};

}  // namespace

const void* ClapSynth::extension(const char* id) const {
    // Any thread: compared in place, nothing allocated.
    struct Entry {
        const char* id;
        const void* record;
    };
    static const Entry kExtensions[] = {
        {CLAP_EXT_NOTE_PORTS, &kNotePorts}, {CLAP_EXT_AUDIO_PORTS, &kAudioPorts}, {CLAP_EXT_PARAMS, &kParams},
        {CLAP_EXT_STATE, &kState},          {CLAP_EXT_LATENCY, &kLatency},        {CLAP_EXT_GUI, &kGui},
        {CLAP_EXT_TIMER_SUPPORT, &kTimer},  {CLAP_EXT_POSIX_FD_SUPPORT, &kFd},
    };
    for (const Entry& e : kExtensions)
        if (std::strcmp(e.id, id) == 0) return e.record;
    return nullptr;
}

}  // namespace clapface
