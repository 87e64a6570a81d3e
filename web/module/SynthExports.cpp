// The sound side of the browser build: what the audio worklet calls, in
// 128-frame quanta. Messages from the page arrive between quanta; each
// becomes MIDI bytes queued at a frame of the coming quantum or a parameter
// change before it, so a block is sliced as in the plug-in and renders the
// same samples from the same events.
#include <memory>

#include "WebInstance.h"

namespace {

constexpr int32_t kQuantum = 128;  // frames of one worklet call

struct Synth {
    Instrument instrument;
    float left[kQuantum] = {};
    float right[kQuantum] = {};
};

Synth* synth = nullptr;
uint8_t fileBuffer[kFileCapacity];

}  // namespace

Instrument* webInstrument() { return synth != nullptr ? &synth->instrument : nullptr; }
uint8_t* webFileBuffer() { return fileBuffer; }

// Before the first quantum: the instance at the context's sample rate.
// False if the rate is not a positive number.
TARVIK_EXPORT("tarvik_create") int32_t tarvikCreate(float rate) {
    if (!(rate > 0.0f)) return 0;
    if (synth == nullptr) synth = new Synth();
    synth->instrument.setSampleRate(rate);
    return 1;
}

// One MIDI message at frame 0..127 of the coming quantum.
TARVIK_EXPORT("tarvik_midi") void tarvikMidi(int32_t frame, int32_t status, int32_t data1, int32_t data2) {
    if (synth == nullptr) return;
    const uint8_t bytes[3] = {static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                              static_cast<uint8_t>(data2)};
    synth->instrument.queueMidi(frame, bytes, sizeof bytes);
}

// A store value (0..58, 64 the wheel, 65 polyphony, 66 bend range) as the
// panel sets it, before the coming quantum.
TARVIK_EXPORT("tarvik_set_parameter") void tarvikSetParameter(int32_t index, float value) {
    if (synth == nullptr) return;
    if (index == kPitchWheelIndex)
        synth->instrument.setWheel(value);
    else
        synth->instrument.setParameter(index, value);
}

TARVIK_EXPORT("tarvik_parameter") float tarvikParameter(int32_t index) {
    return synth != nullptr ? synth->instrument.parameter(index) : 0.0f;
}

// frames (1..128) of output into tarvik_left and tarvik_right.
TARVIK_EXPORT("tarvik_process") void tarvikProcess(int32_t frames) {
    if (synth == nullptr || frames <= 0 || frames > kQuantum) return;
    float* const outputs[2] = {synth->left, synth->right};
    synth->instrument.process(outputs, frames);
}

TARVIK_EXPORT("tarvik_left") float* tarvikLeft() { return synth != nullptr ? synth->left : nullptr; }
TARVIK_EXPORT("tarvik_right") float* tarvikRight() { return synth != nullptr ? synth->right : nullptr; }

// Program 0..95 (others select nothing).
TARVIK_EXPORT("tarvik_select_program") void tarvikSelectProgram(int32_t program) {
    if (synth != nullptr) synth->instrument.setProgram(program);
}

TARVIK_EXPORT("tarvik_program") int32_t tarvikProgram() {
    return synth != nullptr ? synth->instrument.program() : 0;
}

// Program 0..95's name, terminated, valid until the next call; empty for another index.
TARVIK_EXPORT("tarvik_program_name") const char* tarvikProgramName(int32_t program) {
    static char name[kProgramNameChars + 1];
    name[0] = '\0';
    if (synth != nullptr && !synth->instrument.programName(program, name, sizeof name)) name[0] = '\0';
    return name;
}
