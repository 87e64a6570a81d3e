// MIDI intake and block scheduling. Audio thread only.
//
// Notes wait in the queue with their frame offsets and cut the block into
// slices, and so do parameter changes queued with an offset; controllers,
// program changes and bend act at once. When the engine
// is taken (a UI thread is draining commands into it) everything waits in the
// queue instead, and what no longer fits is kept in a compact form: the last
// value of each parameter, controller setting, program and bend, and every
// note-off. Note-ons beyond the queue are dropped only in that case.
#include <algorithm>
#include <cmath>

#include "Instrument.h"

namespace {

bool isNote(uint8_t status) { return status == 0x90 || status == 0x80; }

// Bytes of a channel message after its status byte.
uint32_t dataBytes(uint8_t status) { return (status & 0xE0) == 0xC0 ? 1 : 2; }

}  // namespace

void Instrument::queueMidi(int32_t frame, const uint8_t* bytes, uint32_t size) {
    enterAudioCall();
    if (bytes == nullptr || size == 0 || bytes[0] < 0x80 || bytes[0] >= 0xF0 ||
        size < 1 + dataBytes(bytes[0]))
        return;
    const uint8_t status = bytes[0] & 0xF0;
    const uint8_t data1 = bytes[1];
    const uint8_t data2 = dataBytes(bytes[0]) == 2 ? bytes[2] : 0;
    // A data byte with its top bit set is a broken message, not a value.
    if (((data1 | data2) & 0x80) != 0) return;
    if (!isNote(status) && status != 0xB0 && status != 0xC0 && status != 0xE0) return;
    const bool owned = engineLock.tryAcquireAudio();
    if (owned) drainCommands();
    if (status == 0xB0) learnFrom(data1 & 0x7F);
    if (isNote(status)) {
        queueEvent(QueuedEvent{frame, status, data1, data2, 0, 0.0f}, owned);
    } else if (status == 0xB0 && (data1 & 0x7F) == 64 && pedalOn.load(std::memory_order_relaxed)) {
        // The pedal holds the notes released after it, so it takes its place among them;
        // ignored, it acts at once as any controller does, and cuts no slice.
        queueEvent(QueuedEvent{frame, kTimedPedal, data1, static_cast<uint8_t>(data2 & 0x7F), 0, 0.0f},
                   owned);
    } else if (owned) {
        ownerMidi(status, data1, data2);
    } else {
        if (status == 0xB0) {
            const int8_t param = controlledParameter(data1 & 0x7F);
            if (param != kNoController)
                paramMirror[param].update(SharedCell::toBits(static_cast<float>((data2 & 0x7F) / 127.0)));
        }
        queueEvent(QueuedEvent{0, status, data1, data2, 0, 0.0f}, false);
    }
    if (owned) engineLock.release();
}

void Instrument::queueParameter(int32_t frame, int32_t index, float value) {
    enterAudioCall();
    if (index < 0 || index >= kParamStoreSize || !std::isfinite(value)) return;
    value = heldValue(index, value);
    paramMirror[index].update(SharedCell::toBits(value));
    const bool owned = engineLock.tryAcquireAudio();
    if (owned) drainCommands();
    queueEvent(QueuedEvent{frame, kTimedParameter, 0, 0, static_cast<int16_t>(index), value}, owned);
    if (owned) engineLock.release();
}

void Instrument::process(float* const outputs[2], int32_t frames) { audioCall(outputs, frames, false); }

void Instrument::processAdding(float* const outputs[2], int32_t frames) { audioCall(outputs, frames, true); }

void Instrument::audioCall(float* const outputs[2], int32_t frames, bool accumulate) {
    enterAudioCall();
    if (outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr || frames <= 0) return;
    if (!engineLock.tryAcquireAudio()) {
        // Silence this block; the queued notes play at the start of the next.
        if (!accumulate) {
            std::fill_n(outputs[0], frames, 0.0f);
            std::fill_n(outputs[1], frames, 0.0f);
        }
        for (int32_t i = 0; i < numQueuedEvents; ++i) queuedEvents[i].deltaFrames = 0;
        return;
    }
    drainCommands();
    runBlock(outputs, frames, accumulate);
    engineLock.release();
}

// Engine owner, audio thread: one block, sliced at the queued notes and
// timed parameter changes.
void Instrument::runBlock(float* const outputs[2], int32_t frames, bool accumulate) {
    applyDeferred();
    const bool pedal = pedalOn.load(std::memory_order_relaxed);
    if (pedal != engine.sustainPedalHonoured()) engine.honourSustainPedal(pedal);
    int32_t position = 0;
    for (int32_t i = 0; i < numQueuedEvents; ++i) {
        const QueuedEvent& e = queuedEvents[i];
        if (!isNote(e.status) && e.status != kTimedParameter && e.status != kTimedPedal) continue;
        // Offsets outside the block count as its first or last frame.
        const int32_t offset = std::clamp(e.deltaFrames, 0, frames - 1);
        if (offset > position) {
            renderPart(outputs, position, offset - position, accumulate);
            position = offset;
        }
        applyTimed(e);
    }
    if (position < frames) renderPart(outputs, position, frames - position, accumulate);
    numQueuedEvents = 0;
    if (overflow.any) {
        for (int key = 0; key < 128; ++key)
            if (overflow.noteOffs.test(static_cast<size_t>(key))) ownerNote(0x80, key, 0);
        overflow = Overflow{};
    }
}

// Engine owner: frames from `position` on, in pieces the engine (or, when
// accumulating, the scratch) can take.
void Instrument::renderPart(float* const outputs[2], int32_t position, int32_t frames, bool accumulate) {
    const int32_t piece = accumulate ? std::min(kAccumulatePiece, kMaxSlice) : kMaxSlice;
    while (frames > 0) {
        const int32_t n = std::min(frames, piece);
        if (!accumulate) {
            float* const out[2] = {outputs[0] + position, outputs[1] + position};
            renderSlice(n, out);
        } else {
            float* const scratch[2] = {scratchLeft.get(), scratchRight.get()};
            renderSlice(n, scratch);
            for (int32_t k = 0; k < n; ++k) {
                outputs[0][position + k] += scratch[0][k];
                outputs[1][position + k] += scratch[1][k];
            }
        }
        position += n;
        frames -= n;
    }
}

// Engine owner: a note, a timed parameter change or the pedal, at its frame.
void Instrument::applyTimed(const QueuedEvent& e) {
    if (e.status == kTimedParameter)
        applyParameter(e.index, e.value);
    else if (e.status == kTimedPedal)
        engine.setSustainPedal(e.velocity, 0);
    else
        ownerNote(e.status, e.note, e.velocity);
}

// Audio thread, with or without the engine.
void Instrument::queueEvent(const QueuedEvent& event, bool owned) {
    if (numQueuedEvents < kEventQueueCapacity) {
        queuedEvents[numQueuedEvents++] = event;
    } else if (owned) {
        // Only notes and timed changes are queued while owned; beyond the queue they act now.
        applyTimed(event);
    } else {
        overflowEvent(event);
    }
}

void Instrument::overflowEvent(const QueuedEvent& e) {
    overflow.any = true;
    switch (e.status) {
        case 0x80: overflow.noteOffs.set(e.note & 0x7F); break;
        case 0x90:
            if ((e.velocity & 0x7F) == 0) overflow.noteOffs.set(e.note & 0x7F);
            break;
        case 0xB0: {
            const int32_t controller = e.note & 0x7F;
            const int32_t value = e.velocity & 0x7F;
            if (controller == 64) {
                overflow.sustain = value;
            } else if (controller == 120 || controller == 123) {
                overflow.allNotesOff = true;
            } else if (controlledParameter(controller) != kNoController) {
                overflow.params.set(static_cast<size_t>(controlledParameter(controller)));
                overflow.paramValues[controlledParameter(controller)] = static_cast<float>(value / 127.0);
            }
            break;
        }
        case kTimedPedal: overflow.sustain = e.velocity & 0x7F; break;
        case 0xC0:
        case kDeferredProgram:
            // A program replaces every value set before it.
            overflow.program = e.status == 0xC0 ? (e.note & 0x7F) : e.index;
            overflow.params.reset();
            break;
        case kDeferredParameter:
        case kTimedParameter:
            overflow.params.set(static_cast<size_t>(e.index));
            overflow.paramValues[e.index] = e.value;
            break;
        case 0xE0:
        case kDeferredWheelBend:
            overflow.bendLsb = e.note & 0x7F;
            overflow.bendMsb = e.velocity & 0x7F;
            overflow.bendShowOnWheel = e.status == 0xE0 && bendToEditor;
            break;
        default: break;
    }
}

// Engine owner, at the block's start: what waited while the engine was taken.
void Instrument::applyDeferred() {
    for (int32_t i = 0; i < numQueuedEvents; ++i) {
        const QueuedEvent& e = queuedEvents[i];
        if (e.status == kDeferredParameter)
            applyParameter(e.index, e.value);
        else if (e.status == kDeferredProgram)
            ownerSetProgram(e.index);
        else if (!isNote(e.status) && e.status != kTimedPedal)
            ownerMidi(e.status, e.note, e.velocity);
    }
    if (!overflow.any) return;
    if (overflow.program >= 0) ownerSetProgram(overflow.program);
    for (int i = 0; i < kParamStoreSize; ++i)
        if (overflow.params.test(static_cast<size_t>(i))) applyParameter(i, overflow.paramValues[i]);
    if (overflow.sustain >= 0) engine.setSustainPedal(overflow.sustain, 0);
    if (overflow.allNotesOff) engine.allNotesOff();
    if (overflow.bendLsb >= 0) ownerBend(overflow.bendLsb, overflow.bendMsb, overflow.bendShowOnWheel);
}
