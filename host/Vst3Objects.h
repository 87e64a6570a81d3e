// The objects a VST 3 host hands to a plug-in: a byte stream, the event list
// and the parameter changes of one process call, the component handler that
// hears the controller's edits, the host application and the X11 run loop.
// Each is owned by the host; the plug-in's ref and unref only count.
// Threads: the stream, handler, application and run loop belong to the
// host's main thread; the event list and parameter changes to its audio
// thread, filled before the process call (add() does not allocate once the
// capacity is reserved).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Vst3Abi.h"

namespace hostkit {

// What every host object shares: its vtable first, then a counter the plug-in moves.
struct Vst3Object {
    const void* vtable;
    void* owner;
    std::atomic<uint32_t> references{1};
};

class Vst3Stream {
    friend struct Vst3Access;

public:
    Vst3Stream();
    explicit Vst3Stream(std::vector<uint8_t> initial);
    v3_bstream** com() { return reinterpret_cast<v3_bstream**>(&object); }

    std::vector<uint8_t> bytes;
    int64_t position = 0;
    // Tests of short reads: no read hands out more than this many bytes (0 for no limit).
    int32_t readLimit = 0;
    // Tests of broken streams: a read from this position on fails (-1 for never).
    int64_t failAfter = -1;

private:
    Vst3Object object;
};

class Vst3EventList {
    friend struct Vst3Access;

public:
    explicit Vst3EventList(size_t capacity = 1024);
    v3_event_list** com() { return reinterpret_cast<v3_event_list**>(&object); }
    // False when the list is full.
    bool add(const v3_event& event);
    void clear() { events.clear(); }
    bool empty() const { return events.empty(); }
    const std::vector<v3_event>& all() const { return events; }

private:
    Vst3Object object;
    std::vector<v3_event> events;  // capacity reserved
    size_t capacity;
};

class Vst3ParameterChanges {
    friend struct Vst3Access;

public:
    explicit Vst3ParameterChanges(size_t parameters = 256, size_t pointsEach = 64);
    v3_param_changes** com() { return reinterpret_cast<v3_param_changes**>(&object); }
    // A point of parameter id at offset; points of one id must come in order. False when full.
    bool add(v3_param_id id, int32_t offset, double value);
    void clear();
    bool empty() const { return used == 0; }

    struct Queue {
        Vst3Object object{nullptr, nullptr};
        v3_param_id id = 0;
        std::vector<std::pair<int32_t, double>> points;  // capacity reserved
    };

private:
    Queue* queueFor(v3_param_id id, bool create);
    Vst3Object object;
    std::vector<Queue> queues;  // never resized after construction, so queue addresses stay
    size_t used = 0;
};

// The edits a controller reports, in the order it made them.
struct Vst3Edit {
    enum Kind { begin, perform, end, restart } kind;
    v3_param_id id;
    double value;  // perform: the value; restart: the flags
};

class Vst3ComponentHandler {
    friend struct Vst3Access;

public:
    Vst3ComponentHandler();
    v3_component_handler** com() { return reinterpret_cast<v3_component_handler**>(&object); }
    std::vector<Vst3Edit> edits;

private:
    Vst3Object object;
};

class Vst3HostApplication {
    friend struct Vst3Access;

public:
    explicit Vst3HostApplication(std::string name);
    v3_funknown** com() { return reinterpret_cast<v3_funknown**>(&object); }
    const std::string name;

private:
    Vst3Object object;
};

// The frame a plug-in view sits in; it hands out the run loop (Linux) and
// takes the view's resize requests. A host without a run loop hands out none.
class Vst3RunLoop {
    friend struct Vst3Access;

public:
    explicit Vst3RunLoop(bool offered = true);
    v3_plugin_frame** frame() { return reinterpret_cast<v3_plugin_frame**>(&frameObject); }
    // Calls the timers that are due and the handlers of readable descriptors,
    // waiting up to waitMs for one. Main thread. (One file per system.)
    void runOnce(int waitMs);
    // The timers that are due; now in milliseconds of the steady clock.
    void runTimers(uint64_t now);
    static uint64_t nowMs();
    size_t timerCount() const { return timers.size(); }
    size_t handlerCount() const { return handlers.size(); }
    // The size the view last asked for through resize_view; zero until it asks.
    v3_view_rect requested{};
    const bool offered;

    struct Timer {
        v3_timer_handler** handler;
        uint64_t periodMs;
        uint64_t dueMs;
    };
    struct Handler {
        v3_event_handler** handler;
        int fd;
    };
    std::vector<Timer> timers;
    std::vector<Handler> handlers;

private:
    Vst3Object frameObject;
    Vst3Object loopObject;
};

}  // namespace hostkit
