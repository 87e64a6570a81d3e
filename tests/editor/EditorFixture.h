// The plug-in with its editor as a host drives it, the window on the
// offscreen backend, and mouse gestures sent to the frame as a user's mouse
// would send them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CFrame.h"
#include "PanelEditor.h"
#include "PluginGUIEditor.h"
#include "SettingsHome.h"
#include "TestHost.h"

namespace editortest {

using namespace VSTGUI;

// The panels of these tests keep their settings in a folder of their own,
// never in the user's, and it goes when the tests end.
inline const std::string kSettingsHome = testsupport::ownSettingsHome("tarvik-editor-settings");

// An instrument that writes down what reaches the engine's notes ("on 60
// 127", "off 60").
class NoteRecorder : public Instrument {
public:
    int activeVoices() const {
        int n = 0;
        for (const Voice& v : engine.voicePool().voices) n += v.active != 0;
        return n;
    }
    std::vector<std::string> notes;

protected:
    void noteEvent(int8_t key, int8_t velocity, bool on) override {
        notes.push_back(on ? "on " + std::to_string(key) + " " + std::to_string(velocity)
                           : "off " + std::to_string(key));
        Instrument::noteEvent(key, velocity, on);
    }
};

// The VST face with the real editor on a NoteRecorder.
class EditorSynth : public VstXSynth {
public:
    explicit EditorSynth(audioMasterCallback audioMaster)
        : VstXSynth(audioMaster, &createTarvikEditor, std::make_unique<NoteRecorder>()),
          recorder(static_cast<NoteRecorder&>(core())),
          engine(recorder.engine),
          notes(recorder.notes) {}
    int activeVoices() const { return recorder.activeVoices(); }
    int32_t getPolyphony() const { return recorder.polyphony(); }
    int32_t getBendRange() const { return recorder.bendRange(); }

    NoteRecorder& recorder;
    SynthEngine& engine;
    std::vector<std::string>& notes;
};

inline AEffect* VSTCALLBACK editorSynthEntry(audioMasterCallback audioMaster) {
    return (new EditorSynth(audioMaster))->getAeffect();
}

// The host's answers: it counts display refreshes and writes down the window
// sizes asked for ("1122x597"), which it grants while acceptsResize is true.
class EditorHostAnswers final : public hostkit::HostCallback {
public:
    VstIntPtr answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                     float opt) override {
        if (opcode == audioMasterUpdateDisplay) ++updateDisplays;
        if (opcode != audioMasterSizeWindow)
            return HostCallback::answer(effect, opcode, index, value, ptr, opt);
        resizes.push_back(std::to_string(index) + "x" + std::to_string(value));
        return acceptsResize ? 1 : 0;
    }
    int updateDisplays = 0;
    bool acceptsResize = false;
    std::vector<std::string> resizes;
};

class EditorTest : public ::testing::Test {
protected:
    EditorTest()
        : host(&editorSynthEntry, &answers, 44100.0f), synth(&static_cast<EditorSynth&>(host.face())) {}

    void openEditor() {
        ASSERT_EQ(host.dispatch(effEditOpen), 1);
        ASSERT_NE(editor().getFrame(), nullptr);
        idle();
    }
    void closeEditor() { host.dispatch(effEditClose); }
    void idle() { host.dispatch(effEditIdle); }

    PanelEditor& editor() const {
        return *static_cast<PanelEditor*>(static_cast<PluginGUIEditor*>(synth->getEditor())->getEditor());
    }
    CFrame& frame() const { return *editor().getFrame(); }
    CControl* control(int32_t tag) const { return editor().getControl(tag); }
    uint32_t pixel(CCoord x, CCoord y) const { return frame().getBackBuffer().getPixel(x, y); }

    void press(CCoord x, CCoord y, int32_t buttons = kLButton) {
        CPoint p(x, y);
        frame().onMouseDown(p, buttons);
    }
    void move(CCoord x, CCoord y, int32_t buttons = kLButton) {
        CPoint p(x, y);
        frame().onMouseMoved(p, buttons);
    }
    void release(CCoord x, CCoord y, int32_t buttons = kLButton) {
        CPoint p(x, y);
        frame().onMouseUp(p, buttons);
    }
    void click(CCoord x, CCoord y, int32_t buttons = kLButton) {
        press(x, y, buttons);
        release(x, y, buttons);
    }
    void wheel(CCoord x, CCoord y, float notches, int32_t buttons = 0) {
        frame().onWheel(CPoint(x, y), notches, buttons);
    }

    // The host sets a parameter; the window shows it at its next idle.
    void hostSets(VstInt32 index, float value) {
        synth->getAeffect()->setParameter(synth->getAeffect(), index, value);
        idle();
    }
    // MIDI as the host's audio thread sends it, then one block.
    void midi(const std::vector<TestHost::Midi>& messages) {
        host.sendMidi(messages);
        host.render(64);
    }

    EditorHostAnswers answers;
    TestHost host;
    EditorSynth* synth;  // owned by the host's plug-in instance
};

}  // namespace editortest
