// What the plug-in tells its editor, and how the editor comes to exist. The
// plug-in knows the editor only through this interface; the plug-in binary
// links an editor that implements it, the shell's own tests link none.
//
// Every hook is called by whoever owns the engine at that moment: the audio
// thread (MIDI, host automation on that thread) or a UI thread draining the
// command ring. So an implementation may only store into lock-free memory of
// its own (atomics, dirty flags) and must not allocate, lock, draw or call
// the system; the window picks the changes up at its next idle.
#pragma once

#include <cstdint>

class AEffEditor;
class VstXSynth;

class EditorHooks {
public:
    virtual ~EditorHooks() = default;
    // Any thread, lock-free: a store value changed (0..58, 64 wheel, 65
    // polyphony, 66 bend range; the editor ignores the others).
    virtual void setParameter(int32_t index, float value) = 0;
    // Any thread, lock-free: the engine took program 0..95.
    virtual void programChanged(int32_t program) = 0;
    // Audio thread (or the engine owner), lock-free: a note 0..127 starts or stops.
    virtual void noteDisplay(int32_t note, bool on) = 0;
};

// The editor window the host drives and the hooks the plug-in calls; usually
// one object. The plug-in hands the editor to setEditor, which owns it.
struct EditorParts {
    AEffEditor* editor = nullptr;
    EditorHooks* hooks = nullptr;
};

// Called once, at the end of the plug-in's construction.
using EditorFactory = EditorParts (*)(VstXSynth& synth);

// The panel editor (editor/), linked into the plug-in binary only.
EditorParts createTarvikEditor(VstXSynth& synth);
