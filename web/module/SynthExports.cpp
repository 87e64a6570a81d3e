// The sound side of the browser build: what the audio worklet calls. One
// instance per module; the worklet owns it and calls everything from its
// own thread, in 128-frame quanta.
//
// Messages from the page arrive between quanta; each becomes queued MIDI
// bytes or a parameter change at frame 0 of the coming quantum, so a block
// is sliced at the same offsets as in the plug-in and renders the same
// samples from the same events.
#include <cstdint>
#include <memory>

#include "WebInstance.h"

namespace {

constexpr int32_t kQuantum = 128;         // frames of one worklet call
constexpr int32_t kEventCapacity = 1024;  // events between two quanta

struct Synth {
    std::unique_ptr<VstXSynth> instrument;
    VstMidiEvent midi[kEventCapacity];
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[kEventCapacity];
    } list;
    float left[kQuantum];
    float right[kQuantum];
};

Synth* synth = nullptr;
uint8_t fileBuffer[kFileCapacity];

}  // namespace

VstXSynth* webInstrument() { return synth != nullptr ? synth->instrument.get() : nullptr; }
uint8_t* webFileBuffer() { return fileBuffer; }

// Main thread of the worklet, before the first quantum: the instance at the
// context's sample rate. False if the rate is not a positive number.
TARVIK_EXPORT("tarvik_create") int32_t tarvikCreate(float rate) {
    if (!(rate > 0.0f)) return 0;
    if (synth == nullptr) {
        synth = new Synth();
        synth->instrument = std::make_unique<VstXSynth>(nullptr);
    }
    synth->instrument->setSampleRate(rate);
    synth->instrument->resume();
    return 1;
}

// Audio thread: one MIDI message at frame 0..127 of the coming quantum.
// Dropped when the quantum's list is full.
TARVIK_EXPORT("tarvik_midi") void tarvikMidi(int32_t frame, int32_t status, int32_t data1, int32_t data2) {
    if (synth == nullptr || synth->list.numEvents >= kEventCapacity) return;
    VstMidiEvent& e = synth->midi[synth->list.numEvents];
    e = VstMidiEvent{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = frame;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(data1);
    e.midiData[2] = static_cast<char>(data2);
    synth->list.events[synth->list.numEvents++] = reinterpret_cast<VstEvent*>(&e);
}

// Audio thread: a parameter (store index) to value 0..1, before the coming quantum.
TARVIK_EXPORT("tarvik_set_parameter") void tarvikSetParameter(int32_t index, float value) {
    if (synth != nullptr) synth->instrument->setParameter(index, value);
}

// Audio thread: frames (1..128) of output into tarvik_left and tarvik_right.
TARVIK_EXPORT("tarvik_process") void tarvikProcess(int32_t frames) {
    if (synth == nullptr || frames <= 0 || frames > kQuantum) return;
    if (synth->list.numEvents > 0)
        synth->instrument->processEvents(reinterpret_cast<VstEvents*>(&synth->list));
    synth->list.numEvents = 0;
    float* outputs[2] = {synth->left, synth->right};
    synth->instrument->processReplacing(nullptr, outputs, frames);
}

TARVIK_EXPORT("tarvik_left") float* tarvikLeft() { return synth != nullptr ? synth->left : nullptr; }
TARVIK_EXPORT("tarvik_right") float* tarvikRight() { return synth != nullptr ? synth->right : nullptr; }

// Not during a quantum: program 0..95 (others select nothing).
TARVIK_EXPORT("tarvik_select_program") void tarvikSelectProgram(int32_t program) {
    if (synth != nullptr) synth->instrument->setProgram(program);
}

// Program 0..95's name, terminated, valid until the next call; empty for another index.
TARVIK_EXPORT("tarvik_program_name") const char* tarvikProgramName(int32_t program) {
    static char name[64];
    name[0] = '\0';
    if (synth != nullptr && !synth->instrument->getProgramNameIndexed(0, program, name)) name[0] = '\0';
    return name;
}
