// One CLAP plug-in as a host drives it: the file loaded, its entry initialised,
// the plug-in created from the factory with a host record of ours, activated,
// processed with event lists, its state saved and loaded through streams, and
// its main-thread requests (callbacks, timers, descriptors, flushes) kept for
// the host to serve. The thread that loads is the main thread; a process call
// marks its own thread as the audio thread for the plug-in's thread checks.
// The kit adds no locks: a host that uses two threads keeps them apart itself.
#pragma once

#include <clap/entry.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ClapExtensions.h"
#include "PluginLibrary.h"

namespace hostkit {

// The host extensions offered; each may be withheld to see how a plug-in copes.
struct ClapOffers {
    bool threadCheck = true;
    bool timerSupport = true;
    bool posixFdSupport = false;
};

// Input events for one process call or flush, in the order added (the caller
// keeps them in time order, or not, on purpose). Storage is fixed at
// construction: adding and clearing never allocate. One thread at a time.
class ClapEventList {
public:
    explicit ClapEventList(size_t capacity);

    // Each returns false, adding nothing, when the list is full.
    bool addNote(uint16_t type, uint32_t time, int16_t key, double velocity, int16_t channel = 0,
                 int32_t noteId = -1);
    bool addMidi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
    bool addParamValue(uint32_t time, clap_id paramId, double value);
    // Any event as given (up to the size of the largest core event; the rest is cut).
    bool addRaw(const clap_event_header_t& event);
    void clear() { count = 0; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }

    const clap_input_events_t* input() const { return &events; }

private:
    union Slot {
        clap_event_header_t header;
        clap_event_note_t note;
        clap_event_midi_t midi;
        clap_event_param_value_t param;
        clap_event_transport_t transport;
        clap_event_note_expression_t expression;
    };
    Slot* claim();
    static uint32_t sizeOf(const clap_input_events_t* list);
    static const clap_event_header_t* get(const clap_input_events_t* list, uint32_t index);

    size_t limit;
    size_t count = 0;
    std::unique_ptr<Slot[]> slots;
    clap_input_events_t events;
};

// What a plug-in pushed on an output queue: the parameter events, copied.
struct ClapOutputEvent {
    uint16_t type;  // CLAP_EVENT_PARAM_GESTURE_BEGIN, _END, _VALUE; other types keep only time
    uint32_t time;
    clap_id paramId;
    double value;  // PARAM_VALUE only
};

// An output queue with fixed capacity; try_push refuses when full (it never allocates).
class ClapOutputList {
public:
    explicit ClapOutputList(size_t capacity);
    const clap_output_events_t* output() const { return &events; }
    const std::vector<ClapOutputEvent>& received() const { return list; }
    void clear() { list.clear(); }

private:
    static bool tryPush(const clap_output_events_t* queue, const clap_event_header_t* event);
    std::vector<ClapOutputEvent> list;
    clap_output_events_t events;
};

// The plug-in's state stream as the host plays it: pieces of at most `piece`
// bytes per call (0: whatever is asked), and an error once `failAfter` bytes
// have gone through (negative: never).
struct ClapStreamPlan {
    size_t piece = 0;
    int64_t failAfter = -1;
};

class ClapInstance {
public:
    ClapInstance();
    // Deactivates what is active, destroys the plug-in, deinitialises the entry, unloads.
    ~ClapInstance();
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    // Loads the file and creates the plug-in with the given id (empty: the factory's first).
    // Empty on success, else a one-line reason.
    std::string load(const std::string& path, const ClapOffers& offers = {},
                     const std::string& pluginId = {});
    // The same for an entry linked into the program (a test's own build of a plug-in).
    std::string start(const clap_plugin_entry_t& entry, const std::string& path,
                      const ClapOffers& offers = {}, const std::string& pluginId = {});
    bool ok() const { return plugin != nullptr; }
    const clap_plugin_t* handle() const { return plugin; }
    const clap_plugin_descriptor_t* descriptor() const { return plugin ? plugin->desc : nullptr; }
    // The plug-in's extension, or null.
    const void* extension(const char* id) const;
    template <typename T>
    const T* extension(const char* id) const {
        return static_cast<const T*>(extension(id));
    }

    bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool active() const { return isActive; }
    bool startProcessing();
    void stopProcessing();
    bool processing() const { return isProcessing; }

    // One block into outputs[0..channels) of one output port; the inputs are none.
    // The plug-in's output events land in outputEvents().
    clap_process_status process(float* const* outputs, uint32_t channels, uint32_t frames,
                                const ClapEventList& in, int64_t steadyTime = -1);
    ClapOutputList& outputEvents() { return output; }

    // Parameters by index and id; value() is NaN and text empty when the plug-in refuses.
    uint32_t paramCount() const;
    bool paramInfo(uint32_t index, clap_param_info_t& info) const;
    double paramValue(clap_id id) const;
    std::string valueText(clap_id id, double value) const;
    bool textToValue(clap_id id, const std::string& text, double& value) const;
    // params.flush with the events given; the plug-in's go to outputEvents().
    void flush(const ClapEventList& in);

    // False when the plug-in refuses or gives no state extension.
    bool saveState(std::vector<uint8_t>& bytes, const ClapStreamPlan& plan = {}) const;
    bool loadState(const std::vector<uint8_t>& bytes, const ClapStreamPlan& plan = {}) const;

    // Main thread: the plug-in's asked-for callback and the flush it asked for while not processing;
    // then its timers (every registered one when `allTimers`, else those due).
    void idle(bool allTimers = false);
    void serveRequests();
    void runTimers(bool allTimers);
    struct Timer {
        clap_id id;
        uint32_t periodMs;
        int64_t lastFiredMs;
    };
    struct Descriptor {
        int fd;
        clap_posix_fd_flags_t flags;
    };
    const std::vector<Timer>& timers() const { return timerList; }
    const std::vector<Descriptor>& descriptors() const { return fdList; }
    // Tells the plug-in descriptor fd is ready.
    void fdReady(int fd, clap_posix_fd_flags_t flags) const;

    // What the plug-in asked of the host, counted since load (requests may come from any thread).
    struct Requests {
        std::atomic<int> restart{0}, process{0}, callback{0}, flush{0}, rescan{0}, markDirty{0}, guiClosed{0};
        std::atomic<uint32_t> resizeWidth{0}, resizeHeight{0};  // the last request_resize
        std::atomic<int> wrongThread{0};  // main-thread-only host calls made from another thread
    };
    const Requests& requests() const { return asked; }

private:
    static ClapInstance* of(const clap_host_t* host);
    static const void* hostExtension(const clap_host_t* host, const char* id);
    bool onMainThread() const;
    void countThread(bool mainOnly);

    PluginLibrary library;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_t* plugin = nullptr;
    clap_host_t host;
    ClapOffers offers;
    std::thread::id mainThread;
    bool isActive = false;
    bool isProcessing = false;
    ClapOutputList output;
    std::vector<Timer> timerList;
    std::vector<Descriptor> fdList;
    clap_id nextTimerId = 1;
    Requests asked;
    std::atomic<bool> callbackPending{false};
    std::atomic<bool> flushPending{false};
};

}  // namespace hostkit
