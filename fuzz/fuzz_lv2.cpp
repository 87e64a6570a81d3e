// A misbehaving LV2 host: the input is a state property handed to the state
// interface's restore (the chunk of the right type cut short, arbitrary bytes
// of the right and of a wrong type, a program of any size) and a raw atom
// sequence laid into the events port (events out of order, past the block, of
// unknown types, odd sizes, sizes that lie), then a block or two. Every block
// must come out finite and within the output bound. See Lv2FuzzHost.h for the
// layout of an input.
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzHost.h"
#include "Lv2FuzzHost.h"
#include "Lv2Synth.h"

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace {

constexpr uint32_t kMaxFrames = 1 + 4 * 255;
constexpr size_t kPortBytes = 16384;
constexpr size_t kNotifyBytes = 8192;

int ignoreLine(LV2_Log_Handle, LV2_URID, const char*, ...) { return 0; }

struct Property {
    const void* data = nullptr;
    size_t size = 0;
    uint32_t type = 0;
};

class Lv2Plugin {
public:
    Lv2Plugin() {
        map.feature.handle = &map;
        // The plug-in's warnings about bad state would cost more than the input.
        static LV2_Log_Log quiet = {nullptr, &ignoreLine,
                                    [](LV2_Log_Handle, LV2_URID, const char*, va_list) { return 0; }};
        const LV2_Feature mapFeature = {LV2_URID__map, &map.feature};
        const LV2_Feature logFeature = {LV2_LOG__log, &quiet};
        const LV2_Feature* features[] = {&mapFeature, &logFeature, nullptr};
        descriptor = lv2_descriptor(0);
        handle = descriptor->instantiate(descriptor, fuzzhost::kRestingRate, "", features);
        if (handle == nullptr) std::abort();
        state = static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
        synth = static_cast<Lv2Synth*>(handle);
        core = &synth->core();
        descriptor->connect_port(handle, lv2layout::kEventsPort, port.data());
        descriptor->connect_port(handle, lv2layout::kLeftPort, left.get());
        descriptor->connect_port(handle, lv2layout::kRightPort, right.get());
        descriptor->connect_port(handle, lv2layout::kNotifyPort, notify.data());
        descriptor->activate(handle);
        state->save(handle, &storeResting, this, 0, nullptr);
        if (restingChunk.empty()) std::abort();
        for (int32_t i = 0; i < kParamStoreSize; ++i) restingStore[i] = core->parameter(i);
    }
    ~Lv2Plugin() {
        descriptor->deactivate(handle);
        descriptor->cleanup(handle);
    }
    Lv2Plugin(const Lv2Plugin&) = delete;
    Lv2Plugin& operator=(const Lv2Plugin&) = delete;

    // Back to the state the instance was made in: no voice, no held pedal,
    // the resting chunk and store values.
    void restore() {
        static const uint8_t kRest[3][3] = {{0xB0, 64, 0}, {0xB0, 120, 0}, {0xE0, 0, 64}};
        uint8_t* body = beginSequence(0, map.id(LV2_ATOM__frameTime));
        uint32_t at = sizeof(LV2_Atom_Sequence_Body);
        for (const auto& midi : kRest) {
            LV2_Atom_Event ev = {};
            ev.body.size = 3;
            ev.body.type = map.id(LV2_MIDI__MidiEvent);
            std::memcpy(body + at, &ev, sizeof ev);
            std::memcpy(body + at + sizeof ev, midi, 3);
            at += 24;
        }
        endSequence(map.id(LV2_ATOM__Sequence), at);
        run(1, "restoring");
        restoreWith({restingChunk.data(), restingChunk.size(), map.id(LV2_ATOM__Chunk)}, {});
        for (int32_t i = 0; i < kParamStoreSize; ++i)
            if (core->parameter(i) != restingStore[i]) core->setParameter(i, restingStore[i]);
        peaks = loudest::PeakMeter();
    }

    void restoreWith(Property chunk, Property program) {
        properties[0] = chunk;
        properties[1] = program;
        state->restore(handle, &retrieve, this, 0, nullptr);
    }

    // The port's buffer, 8- or only 4-byte aligned; the body follows the header.
    uint8_t* beginSequence(size_t misalign, LV2_URID unit) {
        sequence = reinterpret_cast<LV2_Atom_Sequence*>(port.data() + misalign);
        std::memcpy(&sequence->body.unit, &unit, sizeof unit);
        const uint32_t pad = 0;
        std::memcpy(&sequence->body.pad, &pad, sizeof pad);
        descriptor->connect_port(handle, lv2layout::kEventsPort, sequence);
        return reinterpret_cast<uint8_t*>(&sequence->body);
    }
    void endSequence(LV2_URID type, uint32_t size) {
        std::memcpy(&sequence->atom.type, &type, sizeof type);
        std::memcpy(&sequence->atom.size, &size, sizeof size);
    }
    size_t bodyRoom(size_t misalign) const { return kPortBytes - misalign - sizeof(LV2_Atom); }

    void run(uint32_t frames, const char* where) {
        LV2_Atom notifyHead = {static_cast<uint32_t>(kNotifyBytes - sizeof(LV2_Atom)), 0};
        std::memcpy(notify.data(), &notifyHead, sizeof notifyHead);
        std::fill_n(left.get(), kMaxFrames, 0.0f);
        std::fill_n(right.get(), kMaxFrames, 0.0f);
        // The block ends where the buffers end, so the address checker sees any write past it.
        const uint32_t n = std::min(frames, kMaxFrames);
        descriptor->connect_port(handle, lv2layout::kLeftPort, left.get() + (kMaxFrames - n));
        descriptor->connect_port(handle, lv2layout::kRightPort, right.get() + (kMaxFrames - n));
        descriptor->run(handle, n);
        const auto count = static_cast<int32_t>(n);
        const SynthEngine& engine = core->engine;
        for (const float* out : {left.get() + (kMaxFrames - n), right.get() + (kMaxFrames - n)}) {
            fuzzhost::requireFinite(out, count, where);
            peaks.add(out, count, engine);
        }
        fuzzhost::requireWithinBound(peaks, where);
    }

    lv2fuzz::UridMap map;
    std::vector<uint8_t> restingChunk;

private:
    static LV2_State_Status storeResting(LV2_State_Handle h, uint32_t key, const void* value, size_t size,
                                         uint32_t, uint32_t) {
        auto* self = static_cast<Lv2Plugin*>(h);
        if (key != self->map.id(lv2layout::kChunkUri)) return LV2_STATE_ERR_NO_PROPERTY;
        const auto* bytes = static_cast<const uint8_t*>(value);
        self->restingChunk.assign(bytes, bytes + size);
        return LV2_STATE_SUCCESS;
    }
    static const void* retrieve(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
                                uint32_t* flags) {
        auto* self = static_cast<Lv2Plugin*>(h);
        const Property& p = self->properties[key == self->map.id(lv2layout::kChunkUri) ? 0 : 1];
        if (key != self->map.id(lv2layout::kChunkUri) && key != self->map.id(lv2layout::kProgramUri))
            return nullptr;
        *size = p.size;
        *type = p.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return p.data;
    }

    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    const LV2_State_Interface* state = nullptr;
    Lv2Synth* synth = nullptr;
    Instrument* core = nullptr;
    std::vector<uint8_t> port = std::vector<uint8_t>(kPortBytes);
    std::vector<uint8_t> notify = std::vector<uint8_t>(kNotifyBytes);
    std::unique_ptr<float[]> left{new float[kMaxFrames]}, right{new float[kMaxFrames]};
    LV2_Atom_Sequence* sequence = nullptr;
    Property properties[2];
    float restingStore[kParamStoreSize] = {};
    loudest::PeakMeter peaks;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < lv2fuzz::kHeader) return 0;
    Lv2Plugin& p = fuzzhost::session<Lv2Plugin>();
    const uint8_t kind = data[0] % lv2fuzz::kindCount;
    const size_t claimed = data[1] | (static_cast<size_t>(data[2]) << 8);
    const uint8_t flags = data[3];
    const auto lie = static_cast<int8_t>(data[4]);
    const uint32_t first = 1 + 4u * data[5], second = data[6] == 0 ? 0 : 1 + 4u * data[6];
    const uint8_t* rest = data + lv2fuzz::kHeader;
    size_t left = size - lv2fuzz::kHeader;

    // The property's bytes stay in the input, whose end the address checker guards.
    const size_t taken = std::min(claimed, left);
    Property chunk, program;
    switch (kind) {
        case lv2fuzz::restingChunk:
            chunk = {p.restingChunk.data(),
                     claimed == 0 ? p.restingChunk.size() : std::min(claimed, p.restingChunk.size()),
                     p.map.id(LV2_ATOM__Chunk)};
            break;
        case lv2fuzz::bytesAsChunk: chunk = {rest, taken, p.map.id(LV2_ATOM__Chunk)}; break;
        case lv2fuzz::bytesWrongType: chunk = {rest, taken, p.map.id(LV2_ATOM__String)}; break;
        case lv2fuzz::programInt: program = {rest, taken, p.map.id(LV2_ATOM__Int)}; break;
        case lv2fuzz::programLong: program = {rest, taken, p.map.id(LV2_ATOM__Long)}; break;
        default: break;
    }
    if (kind != lv2fuzz::noState && kind != lv2fuzz::restingChunk) {
        rest += taken;
        left -= taken;
    }
    if (chunk.data != nullptr || program.data != nullptr) p.restoreWith(chunk, program);

    const size_t misalign = (flags & 4) != 0 ? 4 : 0;
    const LV2_URID unit = p.map.id((flags & 2) != 0 ? LV2_ATOM__beatTime : LV2_ATOM__frameTime);
    uint8_t* body = p.beginSequence(misalign, unit);
    const size_t events = std::min(left, p.bodyRoom(misalign) - sizeof(LV2_Atom_Sequence_Body));
    std::memcpy(body + sizeof(LV2_Atom_Sequence_Body), rest, events);
    const int64_t trueSize = static_cast<int64_t>(sizeof(LV2_Atom_Sequence_Body) + events);
    // A lie past the buffer's end would be the host's fault, not the plug-in's.
    const auto told = static_cast<uint32_t>(
        std::clamp<int64_t>(trueSize + lie, 0, static_cast<int64_t>(p.bodyRoom(misalign))));
    p.endSequence(p.map.id((flags & 1) != 0 ? LV2_ATOM__Chunk : LV2_ATOM__Sequence), told);
    p.run(first, "the first block");
    if (second > 0) {
        p.beginSequence(misalign, unit);
        p.endSequence(p.map.id(LV2_ATOM__Sequence), sizeof(LV2_Atom_Sequence_Body));
        p.run(second, "the second block");
    }
    return 0;
}
