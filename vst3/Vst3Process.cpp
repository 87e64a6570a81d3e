// The audio thread's side of the face: a block's parameter changes and note
// events into the instrument in time order, then the block. No allocation,
// lock or system call: fixed arrays on the stack, the instrument's queues.
#include <algorithm>
#include <climits>
#include <cmath>

#include "DenormalGuard.h"
#include "Vst3Synth.h"

namespace {

using vst3::vtableOf;
using vst3ids::kMidiProxyBase;
using vst3ids::kPitchBendId;
using vst3ids::kProgramId;
using vst3ids::programOf;
using vst3ids::unit;

constexpr int32_t kMaxQueues = 256;  // queues merged in time order; more act after them

}  // namespace

void Vst3Synth::applyPoint(v3_param_id id, int32_t offset, double value) {
    if (!std::isfinite(value)) return;
    value = unit(value);
    if (id < static_cast<v3_param_id>(kHostParamCount)) {
        instrument.queueParameter(offset, static_cast<int32_t>(id), static_cast<float>(value));
    } else if (id == kProgramId) {
        // A parameter that says again what it holds changes nothing (hosts repeat values every block).
        if (programOf(value) == instrument.program()) return;
        const uint8_t change[2] = {0xC0, static_cast<uint8_t>(programOf(value))};
        instrument.queueMidi(offset, change, 2);
    } else if (id == kPitchBendId) {
        proxyValues[vst3::kPitchBendController].store(static_cast<float>(value));
        const auto bend = static_cast<int32_t>(std::lround(value * 16383.0));
        const uint8_t message[3] = {0xE0, static_cast<uint8_t>(bend & 0x7F), static_cast<uint8_t>(bend >> 7)};
        instrument.queueMidi(offset, message, 3);
    } else if (isProxy(id)) {
        const auto cc = static_cast<uint8_t>(id - kMidiProxyBase);
        proxyValues[cc].store(static_cast<float>(value));
        const uint8_t message[3] = {0xB0, cc, static_cast<uint8_t>(std::lround(value * 127.0))};
        instrument.queueMidi(offset, message, 3);
    }
}

void Vst3Synth::applyEvent(const v3_event& e) {
    if (e.type == V3_EVENT_NOTE_ON || e.type == V3_EVENT_NOTE_OFF) {
        const bool on = e.type == V3_EVENT_NOTE_ON;
        const int16_t pitch = on ? e.note_on.pitch : e.note_off.pitch;
        if (pitch < 0 || pitch > 127) return;
        const float v = on ? e.note_on.velocity : e.note_off.velocity;
        auto velocity = static_cast<int32_t>(std::lround(std::isfinite(v) ? unit(v) * 127.0 : 0.0));
        // A note-on played softer than 1/127 still sounds: velocity 0 would end it.
        if (on) velocity = std::max(velocity, 1);
        const int16_t channel = on ? e.note_on.channel : e.note_off.channel;
        const uint8_t message[3] = {static_cast<uint8_t>((on ? 0x90 : 0x80) | (channel & 0x0F)),
                                    static_cast<uint8_t>(pitch), static_cast<uint8_t>(velocity)};
        instrument.queueMidi(e.sample_offset, message, 3);
    }
}

v3_result Vst3Synth::process(v3_process_data* data) {
    if (data == nullptr) return vst3::kInvalidArgument;
    const DenormalGuard guard;  // the same float mode as the other faces' audio calls
    // The block's changes and notes, merged in time order (a change before a note at the same frame).
    v3_param_changes** changes = data->input_params;
    v3_event_list** events = data->input_events;
    const int32_t queueCount =
        changes != nullptr ? vtableOf<v3_param_changes_cpp>(changes).changes.get_param_count(changes) : 0;
    const int32_t eventCount =
        events != nullptr
            ? static_cast<int32_t>(vtableOf<v3_event_list_cpp>(events).list.get_event_count(events))
            : 0;
    v3_param_value_queue** queues[kMaxQueues];
    int32_t nextPoint[kMaxQueues], pointCount[kMaxQueues], nextOffset[kMaxQueues];
    double nextValue[kMaxQueues];
    v3_param_id ids[kMaxQueues];
    const int32_t merged = std::clamp(queueCount, 0, kMaxQueues);
    auto fetch = [&](int32_t q) {
        nextOffset[q] = INT32_MAX;
        while (nextPoint[q] < pointCount[q]) {
            const auto& calls = vtableOf<v3_param_value_queue_cpp>(queues[q]).queue;
            if (calls.get_point(queues[q], nextPoint[q]++, &nextOffset[q], &nextValue[q]) == V3_OK) return;
            nextOffset[q] = INT32_MAX;
        }
    };
    for (int32_t q = 0; q < merged; ++q) {
        queues[q] = vtableOf<v3_param_changes_cpp>(changes).changes.get_param_data(changes, q);
        nextPoint[q] = 0;
        pointCount[q] = 0;
        if (queues[q] != nullptr) {
            const auto& calls = vtableOf<v3_param_value_queue_cpp>(queues[q]).queue;
            ids[q] = calls.get_param_id(queues[q]);
            pointCount[q] = calls.get_point_count(queues[q]);
        }
        fetch(q);
    }
    int32_t nextEvent = 0;
    v3_event event{};
    auto fetchEvent = [&]() {
        while (nextEvent < eventCount)
            if (vtableOf<v3_event_list_cpp>(events).list.get_event(events, nextEvent++, &event) == V3_OK)
                return true;
        return false;
    };
    bool haveEvent = fetchEvent();
    for (;;) {
        int32_t earliest = -1;
        for (int32_t q = 0; q < merged; ++q)
            if (nextOffset[q] != INT32_MAX && (earliest < 0 || nextOffset[q] < nextOffset[earliest]))
                earliest = q;
        if (haveEvent && (earliest < 0 || event.sample_offset < nextOffset[earliest])) {
            applyEvent(event);
            haveEvent = fetchEvent();
        } else if (earliest >= 0) {
            applyPoint(ids[earliest], nextOffset[earliest], nextValue[earliest]);
            fetch(earliest);
        } else {
            break;
        }
    }
    for (int32_t q = merged; q < queueCount; ++q) {
        v3_param_value_queue** extra =
            vtableOf<v3_param_changes_cpp>(changes).changes.get_param_data(changes, q);
        if (extra == nullptr) continue;
        const auto& calls = vtableOf<v3_param_value_queue_cpp>(extra).queue;
        for (int32_t p = 0; p < calls.get_point_count(extra); ++p) {
            int32_t offset = 0;
            double value = 0.0;
            if (calls.get_point(extra, p, &offset, &value) == V3_OK)
                applyPoint(calls.get_param_id(extra), offset, value);
        }
    }
    if (data->symbolic_sample_size != V3_SAMPLE_32) return vst3::kInvalidArgument;
    render(data->outputs, data->num_output_buses, data->nframes);
    return V3_OK;
}

void Vst3Synth::render(v3_audio_bus_buffers* outputs, int32_t outputBuses, int32_t frames) {
    if (frames <= 0) return;  // a flush: the queued notes and changes wait for the next block
    float** channels = outputBuses > 0 && outputs != nullptr ? outputs[0].channel_buffers_32 : nullptr;
    const int32_t count = channels != nullptr ? outputs[0].num_channels : 0;
    if (outputs != nullptr && outputBuses > 0) outputs[0].channel_silence_bitset = 0;
    if (count >= 2 && channels[0] != nullptr && channels[1] != nullptr) {
        float* const out[2] = {channels[0], channels[1]};
        instrument.process(out, frames);
        return;
    }
    // Fewer than two channels: the instrument still plays; a mono output gets the left.
    for (int32_t done = 0; done < frames; done += kScratchFrames) {
        const int32_t n = std::min(kScratchFrames, frames - done);
        float* const out[2] = {scratch.get(), scratch.get() + kScratchFrames};
        instrument.process(out, n);
        if (count == 1 && channels[0] != nullptr) std::copy_n(out[0], n, channels[0] + done);
    }
}
