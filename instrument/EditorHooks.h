// What the instrument tells its panel (or a face standing in for one, as the
// LV2 face relays it to its UI).
//
// Every hook is called by whoever owns the engine at that moment: the audio
// thread (MIDI, host automation on that thread) or a UI thread draining the
// command ring. So an implementation may only store into lock-free memory of
// its own (atomics, dirty flags) and must not allocate, lock, draw or call
// the system; the window picks the changes up at its next idle.
#pragma once

#include <cstdint>

class EditorHooks {
public:
    virtual ~EditorHooks() = default;
    // Any thread, lock-free: a store value changed (0..58, 64 wheel, 65
    // polyphony, 66 bend range; the panel ignores the others).
    virtual void setParameter(int32_t index, float value) = 0;
    // Any thread, lock-free: the engine took program 0..95.
    virtual void programChanged(int32_t program) = 0;
    // Audio thread (or the engine owner), lock-free: a note 0..127 starts or stops.
    virtual void noteDisplay(int32_t note, bool on) = 0;
};
