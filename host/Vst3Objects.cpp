#include "Vst3Objects.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace hostkit {

namespace {

template <class T>
T& self(void* object) {
    return *static_cast<T*>(object);
}

uint32_t V3_API addReference(void* object) { return ++self<Vst3Object>(object).references; }
uint32_t V3_API dropReference(void* object) { return --self<Vst3Object>(object).references; }

// FUnknown for an object answering FUnknown and one more interface.
template <const v3_tuid& Iid>
v3_result V3_API queryOne(void* object, const v3_tuid iid, void** found) {
    if (vst3::sameIid(iid, v3_funknown_iid) || vst3::sameIid(iid, Iid)) {
        addReference(object);
        *found = object;
        return V3_OK;
    }
    *found = nullptr;
    return vst3::kNoInterface;
}

}  // namespace

// The plug-in calls reach the owner through the object's owner pointer.
struct Vst3Access {
    template <class Owner>
    static Owner& owner(void* o) {
        return *static_cast<Owner*>(static_cast<Vst3Object*>(o)->owner);
    }
    static Vst3Stream& stream(void* o) { return owner<Vst3Stream>(o); }
    static Vst3EventList& events(void* o) { return owner<Vst3EventList>(o); }
    static Vst3ParameterChanges& changes(void* o) { return owner<Vst3ParameterChanges>(o); }
    static Vst3ParameterChanges::Queue& queue(void* o) { return owner<Vst3ParameterChanges::Queue>(o); }
    static Vst3ComponentHandler& handler(void* o) { return owner<Vst3ComponentHandler>(o); }
    static Vst3HostApplication& application(void* o) { return owner<Vst3HostApplication>(o); }
    static Vst3RunLoop& frame(void* o) { return owner<Vst3RunLoop>(o); }
    static Vst3RunLoop& loop(void* o) { return owner<Vst3RunLoop>(o); }

    // --- IBStream
    static v3_result V3_API read(void* o, void* buffer, int32_t size, int32_t* done) {
        Vst3Stream& s = stream(o);
        if (s.failAfter >= 0 && s.position >= s.failAfter) return V3_FALSE;
        int64_t n =
            std::clamp<int64_t>(static_cast<int64_t>(s.bytes.size()) - s.position, 0, std::max(size, 0));
        if (s.readLimit > 0) n = std::min<int64_t>(n, s.readLimit);
        if (n > 0) std::memcpy(buffer, s.bytes.data() + s.position, static_cast<size_t>(n));
        s.position += n;
        if (done != nullptr) *done = static_cast<int32_t>(n);
        return V3_OK;
    }
    static v3_result V3_API write(void* o, void* buffer, int32_t size, int32_t* done) {
        Vst3Stream& s = stream(o);
        if (size < 0 || buffer == nullptr) return vst3::kInvalidArgument;
        const auto end = static_cast<size_t>(s.position) + static_cast<size_t>(size);
        if (s.bytes.size() < end) s.bytes.resize(end);
        std::memcpy(s.bytes.data() + s.position, buffer, static_cast<size_t>(size));
        s.position += size;
        if (done != nullptr) *done = size;
        return V3_OK;
    }
    static v3_result V3_API seek(void* o, int64_t to, int32_t mode, int64_t* result) {
        Vst3Stream& s = stream(o);
        const int64_t base = mode == V3_SEEK_SET   ? 0
                             : mode == V3_SEEK_CUR ? s.position
                                                   : static_cast<int64_t>(s.bytes.size());
        if (mode < V3_SEEK_SET || mode > V3_SEEK_END || base + to < 0) return vst3::kInvalidArgument;
        s.position = base + to;
        if (result != nullptr) *result = s.position;
        return V3_OK;
    }
    static v3_result V3_API tell(void* o, int64_t* position) {
        if (position == nullptr) return vst3::kInvalidArgument;
        *position = stream(o).position;
        return V3_OK;
    }

    // --- IEventList
    static uint32_t V3_API eventCount(void* o) { return static_cast<uint32_t>(events(o).events.size()); }
    static v3_result V3_API getEvent(void* o, int32_t index, v3_event* event) {
        const auto& all = events(o).events;
        if (index < 0 || static_cast<size_t>(index) >= all.size() || event == nullptr)
            return vst3::kInvalidArgument;
        *event = all[static_cast<size_t>(index)];
        return V3_OK;
    }
    static v3_result V3_API addEvent(void* o, v3_event* event) {
        return event != nullptr && events(o).add(*event) ? vst3::kOk : vst3::kInvalidArgument;
    }

    // --- IParameterChanges and IParamValueQueue
    static int32_t V3_API parameterCount(void* o) { return static_cast<int32_t>(changes(o).used); }
    static v3_param_value_queue** V3_API parameterData(void* o, int32_t index) {
        Vst3ParameterChanges& c = changes(o);
        if (index < 0 || static_cast<size_t>(index) >= c.used) return nullptr;
        return reinterpret_cast<v3_param_value_queue**>(&c.queues[static_cast<size_t>(index)].object);
    }
    static v3_param_value_queue** V3_API addParameterData(void* o, v3_param_id* id, int32_t* index) {
        Vst3ParameterChanges& c = changes(o);
        if (id == nullptr) return nullptr;
        Vst3ParameterChanges::Queue* q = c.queueFor(*id, true);
        if (q == nullptr) return nullptr;
        if (index != nullptr) *index = static_cast<int32_t>(q - c.queues.data());
        return reinterpret_cast<v3_param_value_queue**>(&q->object);
    }
    static v3_param_id V3_API queueId(void* o) { return queue(o).id; }
    static int32_t V3_API pointCount(void* o) { return static_cast<int32_t>(queue(o).points.size()); }
    static v3_result V3_API getPoint(void* o, int32_t index, int32_t* offset, double* value) {
        const auto& points = queue(o).points;
        if (index < 0 || static_cast<size_t>(index) >= points.size() || offset == nullptr || value == nullptr)
            return vst3::kInvalidArgument;
        *offset = points[static_cast<size_t>(index)].first;
        *value = points[static_cast<size_t>(index)].second;
        return V3_OK;
    }
    static v3_result V3_API addPoint(void* o, int32_t offset, double value, int32_t* index) {
        auto& points = queue(o).points;
        if (points.size() == points.capacity()) return vst3::kInvalidArgument;
        points.emplace_back(offset, value);
        if (index != nullptr) *index = static_cast<int32_t>(points.size() - 1);
        return V3_OK;
    }

    // --- IComponentHandler
    static v3_result V3_API beginEdit(void* o, v3_param_id id) {
        handler(o).edits.push_back({Vst3Edit::begin, id, 0.0});
        return V3_OK;
    }
    static v3_result V3_API performEdit(void* o, v3_param_id id, double value) {
        handler(o).edits.push_back({Vst3Edit::perform, id, value});
        return V3_OK;
    }
    static v3_result V3_API endEdit(void* o, v3_param_id id) {
        handler(o).edits.push_back({Vst3Edit::end, id, 0.0});
        return V3_OK;
    }
    static v3_result V3_API restartComponent(void* o, int32_t flags) {
        handler(o).edits.push_back({Vst3Edit::restart, 0, static_cast<double>(flags)});
        return V3_OK;
    }

    // --- IHostApplication
    static v3_result V3_API applicationName(void* o, v3_str_128 name) {
        vst3::toString128(application(o).name.c_str(), name);
        return V3_OK;
    }
    static v3_result V3_API createInstance(void*, v3_tuid, v3_tuid, void** found) {
        if (found != nullptr) *found = nullptr;
        return vst3::kNotImplemented;
    }

    // --- IPlugFrame, with the run loop behind it
    static v3_result V3_API frameQuery(void* o, const v3_tuid iid, void** found) {
        Vst3RunLoop& l = frame(o);
        if (vst3::sameIid(iid, v3_funknown_iid) || vst3::sameIid(iid, v3_plugin_frame_iid)) {
            addReference(o);
            *found = o;
            return V3_OK;
        }
        if (l.offered && vst3::sameIid(iid, v3_run_loop_iid)) {
            addReference(&l.loopObject);
            *found = &l.loopObject;
            return V3_OK;
        }
        *found = nullptr;
        return vst3::kNoInterface;
    }
    static v3_result V3_API loopQuery(void* o, const v3_tuid iid, void** found) {
        return frameQuery(&loop(o).frameObject, iid, found);
    }
    static v3_result V3_API resizeView(void* o, v3_plugin_view**, v3_view_rect* rect) {
        if (rect == nullptr) return vst3::kInvalidArgument;
        frame(o).requested = *rect;
        return V3_OK;
    }
    static v3_result V3_API registerHandler(void* o, v3_event_handler** h, int fd) {
        if (h == nullptr || fd < 0) return vst3::kInvalidArgument;
        loop(o).handlers.push_back({h, fd});
        return V3_OK;
    }
    static v3_result V3_API unregisterHandler(void* o, v3_event_handler** h) {
        auto& all = loop(o).handlers;
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [h](const Vst3RunLoop::Handler& x) { return x.handler == h; }),
                  all.end());
        return V3_OK;
    }
    static v3_result V3_API registerTimer(void* o, v3_timer_handler** h, uint64_t ms) {
        if (h == nullptr) return vst3::kInvalidArgument;
        loop(o).timers.push_back(
            {h, std::max<uint64_t>(ms, 1), Vst3RunLoop::nowMs() + std::max<uint64_t>(ms, 1)});
        return V3_OK;
    }
    static v3_result V3_API unregisterTimer(void* o, v3_timer_handler** h) {
        auto& all = loop(o).timers;
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [h](const Vst3RunLoop::Timer& x) { return x.handler == h; }),
                  all.end());
        return V3_OK;
    }
};

namespace {

const v3_bstream_cpp streamTable{{queryOne<v3_bstream_iid>, addReference, dropReference},
                                 {Vst3Access::read, Vst3Access::write, Vst3Access::seek, Vst3Access::tell}};
const v3_event_list_cpp eventTable{{queryOne<v3_event_list_iid>, addReference, dropReference},
                                   {Vst3Access::eventCount, Vst3Access::getEvent, Vst3Access::addEvent}};
const v3_param_changes_cpp changesTable{
    {queryOne<v3_param_changes_iid>, addReference, dropReference},
    {Vst3Access::parameterCount, Vst3Access::parameterData, Vst3Access::addParameterData}};
const v3_param_value_queue_cpp queueTable{
    {queryOne<v3_param_value_queue_iid>, addReference, dropReference},
    {Vst3Access::queueId, Vst3Access::pointCount, Vst3Access::getPoint, Vst3Access::addPoint}};
const v3_component_handler_cpp handlerTable{
    {queryOne<v3_component_handler_iid>, addReference, dropReference},
    {Vst3Access::beginEdit, Vst3Access::performEdit, Vst3Access::endEdit, Vst3Access::restartComponent}};
const v3_host_application_cpp applicationTable{
    {queryOne<v3_host_application_iid>, addReference, dropReference},
    {Vst3Access::applicationName, Vst3Access::createInstance}};
const v3_plugin_frame_cpp frameTable{{Vst3Access::frameQuery, addReference, dropReference},
                                     {Vst3Access::resizeView}};
const v3_run_loop_cpp loopTable{{Vst3Access::loopQuery, addReference, dropReference},
                                {Vst3Access::registerHandler, Vst3Access::unregisterHandler,
                                 Vst3Access::registerTimer, Vst3Access::unregisterTimer}};

}  // namespace

Vst3Stream::Vst3Stream() : object{&streamTable, this} {}
Vst3Stream::Vst3Stream(std::vector<uint8_t> initial)
    : bytes(std::move(initial)), object{&streamTable, this} {}

Vst3EventList::Vst3EventList(size_t capacity) : object{&eventTable, this}, capacity(capacity) {
    events.reserve(capacity);
}

bool Vst3EventList::add(const v3_event& event) {
    if (events.size() >= capacity) return false;
    events.push_back(event);
    return true;
}

Vst3ParameterChanges::Vst3ParameterChanges(size_t parameters, size_t pointsEach)
    : object{&changesTable, this}, queues(parameters) {
    for (Queue& q : queues) {
        q.object.vtable = &queueTable;
        q.object.owner = &q;
        q.points.reserve(pointsEach);
    }
}

Vst3ParameterChanges::Queue* Vst3ParameterChanges::queueFor(v3_param_id id, bool create) {
    for (size_t i = 0; i < used; ++i)
        if (queues[i].id == id) return &queues[i];
    if (!create || used == queues.size()) return nullptr;
    Queue& q = queues[used++];
    q.id = id;
    q.points.clear();
    return &q;
}

bool Vst3ParameterChanges::add(v3_param_id id, int32_t offset, double value) {
    Queue* q = queueFor(id, true);
    if (q == nullptr || q->points.size() == q->points.capacity()) return false;
    q->points.emplace_back(offset, value);
    return true;
}

void Vst3ParameterChanges::clear() {
    for (size_t i = 0; i < used; ++i) queues[i].points.clear();
    used = 0;
}

Vst3ComponentHandler::Vst3ComponentHandler() : object{&handlerTable, this} {}

Vst3HostApplication::Vst3HostApplication(std::string name)
    : name(std::move(name)), object{&applicationTable, this} {}

Vst3RunLoop::Vst3RunLoop(bool offered)
    : offered(offered), frameObject{&frameTable, this}, loopObject{&loopTable, this} {}

uint64_t Vst3RunLoop::nowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void Vst3RunLoop::runTimers(uint64_t now) {
    // A timer may unregister itself or another: work on a copy.
    const std::vector<Timer> current = timers;
    for (const Timer& t : current) {
        if (t.dueMs > now) continue;
        for (Timer& live : timers)
            if (live.handler == t.handler) live.dueMs = now + live.periodMs;
        vst3::vtableOf<v3_timer_handler_cpp>(t.handler).timer.on_timer(t.handler);
    }
}

}  // namespace hostkit
