#include "ClapInstance.h"

#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "Identity.h"

namespace hostkit {

namespace {

thread_local bool inAudioCall = false;  // set while this thread is inside a process call

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct AudioCall {
    AudioCall() { inAudioCall = true; }
    ~AudioCall() { inAudioCall = false; }
};

// The byte streams of state save and load, with the plan's pieces and failure.
struct StreamContext {
    std::vector<uint8_t>* out;
    const std::vector<uint8_t>* in;
    size_t position;
    ClapStreamPlan plan;

    int64_t allowed(uint64_t asked) const {
        if (plan.failAfter >= 0 && static_cast<int64_t>(position) >= plan.failAfter) return -1;
        uint64_t n = asked;
        if (plan.piece > 0) n = std::min<uint64_t>(n, plan.piece);
        if (plan.failAfter >= 0) n = std::min<uint64_t>(n, static_cast<uint64_t>(plan.failAfter) - position);
        return static_cast<int64_t>(n);
    }
};

int64_t CLAP_ABI streamWrite(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
    auto* c = static_cast<StreamContext*>(stream->ctx);
    const int64_t n = c->allowed(size);
    if (n <= 0) return n;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    c->out->insert(c->out->end(), bytes, bytes + n);
    c->position += static_cast<size_t>(n);
    return n;
}

int64_t CLAP_ABI streamRead(const clap_istream_t* stream, void* buffer, uint64_t size) {
    auto* c = static_cast<StreamContext*>(stream->ctx);
    int64_t n = c->allowed(size);
    if (n <= 0) return n;
    n = std::min<int64_t>(n, static_cast<int64_t>(c->in->size() - c->position));
    if (n > 0) std::memcpy(buffer, c->in->data() + c->position, static_cast<size_t>(n));
    c->position += static_cast<size_t>(n);
    return n;
}

}  // namespace

// ---- input events

ClapEventList::ClapEventList(size_t capacity)
    : limit(capacity), slots(new Slot[std::max<size_t>(capacity, 1)]) {
    events.ctx = this;
    events.size = &ClapEventList::sizeOf;
    events.get = &ClapEventList::get;
}

ClapEventList::Slot* ClapEventList::claim() {
    if (count >= limit) return nullptr;
    Slot* slot = &slots[count++];
    std::memset(slot, 0, sizeof(Slot));
    return slot;
}

bool ClapEventList::addNote(uint16_t type, uint32_t time, int16_t key, double velocity, int16_t channel,
                            int32_t noteId) {
    Slot* slot = claim();
    if (slot == nullptr) return false;
    slot->note.header = {sizeof(clap_event_note_t), time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    slot->note.note_id = noteId;
    slot->note.port_index = 0;
    slot->note.channel = channel;
    slot->note.key = key;
    slot->note.velocity = velocity;
    return true;
}

bool ClapEventList::addMidi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
    Slot* slot = claim();
    if (slot == nullptr) return false;
    slot->midi.header = {sizeof(clap_event_midi_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    slot->midi.port_index = 0;
    slot->midi.data[0] = status;
    slot->midi.data[1] = data1;
    slot->midi.data[2] = data2;
    return true;
}

bool ClapEventList::addParamValue(uint32_t time, clap_id paramId, double value) {
    Slot* slot = claim();
    if (slot == nullptr) return false;
    slot->param.header = {sizeof(clap_event_param_value_t), time, CLAP_CORE_EVENT_SPACE_ID,
                          CLAP_EVENT_PARAM_VALUE, 0};
    slot->param.param_id = paramId;
    slot->param.note_id = -1;
    slot->param.port_index = -1;
    slot->param.channel = -1;
    slot->param.key = -1;
    slot->param.value = value;
    return true;
}

bool ClapEventList::addRaw(const clap_event_header_t& event) {
    Slot* slot = claim();
    if (slot == nullptr) return false;
    std::memcpy(slot, &event, std::min<size_t>(std::max<uint32_t>(event.size, sizeof(event)), sizeof(Slot)));
    return true;
}

uint32_t ClapEventList::sizeOf(const clap_input_events_t* list) {
    return static_cast<uint32_t>(static_cast<const ClapEventList*>(list->ctx)->count);
}

const clap_event_header_t* ClapEventList::get(const clap_input_events_t* list, uint32_t index) {
    const auto* self = static_cast<const ClapEventList*>(list->ctx);
    return index < self->count ? &self->slots[index].header : nullptr;
}

// ---- output events

ClapOutputList::ClapOutputList(size_t capacity) {
    list.reserve(capacity);
    events.ctx = this;
    events.try_push = &ClapOutputList::tryPush;
}

bool ClapOutputList::tryPush(const clap_output_events_t* queue, const clap_event_header_t* event) {
    auto* self = static_cast<ClapOutputList*>(queue->ctx);
    if (event == nullptr || self->list.size() == self->list.capacity()) return false;
    ClapOutputEvent copy{event->type, event->time, CLAP_INVALID_ID, 0.0};
    if (event->space_id == CLAP_CORE_EVENT_SPACE_ID) {
        if (event->type == CLAP_EVENT_PARAM_VALUE && event->size >= sizeof(clap_event_param_value_t)) {
            const auto* p = reinterpret_cast<const clap_event_param_value_t*>(event);
            copy.paramId = p->param_id;
            copy.value = p->value;
        } else if ((event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
                    event->type == CLAP_EVENT_PARAM_GESTURE_END) &&
                   event->size >= sizeof(clap_event_param_gesture_t)) {
            copy.paramId = reinterpret_cast<const clap_event_param_gesture_t*>(event)->param_id;
        }
    }
    self->list.push_back(copy);
    return true;
}

// ---- the instance

constexpr size_t kOutputCapacity = 4096;

ClapInstance::ClapInstance() : output(kOutputCapacity) {
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Tarvik host kit";
    host.vendor = identity::kVendor;
    host.url = "";
    host.version = "1";
    host.get_extension = &ClapInstance::hostExtension;
    host.request_restart = [](const clap_host_t* h) { ++of(h)->asked.restart; };
    host.request_process = [](const clap_host_t* h) { ++of(h)->asked.process; };
    host.request_callback = [](const clap_host_t* h) {
        ++of(h)->asked.callback;
        of(h)->callbackPending = true;
    };
}

ClapInstance::~ClapInstance() {
    if (plugin != nullptr) {
        stopProcessing();
        deactivate();
        plugin->destroy(plugin);
    }
    if (entry != nullptr) entry->deinit();
}

ClapInstance* ClapInstance::of(const clap_host_t* h) { return static_cast<ClapInstance*>(h->host_data); }

bool ClapInstance::onMainThread() const { return std::this_thread::get_id() == mainThread && !inAudioCall; }

void ClapInstance::countThread(bool mainOnly) {
    if (mainOnly && !onMainThread()) ++asked.wrongThread;
}

std::string ClapInstance::load(const std::string& path, const ClapOffers& offered,
                               const std::string& pluginId) {
    if (plugin != nullptr || entry != nullptr || library.isOpen()) return "the instance is in use";
    if (!library.open(path)) return "cannot load " + path + ": " + library.lastError();
    const auto* found = static_cast<const clap_plugin_entry_t*>(library.symbol("clap_entry"));
    if (found == nullptr) return path + " is not a CLAP plug-in: it exports no clap_entry";
    return start(*found, path, offered, pluginId);
}

std::string ClapInstance::start(const clap_plugin_entry_t& found, const std::string& path,
                                const ClapOffers& offered, const std::string& pluginId) {
    if (plugin != nullptr || entry != nullptr) return "the instance is in use";
    offers = offered;
    mainThread = std::this_thread::get_id();
    if (!clap_version_is_compatible(found.clap_version)) return path + ": unsupported CLAP version";
    if (!found.init(path.c_str())) return path + ": the entry's init refused";
    entry = &found;
    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr || factory->get_plugin_count(factory) == 0) return path + ": no plug-in factory";
    const clap_plugin_descriptor_t* desc = factory->get_plugin_descriptor(factory, 0);
    const std::string id = pluginId.empty() && desc != nullptr ? desc->id : pluginId;
    plugin = factory->create_plugin(factory, &host, id.c_str());
    if (plugin == nullptr) return path + ": the factory made no plug-in '" + id + "'";
    if (!plugin->init(plugin)) {
        plugin->destroy(plugin);
        plugin = nullptr;
        return path + ": the plug-in's init refused";
    }
    return {};
}

const void* ClapInstance::extension(const char* id) const {
    return plugin != nullptr ? plugin->get_extension(plugin, id) : nullptr;
}

bool ClapInstance::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) {
    if (plugin == nullptr || isActive) return false;
    isActive = plugin->activate(plugin, sampleRate, minFrames, maxFrames);
    return isActive;
}

void ClapInstance::deactivate() {
    if (!isActive) return;
    stopProcessing();
    plugin->deactivate(plugin);
    isActive = false;
}

bool ClapInstance::startProcessing() {
    if (!isActive || isProcessing) return isProcessing;
    AudioCall call;
    isProcessing = plugin->start_processing(plugin);
    return isProcessing;
}

void ClapInstance::stopProcessing() {
    if (!isProcessing) return;
    AudioCall call;
    plugin->stop_processing(plugin);
    isProcessing = false;
}

clap_process_status ClapInstance::process(float* const* outputs, uint32_t channels, uint32_t frames,
                                          const ClapEventList& in, int64_t steadyTime) {
    if (!isProcessing) return CLAP_PROCESS_ERROR;
    clap_audio_buffer_t buffer{};
    buffer.data32 = const_cast<float**>(outputs);
    buffer.channel_count = channels;
    clap_process_t call{};
    call.steady_time = steadyTime;
    call.frames_count = frames;
    call.audio_outputs = &buffer;
    call.audio_outputs_count = 1;
    call.in_events = in.input();
    call.out_events = output.output();
    AudioCall audio;
    return plugin->process(plugin, &call);
}

uint32_t ClapInstance::paramCount() const {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    return params != nullptr ? params->count(plugin) : 0;
}

bool ClapInstance::paramInfo(uint32_t index, clap_param_info_t& info) const {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    return params != nullptr && params->get_info(plugin, index, &info);
}

double ClapInstance::paramValue(clap_id id) const {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    double value = 0.0;
    if (params == nullptr || !params->get_value(plugin, id, &value))
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

std::string ClapInstance::valueText(clap_id id, double value) const {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    char text[CLAP_NAME_SIZE];
    std::memset(text, 0x7f,
                sizeof(text));  // a plug-in that writes no terminator shows as garbage, not a crash
    text[sizeof(text) - 1] = '\0';
    if (params == nullptr || !params->value_to_text(plugin, id, value, text, sizeof(text))) return {};
    text[sizeof(text) - 1] = '\0';
    return text;
}

bool ClapInstance::textToValue(clap_id id, const std::string& text, double& value) const {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    return params != nullptr && params->text_to_value(plugin, id, text.c_str(), &value);
}

void ClapInstance::flush(const ClapEventList& in) {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (params != nullptr) params->flush(plugin, in.input(), output.output());
}

bool ClapInstance::saveState(std::vector<uint8_t>& bytes, const ClapStreamPlan& plan) const {
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    if (state == nullptr) return false;
    bytes.clear();
    StreamContext context{&bytes, nullptr, 0, plan};
    const clap_ostream_t stream{&context, &streamWrite};
    return state->save(plugin, &stream);
}

bool ClapInstance::loadState(const std::vector<uint8_t>& bytes, const ClapStreamPlan& plan) const {
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    if (state == nullptr) return false;
    StreamContext context{nullptr, &bytes, 0, plan};
    const clap_istream_t stream{&context, &streamRead};
    return state->load(plugin, &stream);
}

void ClapInstance::idle(bool allTimers) {
    serveRequests();
    runTimers(allTimers);
}

void ClapInstance::serveRequests() {
    if (plugin == nullptr) return;
    if (callbackPending.exchange(false)) plugin->on_main_thread(plugin);
    if (flushPending.exchange(false) && !isProcessing) {
        const ClapEventList none(0);
        flush(none);
    }
}

void ClapInstance::runTimers(bool allTimers) {
    if (plugin == nullptr) return;
    const auto* timer = extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    if (timer == nullptr) return;
    const int64_t now = nowMs();
    // By index: a timer callback may register or unregister timers.
    for (size_t i = 0; i < timerList.size(); ++i) {
        if (!allTimers && now - timerList[i].lastFiredMs < timerList[i].periodMs) continue;
        timerList[i].lastFiredMs = now;
        timer->on_timer(plugin, timerList[i].id);
    }
}

void ClapInstance::fdReady(int fd, clap_posix_fd_flags_t flags) const {
    const auto* fds = extension<clap_plugin_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
    if (fds != nullptr) fds->on_fd(plugin, fd, flags);
}

const void* ClapInstance::hostExtension(const clap_host_t* h, const char* id) {
    ClapInstance* self = of(h);
    if (id == nullptr) return nullptr;
    static const clap_host_thread_check_t threadCheck{
        [](const clap_host_t* h) { return of(h)->onMainThread(); },
        [](const clap_host_t*) { return inAudioCall; },
    };
    static const clap_host_timer_support_t timerSupport{
        [](const clap_host_t* h, uint32_t periodMs, clap_id* timerId) {
            ClapInstance* self = of(h);
            self->countThread(true);
            if (timerId == nullptr) return false;
            *timerId = self->nextTimerId++;
            self->timerList.push_back({*timerId, std::max<uint32_t>(periodMs, 1), nowMs()});
            return true;
        },
        [](const clap_host_t* h, clap_id timerId) {
            ClapInstance* self = of(h);
            self->countThread(true);
            auto& list = self->timerList;
            const auto it =
                std::find_if(list.begin(), list.end(), [&](const Timer& t) { return t.id == timerId; });
            if (it == list.end()) return false;
            list.erase(it);
            return true;
        },
    };
    static const clap_host_posix_fd_support_t fdSupport{
        [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
            ClapInstance* self = of(h);
            self->countThread(true);
            for (const Descriptor& d : self->fdList)
                if (d.fd == fd) return false;
            self->fdList.push_back({fd, flags});
            return true;
        },
        [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
            ClapInstance* self = of(h);
            self->countThread(true);
            for (Descriptor& d : self->fdList)
                if (d.fd == fd) {
                    d.flags = flags;
                    return true;
                }
            return false;
        },
        [](const clap_host_t* h, int fd) {
            ClapInstance* self = of(h);
            self->countThread(true);
            auto& list = self->fdList;
            const auto it =
                std::find_if(list.begin(), list.end(), [&](const Descriptor& d) { return d.fd == fd; });
            if (it == list.end()) return false;
            list.erase(it);
            return true;
        },
    };
    static const clap_host_params_t params{
        [](const clap_host_t* h, clap_param_rescan_flags) {
            of(h)->countThread(true);
            ++of(h)->asked.rescan;
        },
        [](const clap_host_t* h, clap_id, clap_param_clear_flags) { of(h)->countThread(true); },
        [](const clap_host_t* h) {
            ++of(h)->asked.flush;
            of(h)->flushPending = true;
        },
    };
    static const clap_host_state_t state{[](const clap_host_t* h) {
        of(h)->countThread(true);
        ++of(h)->asked.markDirty;
    }};
    static const clap_host_gui_t gui{
        [](const clap_host_t* h) { of(h)->countThread(true); },
        [](const clap_host_t* h, uint32_t width, uint32_t height) {
            of(h)->asked.resizeWidth = width;
            of(h)->asked.resizeHeight = height;
            return true;
        },
        [](const clap_host_t*) { return true; },
        [](const clap_host_t*) { return true; },
        [](const clap_host_t* h, bool) {
            of(h)->countThread(true);
            ++of(h)->asked.guiClosed;
        },
    };
    static const clap_host_latency_t latency{[](const clap_host_t* h) { of(h)->countThread(true); }};
    static const clap_host_note_ports_t notePorts{
        [](const clap_host_t*) -> uint32_t { return CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI; },
        [](const clap_host_t* h, uint32_t) { of(h)->countThread(true); },
    };
    const std::string name(id);
    if (name == CLAP_EXT_THREAD_CHECK) return self->offers.threadCheck ? &threadCheck : nullptr;
    if (name == CLAP_EXT_TIMER_SUPPORT) return self->offers.timerSupport ? &timerSupport : nullptr;
    if (name == CLAP_EXT_POSIX_FD_SUPPORT) return self->offers.posixFdSupport ? &fdSupport : nullptr;
    if (name == CLAP_EXT_PARAMS) return &params;
    if (name == CLAP_EXT_STATE) return &state;
    if (name == CLAP_EXT_GUI) return &gui;
    if (name == CLAP_EXT_LATENCY) return &latency;
    if (name == CLAP_EXT_NOTE_PORTS) return &notePorts;
    return nullptr;
}

}  // namespace hostkit
