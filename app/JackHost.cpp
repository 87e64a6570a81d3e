#include "JackHost.h"

#include <fcntl.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace app {

namespace {

constexpr size_t kEventCapacity = 1024;  // MIDI events a part of a block carries; more split the block
constexpr const char* kOutputNames[2] = {"out_left", "out_right"};
constexpr const char* kMidiName = "midi_in";

void silentMessage(const char*) {}

}  // namespace

void PluginGate::take() {
    for (;;) {
        if (tryTake()) return;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

JackHost::JackHost() : events(kEventCapacity) {}

JackHost::~JackHost() {
    if (client != nullptr) {
        if (active) jack_deactivate(client);
        jack_client_close(client);
    }
    for (int fd : wakePipe)
        if (fd >= 0) close(fd);
}

bool JackHost::open(const std::string& name, bool verbose, std::string& error) {
    // libjack writes its own diagnostics to stderr; a person reads our one line instead.
    if (!verbose) {
        jack_set_error_function(silentMessage);
        jack_set_info_function(silentMessage);
    }
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = "cannot create a pipe: " + std::string(std::strerror(errno));
        return false;
    }
    jack_status_t status{};
    client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (client == nullptr) {
        if (status & JackInvalidOption)
            error = "the JACK client name '" + name + "' cannot be used";
        else if ((serverMissing = (status & JackServerFailed) != 0))
            error =
                "no JACK server is running; start one with `jackd -d alsa`, or with PipeWire start `pw-jack "
                "tarvik`";
        else
            error = "the JACK server refused the client (status " + std::to_string(status) + ")";
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        outPorts[i] =
            jack_port_register(client, kOutputNames[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (outPorts[i] == nullptr) {
            error = "cannot register the JACK port " + std::string(kOutputNames[i]);
            return false;
        }
    }
    midiPort = jack_port_register(client, kMidiName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (midiPort == nullptr) {
        error = "cannot register the JACK port " + std::string(kMidiName);
        return false;
    }
    serverRate = jack_get_sample_rate(client);
    serverBlock = jack_get_buffer_size(client);
    jack_set_process_callback(client, processThunk, this);
    jack_set_buffer_size_callback(client, bufferSizeThunk, this);
    jack_set_sample_rate_callback(client, sampleRateThunk, this);
    jack_set_xrun_callback(client, xrunThunk, this);
    jack_on_info_shutdown(client, shutdownThunk, this);
    return true;
}

std::string JackHost::clientName() const { return client != nullptr ? jack_get_client_name(client) : ""; }

void JackHost::attach(hostkit::PluginInstance& instance) {
    plugin = &instance;
    const uint32_t rate = serverRate, block = serverBlock;
    instance.prepare(static_cast<float>(rate), static_cast<VstInt32>(block));
    instance.resume();
    instance.startProcess();
    pluginRate = rate;
    pluginBlock = block;
}

bool JackHost::activate(std::string& error) {
    if (jack_activate(client) != 0) {
        error = "the JACK server did not activate the client";
        return false;
    }
    active = true;
    return true;
}

void JackHost::deactivate() {
    if (active) jack_deactivate(client);
    active = false;
}

bool JackHost::connectPlayback(std::string& error) {
    const char** ports =
        jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    int found = 0;
    while (ports != nullptr && ports[found] != nullptr) ++found;
    if (found == 0) {
        if (ports != nullptr) jack_free(ports);
        error = "the JACK server has no system playback ports to connect to";
        return false;
    }
    bool ok = true;
    for (int i = 0; i < 2 && ok; ++i) {
        // A mono device gets both channels.
        const char* target = ports[i < found ? i : found - 1];
        const int result = jack_connect(client, jack_port_name(outPorts[i]), target);
        if (result != 0 && result != EEXIST) {
            error = "cannot connect " + std::string(jack_port_name(outPorts[i])) + " to " + target;
            ok = false;
        }
    }
    jack_free(ports);
    return ok;
}

bool JackHost::connectMidiSource(const std::string& name, std::string& error) {
    jack_port_t* source = jack_port_by_name(client, name.c_str());
    if (source == nullptr) {
        error = "there is no JACK port '" + name + "' (jack_lsp lists the ports)";
        return false;
    }
    if (!(jack_port_flags(source) & JackPortIsOutput) ||
        std::strcmp(jack_port_type(source), JACK_DEFAULT_MIDI_TYPE) != 0) {
        error = "the JACK port '" + name + "' is not a MIDI output";
        return false;
    }
    const int result = jack_connect(client, name.c_str(), jack_port_name(midiPort));
    if (result != 0 && result != EEXIST) {
        error = "cannot connect " + name + " to " + jack_port_name(midiPort);
        return false;
    }
    return true;
}

bool JackHost::applyServerChanges() {
    const uint32_t rate = serverRate, block = serverBlock;
    if (plugin == nullptr || (rate == pluginRate && block == pluginBlock)) return false;
    gate.take();
    plugin->stopProcess();
    plugin->suspend();
    if (rate != pluginRate) plugin->dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    if (block != pluginBlock) plugin->dispatch(effSetBlockSize, 0, static_cast<VstIntPtr>(block));
    plugin->resume();
    plugin->startProcess();
    pluginRate = rate;
    pluginBlock = block;
    gate.release();
    return true;
}

void JackHost::wake() {
    const char byte = 1;
    if (write(wakePipe[1], &byte, 1) < 0) {
        // Full: the main thread has enough to wake for.
    }
}

void JackHost::drainWake() {
    char buffer[64];
    while (read(wakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

JackStatistics JackHost::statistics() const {
    JackStatistics s;
    s.xruns = xruns;
    s.longestCallMicros = static_cast<double>(longestCall.load());
    s.latestStartMicros = static_cast<double>(latestStart.load());
    s.callbacks = callbacks;
    if (serverRate > 0) s.periodMicros = 1e6 * serverBlock / serverRate;
    if (client != nullptr) s.dspLoad = jack_cpu_load(client);
    return s;
}

int JackHost::processThunk(jack_nframes_t frames, void* self) {
    return static_cast<JackHost*>(self)->process(frames);
}

int JackHost::bufferSizeThunk(jack_nframes_t frames, void* self) {
    auto* host = static_cast<JackHost*>(self);
    host->serverBlock = frames;
    host->wake();
    return 0;
}

int JackHost::sampleRateThunk(jack_nframes_t rate, void* self) {
    auto* host = static_cast<JackHost*>(self);
    host->serverRate = rate;
    host->wake();
    return 0;
}

int JackHost::xrunThunk(void* self) {
    ++static_cast<JackHost*>(self)->xruns;
    return 0;
}

void JackHost::shutdownThunk(jack_status_t, const char*, void* self) {
    auto* host = static_cast<JackHost*>(self);
    host->gone = true;
    host->wake();
}

int JackHost::process(jack_nframes_t frames) {
    const jack_time_t started = jack_get_time();
    jack_time_t periodStart = started;
    {
        jack_nframes_t current;
        jack_time_t next;
        float periodUsecs;
        if (jack_get_cycle_times(client, &current, &periodStart, &next, &periodUsecs) != 0)
            periodStart = started;
    }
    float* outputs[2] = {static_cast<float*>(jack_port_get_buffer(outPorts[0], frames)),
                         static_cast<float*>(jack_port_get_buffer(outPorts[1], frames))};
    void* midi = jack_port_get_buffer(midiPort, frames);
    bool played = false;
    if (plugin != nullptr && gate.tryTake()) {
        if (frames <= pluginBlock.load(std::memory_order_relaxed) &&
            pluginRate.load(std::memory_order_relaxed) == serverRate.load(std::memory_order_relaxed) &&
            plugin->processing()) {
            playBlock(outputs, midi, frames);
            played = true;
        }
        gate.release();
    }
    if (!played) {
        std::memset(outputs[0], 0, sizeof(float) * frames);
        std::memset(outputs[1], 0, sizeof(float) * frames);
        keepReleases(midi);
    }
    const uint64_t took = jack_get_time() - started;
    uint64_t longest = longestCall.load(std::memory_order_relaxed);
    while (took > longest && !longestCall.compare_exchange_weak(longest, took, std::memory_order_relaxed)) {
    }
    const uint64_t late = started > periodStart ? started - periodStart : 0;
    uint64_t latest = latestStart.load(std::memory_order_relaxed);
    while (late > latest && !latestStart.compare_exchange_weak(latest, late, std::memory_order_relaxed)) {
    }
    callbacks.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void JackHost::keepReleases(void* midi) {
    const uint32_t count = jack_midi_get_event_count(midi);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, midi, i) != 0 || event.size < 3) continue;
        const uint8_t kind = event.buffer[0] & 0xF0, channel = event.buffer[0] & 0x0F;
        const uint8_t key = event.buffer[1] & 0x7F;
        const uint64_t bit = uint64_t{1} << (key & 63);
        if (kind == 0x80 || (kind == 0x90 && event.buffer[2] == 0))
            heldOffs[channel][key >> 6] |= bit;
        else if (kind == 0x90)
            heldOffs[channel][key >> 6] &= ~bit;
        else if (kind == 0xB0 && key == 64 && event.buffer[2] < 64)
            pedalOffs = static_cast<uint16_t>(pedalOffs | (1u << channel));
    }
}

void JackHost::renderPart(float* const outputs[2], jack_nframes_t from, jack_nframes_t to) {
    if (to <= from) return;
    float* inputs[2] = {nullptr, nullptr};  // an instrument: no audio inputs
    float* part[2] = {outputs[0] + from, outputs[1] + from};
    plugin->processReplacing(inputs, part, static_cast<VstInt32>(to - from));
}

void JackHost::playBlock(float* const outputs[2], void* midi, jack_nframes_t frames) {
    events.clear();
    for (uint8_t channel = 0; channel < 16; ++channel) {
        for (int half = 0; half < 2; ++half) {
            for (uint64_t bits = heldOffs[channel][half]; bits != 0; bits &= bits - 1) {
                const auto key = static_cast<uint8_t>(half * 64 + __builtin_ctzll(bits));
                if (events.full()) break;
                events.add(static_cast<uint8_t>(0x80 | channel), key, 0, 0);
            }
            heldOffs[channel][half] = 0;
        }
        if ((pedalOffs & (1u << channel)) && !events.full())
            events.add(static_cast<uint8_t>(0xB0 | channel), 64, 0, 0);
    }
    pedalOffs = 0;

    // JACK gives each event's frame within the period: it becomes deltaFrames.
    jack_nframes_t position = 0;
    const uint32_t count = jack_midi_get_event_count(midi);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, midi, i) != 0 || event.size == 0) continue;
        const uint8_t status = event.buffer[0];
        if (status < 0x80 || status >= 0xF0) continue;  // system messages: nothing the plug-in reads
        const uint8_t kind = status & 0xF0;
        const size_t length = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
        if (event.size < length) continue;
        jack_nframes_t at = event.time < frames ? event.time : frames - 1;
        if (at < position) at = position;
        if (events.full()) {
            plugin->send(events);
            renderPart(outputs, position, at);
            position = at;
            events.clear();
        }
        events.add(status, event.buffer[1] & 0x7F, length == 3 ? event.buffer[2] & 0x7F : 0,
                   static_cast<VstInt32>(at - position));
    }
    plugin->send(events);
    renderPart(outputs, position, frames);
}

}  // namespace app
