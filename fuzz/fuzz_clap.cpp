// A misbehaving CLAP host: the input is a state stream handed to the state
// extension's load (the resting state cut short, arbitrary bytes, read in
// pieces of any size, failing part-way) and a list of events laid into a
// process call and a flush (out of time order, past the block, of any type and
// space, with sizes that lie, values out of range), then a block or two.
// Every block must come out finite and within the output bound.
//
// Layout: [kind][claimed lo][claimed hi][piece][first][second][flags] then
// records of kRecord bytes, each one event:
//   [type][time lo][time hi][space][size lie][a][b][c][d][e][f][g]
// with a..g the event's fields (note: key, channel, port, velocity; MIDI: the
// bytes; parameter: id, value lo, value hi, special).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "ClapInstance.h"
#include "ClapSynth.h"
#include "FuzzHost.h"

extern "C" const clap_plugin_entry_t clap_entry;

namespace {

constexpr size_t kHeader = 7;
constexpr size_t kRecord = 12;
constexpr size_t kMaxEvents = 512;
constexpr uint32_t kMaxFrames = 1 + 4 * 255;

class ClapPlugin {
public:
    ClapPlugin() : events(kMaxEvents), left(new float[kMaxFrames]), right(new float[kMaxFrames]) {
        if (!clap.start(clap_entry, "fuzz").empty()) std::abort();
        if (!clap.activate(fuzzhost::kRestingRate, 1, kMaxFrames) || !clap.startProcessing()) std::abort();
        core = &clapface::ClapSynth::of(clap.handle())->core();
        if (!clap.saveState(restingState)) std::abort();
        for (int32_t i = 0; i < kParamStoreSize; ++i) restingStore[i] = core->parameter(i);
    }

    // Back to the state the instance was made in: no voice, no held pedal or key, the resting
    // state and store values.
    void restore() {
        clap.handle()->reset(clap.handle());
        events.clear();
        events.addMidi(0, 0xB0, 64, 0);
        events.addMidi(0, 0xE0, 0, 64);
        run(1, "restoring");
        clap.stopProcessing();
        clap.loadState(restingState);
        for (int32_t i = 0; i < kParamStoreSize; ++i)
            if (core->parameter(i) != restingStore[i]) core->setParameter(i, restingStore[i]);
        clap.startProcessing();
        peaks = loudest::PeakMeter();
    }

    void run(uint32_t frames, const char* where) {
        const uint32_t n = std::min(frames, kMaxFrames);
        // The block ends where the buffers end, so the address checker sees any write past it.
        float* outputs[2] = {left.get() + (kMaxFrames - n), right.get() + (kMaxFrames - n)};
        std::fill_n(outputs[0], n, 0.0f);
        std::fill_n(outputs[1], n, 0.0f);
        clap.process(outputs, 2, n, events);
        clap.outputEvents().clear();
        for (const float* out : {outputs[0], outputs[1]}) {
            fuzzhost::requireFinite(out, static_cast<VstInt32>(n), where);
            peaks.add(out, static_cast<int32_t>(n), core->engine);
        }
        fuzzhost::requireWithinBound(peaks, where);
    }

    hostkit::ClapInstance clap;
    hostkit::ClapEventList events;
    std::vector<uint8_t> restingState;

private:
    Instrument* core = nullptr;
    std::unique_ptr<float[]> left, right;
    float restingStore[kParamStoreSize] = {};
    loudest::PeakMeter peaks;
};

double valueOf(const uint8_t* r) {
    switch (r[8] % 8) {
        case 1: return std::numeric_limits<double>::quiet_NaN();
        case 2: return std::numeric_limits<double>::infinity();
        case 3: return -std::numeric_limits<double>::infinity();
        default: return static_cast<int16_t>(r[6] | (r[7] << 8)) / 1000.0;
    }
}

// One event from a record, into a buffer larger than any event so that a lying size reads only it.
void addRecord(hostkit::ClapEventList& events, const uint8_t* r) {
    alignas(8) uint8_t buffer[256] = {};
    auto* header = reinterpret_cast<clap_event_header_t*>(buffer);
    const uint16_t type = r[0] % 14;
    uint32_t size = sizeof(clap_event_header_t);
    if (type <= CLAP_EVENT_NOTE_END) {
        auto* e = reinterpret_cast<clap_event_note_t*>(buffer);
        e->note_id = -1;
        e->key = static_cast<int8_t>(r[5]);
        e->channel = static_cast<int8_t>(r[6]);
        e->port_index = static_cast<int8_t>(r[7]) < 0 ? -1 : r[7] % 2;
        e->velocity = valueOf(r);
        size = sizeof(*e);
    } else if (type == CLAP_EVENT_PARAM_VALUE || type == CLAP_EVENT_PARAM_MOD) {
        auto* e = reinterpret_cast<clap_event_param_value_t*>(buffer);
        e->param_id = r[5];
        e->value = valueOf(r);
        e->note_id = e->port_index = e->channel = e->key = -1;
        size = sizeof(*e);
    } else if (type == CLAP_EVENT_MIDI) {
        auto* e = reinterpret_cast<clap_event_midi_t*>(buffer);
        e->port_index = r[9] % 2;
        std::memcpy(e->data, r + 5, 3);
        size = sizeof(*e);
    } else if (type == CLAP_EVENT_MIDI_SYSEX) {
        size = sizeof(clap_event_midi_sysex_t);  // its buffer pointer stays null
    }
    header->type = type;
    header->time = static_cast<uint32_t>(r[1] | (r[2] << 8));
    header->space_id = (r[3] & 1) != 0 ? r[3] : CLAP_CORE_EVENT_SPACE_ID;
    header->size =
        static_cast<uint32_t>(std::max<int64_t>(0, static_cast<int64_t>(size) + static_cast<int8_t>(r[4])));
    events.addRaw(*header);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    ClapPlugin& p = fuzzhost::session<ClapPlugin>();
    const uint8_t kind = data[0] % 4;
    const size_t claimed = data[1] | (static_cast<size_t>(data[2]) << 8);
    const size_t piece = data[3];
    const uint32_t first = 1 + 4u * data[4], second = data[5] == 0 ? 0 : 1 + 4u * data[5];
    const uint8_t flags = data[6];
    const uint8_t* rest = data + kHeader;
    size_t left = size - kHeader;

    if (kind != 0) {
        std::vector<uint8_t> state;
        hostkit::ClapStreamPlan plan;
        plan.piece = piece;
        if (kind == 1) {
            state.assign(p.restingState.begin(),
                         p.restingState.begin() + std::min(claimed, p.restingState.size()));
        } else {
            const size_t taken = std::min(claimed, left);
            state.assign(rest, rest + taken);
            rest += taken;
            left -= taken;
            if (kind == 3) plan.failAfter = static_cast<int64_t>(taken / 2);
        }
        // State loads while not processing, as hosts do.
        p.clap.stopProcessing();
        p.clap.loadState(state, plan);
        p.clap.startProcessing();
    }

    p.events.clear();
    for (size_t at = 0; at + kRecord <= left && p.events.size() < kMaxEvents; at += kRecord)
        addRecord(p.events, rest + at);
    if ((flags & 1) != 0) {
        p.clap.stopProcessing();
        p.clap.flush(p.events);  // the same events outside processing
        p.clap.outputEvents().clear();
        p.clap.startProcessing();
    }
    p.run(first, "the first block");
    p.events.clear();
    if (second > 0) p.run(second, "the second block");
    return 0;
}
