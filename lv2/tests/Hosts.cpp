#include "Hosts.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "Lv2Layout.h"

UridTable::UridTable() {
    mapData.handle = this;
    mapData.map = [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridTable*>(h)->map(uri); };
    unmapData.handle = this;
    unmapData.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID id) {
        return static_cast<UridTable*>(h)->unmap(id);
    };
}

LV2_URID UridTable::map(const char* uri) {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = ids.find(uri);
    if (found != ids.end()) return found->second;
    uris.push_back(std::make_unique<std::string>(uri));
    const auto id = static_cast<LV2_URID>(uris.size());
    ids.emplace(uri, id);
    return id;
}

const char* UridTable::unmap(LV2_URID id) {
    std::lock_guard<std::mutex> lock(mutex);
    return id >= 1 && id <= uris.size() ? uris[id - 1]->c_str() : nullptr;
}

Lv2World::Lv2World(const std::string& bundleDir) {
    world = lilv_world_new();
    LilvNode* bundle = lilv_new_file_uri(world, nullptr, bundleDir.c_str());
    lilv_world_load_bundle(world, bundle);
    lilv_node_free(bundle);
    LilvNode* uri = lilv_new_uri(world, lv2layout::kPluginUri);
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    lilv_node_free(uri);
    if (plugin == nullptr) {
        lilv_world_free(world);
        throw std::runtime_error("no plug-in " + std::string(lv2layout::kPluginUri) + " in " + bundleDir);
    }
}

Lv2World::~Lv2World() { lilv_world_free(world); }

namespace {

// log:log for the plug-in: each message becomes one entry of Lv2Host::logged.
int logLine(LV2_Log_Handle handle, LV2_URID, const char* format, va_list args) {
    char line[512];
    const int n = std::vsnprintf(line, sizeof line, format, args);
    static_cast<std::vector<std::string>*>(handle)->emplace_back(line);
    return n;
}

int logLinef(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = logLine(handle, type, format, args);
    va_end(args);
    return n;
}

}  // namespace

Lv2Host::Lv2Host(Lv2World& w, double rate, uint32_t blockSize, bool withMap)
    : world(w),
      controls(kHostParamCount),
      atomBuffer(kAtomCapacity / 8),
      notifyBuffer(kAtomCapacity / 8),
      left(blockSize),
      right(blockSize),
      blockLength(static_cast<int32_t>(blockSize)) {
    UridTable& u = world.urids;
    options = {{LV2_OPTIONS_INSTANCE, 0, u.map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t),
                u.map(LV2_ATOM__Int), &blockLength},
               {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    LV2_Feature map{LV2_URID__map, u.mapFeature()}, unmap{LV2_URID__unmap, u.unmapFeature()};
    LV2_Feature opts{LV2_OPTIONS__options, options.data()};
    log.handle = &logged;
    log.vprintf = logLine;
    log.printf = logLinef;
    LV2_Feature logFeature{LV2_LOG__log, &log};
    // The worker: jobs run after the block that scheduled them, as a worker thread would.
    schedule.handle = this;
    schedule.schedule_work = [](LV2_Worker_Schedule_Handle h, uint32_t size, const void* data) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<Lv2Host*>(h)->jobs.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    };
    LV2_Feature work{LV2_WORKER__schedule, &schedule};
    const LV2_Feature* withAll[] = {&map, &unmap, &opts, &logFeature, &work, nullptr};
    const LV2_Feature* withoutMap[] = {&unmap, &opts, nullptr};
    lilv = lilv_plugin_instantiate(world.plugin, rate, withMap ? withAll : withoutMap);
    if (lilv == nullptr) return;
    for (int i = 0; i < kHostParamCount; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(world.plugin, static_cast<uint32_t>(i));
        LilvNode* def = nullptr;
        lilv_port_get_range(world.plugin, port, &def, nullptr, nullptr);
        controls[static_cast<size_t>(i)] = def != nullptr ? lilv_node_as_float(def) : 0.0f;
        lilv_node_free(def);
        lilv_instance_connect_port(lilv, static_cast<uint32_t>(i), &controls[static_cast<size_t>(i)]);
    }
    lilv_instance_connect_port(lilv, lv2layout::kEventsPort, atomBuffer.data());
    lilv_instance_connect_port(lilv, lv2layout::kNotifyPort, notifyBuffer.data());
    msg.map(u.mapFeature());
    lilv_instance_connect_port(lilv, lv2layout::kLeftPort, left.data());
    lilv_instance_connect_port(lilv, lv2layout::kRightPort, right.data());
    lilv_instance_activate(lilv);
}

Lv2Host::~Lv2Host() {
    if (lilv == nullptr) return;
    lilv_instance_deactivate(lilv);
    lilv_instance_free(lilv);
}

int Lv2Host::portIndex(const std::string& symbol) const {
    LilvNode* s = lilv_new_string(world.world, symbol.c_str());
    const LilvPort* port = lilv_plugin_get_port_by_symbol(world.plugin, s);
    lilv_node_free(s);
    return port != nullptr ? static_cast<int>(lilv_port_get_index(world.plugin, port)) : -1;
}

void Lv2Host::runBlock(const ScriptBlock& block, uint32_t frames, Stereo& out) {
    for (const auto& [index, value] : block.parameters) control(index) = value;
    runRaw(sequenceOf(world.urids, block.midi), frames, out);
}

void Lv2Host::runRaw(const std::vector<uint8_t>& sequence, uint32_t frames, Stereo& out, bool misaligned) {
    if (sequence.size() + 4 > kAtomCapacity) throw std::runtime_error("atom sequence too long for the port");
    uint8_t* at = reinterpret_cast<uint8_t*>(atomBuffer.data()) + (misaligned ? 4 : 0);
    std::memcpy(at, sequence.data(), sequence.size());
    lilv_instance_connect_port(lilv, lv2layout::kEventsPort, at);
    runPrepared(frames, out);
    lilv_instance_connect_port(lilv, lv2layout::kEventsPort, atomBuffer.data());
}

void Lv2Host::runPrepared(uint32_t frames, Stereo& out) {
    if (frames > left.size()) throw std::runtime_error("block longer than the buffers");
    auto* notify = reinterpret_cast<LV2_Atom_Sequence*>(notifyBuffer.data());
    notify->atom.type = 0;
    notify->atom.size = kAtomCapacity - sizeof(LV2_Atom);
    lilv_instance_run(lilv, frames);
    out.append(left.data(), right.data(), frames);
    const auto* worker = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(lilv, LV2_WORKER__interface));
    for (const std::vector<uint8_t>& job : jobs)
        if (worker != nullptr)
            worker->work(lilv_instance_get_handle(lilv), nullptr, nullptr, static_cast<uint32_t>(job.size()),
                         job.data());
    jobs.clear();
    if (notify->atom.type != world.urids.map(LV2_ATOM__Sequence)) return;
    LV2_ATOM_SEQUENCE_FOREACH(notify, ev) {
        Received r;
        if (!messages::read(msg, &ev->body, sizeof(LV2_Atom) + ev->body.size, r.m)) continue;
        if (r.m.name != nullptr) r.name.assign(r.m.name, r.m.nameLength);
        r.m.name = nullptr;
        received.push_back(r);
    }
}

std::vector<Received> Lv2Host::takeNotifications() {
    std::vector<Received> out;
    out.swap(received);
    return out;
}

Stereo Lv2Host::play(const std::vector<ScriptBlock>& script, uint32_t frames) {
    Stereo out;
    for (const ScriptBlock& b : script) runBlock(b, frames, out);
    return out;
}

namespace {

const void* portValue(const char* symbol, void* host, uint32_t* size, uint32_t* type) {
    auto* h = static_cast<Lv2Host*>(host);
    const int index = h->portIndex(symbol);
    if (index < 0 || index >= kHostParamCount) return nullptr;
    *size = sizeof(float);
    *type = h->world.urids.map(LV2_ATOM__Float);
    return &h->control(index);
}

void setPortValue(const char* symbol, void* host, const void* value, uint32_t size, uint32_t type) {
    auto* h = static_cast<Lv2Host*>(host);
    const int index = h->portIndex(symbol);
    if (index < 0 || index >= kHostParamCount) return;
    if (type == h->world.urids.map(LV2_ATOM__Float) && size == sizeof(float))
        h->control(index) = *static_cast<const float*>(value);
    else if (type == h->world.urids.map(LV2_ATOM__Double) && size == sizeof(double))
        h->control(index) = static_cast<float>(*static_cast<const double*>(value));
}

}  // namespace

LilvState* Lv2Host::saveState() {
    return lilv_state_new_from_instance(world.plugin, lilv, world.urids.mapFeature(), nullptr, nullptr,
                                        nullptr, nullptr, portValue, this, 0, nullptr);
}

void Lv2Host::restoreState(const LilvState* state) {
    lilv_state_restore(state, lilv, setPortValue, this, 0, nullptr);
}

VstHost::VstHost(const std::string& path, float rate, int32_t blockSize)
    : left(static_cast<size_t>(blockSize)), right(static_cast<size_t>(blockSize)) {
    if (!library.open(path)) throw std::runtime_error(library.lastError());
    if (instance.create(library.entry()) != hostkit::PluginInstance::Created::ok)
        throw std::runtime_error(path + " gave no plug-in");
    instance.prepare(rate, blockSize);
    instance.resume();
}

void VstHost::runBlock(const ScriptBlock& block, uint32_t frames, Stereo& out) {
    for (const auto& [index, value] : block.parameters) instance.setParameter(index, value);
    events.clear();
    for (const MidiAt& m : block.midi) {
        auto byte = [&m](size_t i) { return i < m.bytes.size() ? m.bytes[i] : uint8_t{0}; };
        if (!events.add(byte(0), byte(1), byte(2), m.frame)) throw std::runtime_error("too many events");
    }
    instance.send(events);
    float* outputs[2] = {left.data(), right.data()};
    instance.processReplacing(nullptr, outputs, static_cast<VstInt32>(frames));
    out.append(left.data(), right.data(), frames);
}

Stereo VstHost::play(const std::vector<ScriptBlock>& script, uint32_t frames) {
    Stereo out;
    for (const ScriptBlock& b : script) runBlock(b, frames, out);
    return out;
}

std::vector<uint8_t> messageAtom(UridTable& urids, const std::function<bool(LV2_Atom_Forge&)>& write) {
    alignas(8) uint8_t buffer[1024];  // the largest message is a tuning
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, urids.mapFeature());
    lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
    if (!write(forge)) return {};
    const auto* atom = reinterpret_cast<const LV2_Atom*>(buffer);
    return std::vector<uint8_t>(buffer, buffer + sizeof(LV2_Atom) + atom->size);
}

std::vector<uint8_t> sequenceOf(UridTable& urids, const std::vector<MidiAt>& midi) {
    std::vector<uint8_t> out(sizeof(LV2_Atom_Sequence), 0);
    const LV2_URID midiEvent = urids.map(LV2_MIDI__MidiEvent);
    for (const MidiAt& m : midi) {
        LV2_Atom_Event ev{};
        ev.time.frames = m.frame;
        ev.body.size = static_cast<uint32_t>(m.bytes.size());
        ev.body.type = midiEvent;
        const auto* p = reinterpret_cast<const uint8_t*>(&ev);
        out.insert(out.end(), p, p + sizeof ev);
        out.insert(out.end(), m.bytes.begin(), m.bytes.end());
        out.resize((out.size() + 7) / 8 * 8, 0);
    }
    LV2_Atom_Sequence head{};
    head.atom.size = static_cast<uint32_t>(out.size() - sizeof(LV2_Atom));
    head.atom.type = urids.map(LV2_ATOM__Sequence);
    std::memcpy(out.data(), &head, sizeof head);
    return out;
}

long firstDifference(const Stereo& a, const Stereo& b) {
    const size_t n = std::min(a.left.size(), b.left.size());
    for (size_t i = 0; i < n; ++i)
        if (std::memcmp(&a.left[i], &b.left[i], sizeof(float)) != 0 ||
            std::memcmp(&a.right[i], &b.right[i], sizeof(float)) != 0)
            return static_cast<long>(i);
    return a.left.size() == b.left.size() ? -1 : static_cast<long>(n);
}

double peakOf(const Stereo& s) {
    double p = 0.0;
    for (size_t i = 0; i < s.left.size(); ++i)
        p = std::max(
            {p, static_cast<double>(std::fabs(s.left[i])), static_cast<double>(std::fabs(s.right[i]))});
    return p;
}
