// The JACK side of the application: a client with two audio outputs and one
// MIDI input whose process callback drives the hosted plug-in.
//
// Threads. The main thread opens, connects, activates and closes the client
// and applies the server's rate and buffer-size changes (applyServerChanges).
// JACK's process thread runs process(); it never allocates, locks or waits.
// JACK's notification thread only records what changed and wakes the main
// thread through wakeFd().
//
// The plug-in gate. The process callback plays the plug-in only when it can
// take the gate (an atomic flag it never waits for); the main thread takes
// it, spinning, around suspend, setSampleRate or setBlockSize and resume, so
// no block is rendered while the plug-in is being changed. A callback that
// finds the gate taken, or a buffer larger than the plug-in was told, writes
// silence and keeps the note-offs and pedal releases of its MIDI for the
// next block it plays, so no note is left hanging.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "EventList.h"
#include "PluginInstance.h"

namespace app {

class PluginGate {
public:
    // Audio thread: never waits.
    bool tryTake() {
        bool expected = false;
        return taken.compare_exchange_strong(expected, true, std::memory_order_acquire);
    }
    // Main thread: spins until the audio thread lets go (one block at most).
    void take();
    void release() { taken.store(false, std::memory_order_release); }

private:
    std::atomic<bool> taken{false};
};

struct JackStatistics {
    uint32_t xruns = 0;
    double longestCallMicros = 0.0;  // the process callback's longest call
    double latestStartMicros = 0.0;  // the latest the callback began after its period started
    double periodMicros = 0.0;       // one period at the current rate and size
    float dspLoad = 0.0f;            // as the server reports it now, percent
    uint64_t callbacks = 0;
};

class JackHost {
public:
    JackHost();
    ~JackHost();
    JackHost(const JackHost&) = delete;
    JackHost& operator=(const JackHost&) = delete;

    // Main thread. Connects to a running server (never starts one) and
    // registers the ports; false with a one-line `error`.
    bool open(const std::string& clientName, bool verbose, std::string& error);
    // After a failed open: whether it failed because no server is running.
    bool noServer() const { return serverMissing; }
    // The name the server gave (it may add a number to a taken name).
    std::string clientName() const;
    uint32_t sampleRate() const { return serverRate.load(); }
    uint32_t bufferSize() const { return serverBlock.load(); }

    // Main thread, before activate(): prepares the plug-in for the server's
    // rate and size, resumes it and hands it to the process callback.
    void attach(hostkit::PluginInstance& plugin);
    bool activate(std::string& error);
    // Stops the process callback; the plug-in stays attached and resumed.
    void deactivate();

    // Main thread: connections; false with a one-line `error`.
    bool connectPlayback(std::string& error);
    bool connectMidiSource(const std::string& port, std::string& error);

    // Main thread: tells the plug-in of a new rate or buffer size, with
    // suspend and resume as a host does. True when something changed.
    bool applyServerChanges();
    // Readable when the main thread should look: a change, or the server gone.
    int wakeFd() const { return wakePipe[0]; }
    void drainWake();
    bool serverGone() const { return gone.load(); }

    JackStatistics statistics() const;

private:
    bool serverMissing = false;
    static int processThunk(jack_nframes_t frames, void* self);
    static int bufferSizeThunk(jack_nframes_t frames, void* self);
    static int sampleRateThunk(jack_nframes_t rate, void* self);
    static int xrunThunk(void* self);
    static void shutdownThunk(jack_status_t, const char*, void* self);
    void wake();

    // Audio thread only.
    int process(jack_nframes_t frames);
    void playBlock(float* const outputs[2], void* midi, jack_nframes_t frames);
    void keepReleases(void* midi);
    void renderPart(float* const outputs[2], jack_nframes_t from, jack_nframes_t to);

    jack_client_t* client = nullptr;
    jack_port_t* outPorts[2] = {nullptr, nullptr};
    jack_port_t* midiPort = nullptr;
    hostkit::PluginInstance* plugin = nullptr;
    int wakePipe[2] = {-1, -1};
    bool active = false;

    PluginGate gate;
    std::atomic<uint32_t> serverRate{0}, serverBlock{0};  // as the server last told
    std::atomic<uint32_t> pluginRate{0}, pluginBlock{0};  // as the plug-in was told
    std::atomic<bool> gone{false};
    std::atomic<uint32_t> xruns{0};
    std::atomic<uint64_t> longestCall{0};  // microseconds
    std::atomic<uint64_t> latestStart{0};  // microseconds into the period
    std::atomic<uint64_t> callbacks{0};

    // Audio thread only.
    hostkit::EventList events;
    uint64_t heldOffs[16][2] = {};  // note-offs kept from blocks not played, by channel and key
    uint16_t pedalOffs = 0;         // channels whose sustain release was kept
};

}  // namespace app
