// MIDI intake and block scheduling. Audio thread only.
//
// Notes wait in the queue with their frame offsets and cut the block into
// slices; controllers, program changes and bend act at once. When the engine
// is taken (a UI thread is draining commands into it) everything waits in the
// queue instead, and what no longer fits is kept in a compact form: the last
// value of each parameter, controller setting, program and bend, and every
// note-off. Note-ons beyond the queue are dropped only in that case.
#include <algorithm>

#include "VstXSynth.h"

namespace {

bool isNote(uint8_t status) { return status == 0x90 || status == 0x80; }

}  // namespace

VstInt32 VstXSynth::processEvents(VstEvents* events) {
    enterAudioCall();
    const bool owned = engineLock.tryAcquireAudio();
    if (owned) drainCommands();
    const int32_t count = events != nullptr ? events->numEvents : 0;
    // The host's list runs past the two entries the record declares.
    VstEvent* const* list = events != nullptr ? events->events : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const VstEvent* e = list[i];
        if (e == nullptr || e->type != kVstMidiType) continue;
        const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
        const uint8_t status = static_cast<uint8_t>(m->midiData[0]) & 0xF0;
        const auto data1 = static_cast<uint8_t>(m->midiData[1]);
        const auto data2 = static_cast<uint8_t>(m->midiData[2]);
        if (isNote(status)) {
            queueEvent(QueuedNote{m->deltaFrames, status, data1, data2, 0, 0.0f}, owned);
        } else if (status == 0xB0 || status == 0xC0 || status == 0xE0) {
            if (owned) {
                ownerMidi(status, data1, data2);
            } else {
                if (status == 0xB0) {
                    const int8_t param = controllerParam[data1 & 0x7F];
                    if (param != kNoController)
                        paramMirror[param].update(
                            SharedCell::toBits(static_cast<float>((data2 & 0x7F) / 127.0)));
                }
                queueEvent(QueuedNote{0, status, data1, data2, 0, 0.0f}, false);
            }
        }
    }
    if (owned) engineLock.release();
    return 1;
}

void VstXSynth::processReplacing(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
    audioCall(outputs, sampleFrames, false);
}

void VstXSynth::process(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
    audioCall(outputs, sampleFrames, true);
}

void VstXSynth::audioCall(float** outputs, int32_t frames, bool accumulate) {
    enterAudioCall();
    if (outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr || frames <= 0) return;
    if (!engineLock.tryAcquireAudio()) {
        // Silence this block; the queued notes play at the start of the next.
        if (!accumulate) {
            std::fill_n(outputs[0], frames, 0.0f);
            std::fill_n(outputs[1], frames, 0.0f);
        }
        for (int32_t i = 0; i < numQueuedNotes; ++i) queuedNotes[i].deltaFrames = 0;
        return;
    }
    drainCommands();
    float* const out[2] = {outputs[0], outputs[1]};
    runBlock(out, frames, accumulate);
    engineLock.release();
}

// Engine owner, audio thread: one block, sliced at the queued notes.
void VstXSynth::runBlock(float* const outputs[2], int32_t frames, bool accumulate) {
    applyDeferred();
    int32_t position = 0;
    for (int32_t i = 0; i < numQueuedNotes; ++i) {
        const QueuedNote& e = queuedNotes[i];
        if (!isNote(e.status)) continue;
        // Offsets outside the block count as its first or last frame.
        const int32_t offset = std::clamp(e.deltaFrames, 0, frames - 1);
        if (offset > position) {
            renderPart(outputs, position, offset - position, accumulate);
            position = offset;
        }
        ownerNote(e.status, e.note, e.velocity);
    }
    if (position < frames) renderPart(outputs, position, frames - position, accumulate);
    numQueuedNotes = 0;
    if (overflow.any) {
        for (int key = 0; key < 128; ++key)
            if (overflow.noteOffs.test(static_cast<size_t>(key))) ownerNote(0x80, key, 0);
        overflow = Overflow{};
    }
}

// Engine owner: frames from `position` on, in pieces the engine (or, when
// accumulating, the scratch) can take.
void VstXSynth::renderPart(float* const outputs[2], int32_t position, int32_t frames, bool accumulate) {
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

// Audio thread, with or without the engine.
void VstXSynth::queueEvent(const QueuedNote& event, bool owned) {
    if (numQueuedNotes < kNoteQueueCapacity) {
        queuedNotes[numQueuedNotes++] = event;
    } else if (owned) {
        ownerNote(event.status, event.note, event.velocity);  // only notes are queued while owned
    } else {
        overflowEvent(event);
    }
}

void VstXSynth::overflowEvent(const QueuedNote& e) {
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
            } else if (controllerParam[controller] != kNoController) {
                overflow.params.set(static_cast<size_t>(controllerParam[controller]));
                overflow.paramValues[controllerParam[controller]] = static_cast<float>(value / 127.0);
            }
            break;
        }
        case 0xC0:
        case kDeferredProgram:
            // A program replaces every value set before it.
            overflow.program = e.status == 0xC0 ? (e.note & 0x7F) : e.index;
            overflow.params.reset();
            break;
        case kDeferredParameter:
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
void VstXSynth::applyDeferred() {
    for (int32_t i = 0; i < numQueuedNotes; ++i) {
        const QueuedNote& e = queuedNotes[i];
        if (e.status == kDeferredParameter)
            applyParameter(e.index, e.value);
        else if (e.status == kDeferredProgram)
            ownerSetProgram(e.index);
        else if (!isNote(e.status))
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
