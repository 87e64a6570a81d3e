// The panel's one way to the instrument it shows, whatever the face:
// PanelLink implements it over an Instrument in the same process; the LV2 UI
// implements it through ports and messages.
// What the instrument tells the panel goes the other way, through the
// lock-free hooks of EditorHooks.h.
//
// Threads. The editor calls every operation on its user-interface thread,
// the one that opens, idles and closes its window, never on the audio
// thread; an implementation may lock, but must not wait on the audio thread.
// Indices are the store's: 0..58 the host's parameters, 64 the pitch wheel,
// 65 polyphony, 66 bend range (as in EditorHooks::setParameter).
#pragma once

#include <cstdint>
#include <string>

#include "Parameters.h"

class EditorLink {
public:
    // Bytes every text buffer handed to the link holds, terminator included.
    static constexpr int kTextSize = 32;
    // The store indices of the editor's own settings.
    static constexpr int32_t kPitchWheelIndex = param::kPitchWheel;
    static constexpr int32_t kPolyphonyIndex = param::kPolyphony;
    static constexpr int32_t kBendRangeIndex = param::kBendRange;

    virtual ~EditorLink() = default;

    // UI thread: a control moved to value 0..1, as the panel moves it (the
    // wheel also bends at once). Polyphony and bend range take n x 0.01 for
    // n voices or semitones.
    virtual void setParameter(int32_t index, float value) = 0;
    // UI thread: the value the plug-in holds now, 0..1.
    virtual float getParameter(int32_t index) = 0;
    // UI thread: the parameter's name into text (kTextSize bytes); empty if none.
    virtual void getParameterName(int32_t index, char* text) = 0;

    // UI thread: a program 0..95 chosen from the menu; others are refused.
    virtual void setProgram(int32_t program) = 0;
    // UI thread: the rocker's steps; neither wraps around.
    virtual void previousProgram() = 0;
    virtual void nextProgram() = 0;
    // UI thread: the current program 0..95.
    virtual int32_t getProgram() = 0;
    // UI thread: program 0..95's name into name (kTextSize bytes); false
    // (and name untouched) for another index.
    virtual bool getProgramName(int32_t program, char* name) = 0;

    // UI thread: the keyboard plays note 0..127 at velocity 1..127; 0 releases it.
    virtual void playNote(int32_t note, int32_t velocity) = 0;

    // UI thread: the factory's sound back over the current program, or over
    // the whole bank; the current program plays it at once.
    virtual void revertProgram() = 0;
    virtual void revertBank() = 0;

    // UI thread: the option menu's settings, voices and semitones.
    virtual int32_t getPolyphony() = 0;
    virtual int32_t getBendRange() = 0;

    // UI thread: a control's edit gesture on parameter index starts or ends.
    virtual void beginEdit(int32_t index) = 0;
    virtual void endEdit(int32_t index) = 0;
    // UI thread: the editor showed a program change; the host may refresh
    // what it shows of the programs and values.
    virtual void updateDisplay() = 0;
    // UI thread: MIDI learn. The next learnable controller moved drives host
    // parameter index 0..58; cancelLearn drops a pending request.
    virtual void learnController(int32_t /*index*/) {}
    virtual void cancelLearn() {}
    virtual void forgetController(int32_t /*index*/) {}
    virtual void resetControllerMap() {}
    // The controller taught to index, and the parameter waiting for one; -1
    // for none (-2: the link cannot tell which controller).
    virtual int32_t learnedController(int32_t /*index*/) { return -1; }
    virtual int32_t learningParameter() { return -1; }
    // UI thread: the sustain pedal option (on, or ignored).
    virtual bool sustainPedalOn() { return true; }
    virtual void setSustainPedalOn(bool /*on*/) {}
    // UI thread: the tuning from a scale file and, when mapPath is not
    // empty, a keyboard map; false with a one-line message when refused
    // (nothing changes then). resetTuning: 12-TET. tuningName: empty for 12-TET.
    virtual bool loadTuning(const std::string& /*scalePath*/, const std::string& /*mapPath*/,
                            std::string& message) {
        message = "this host's panel loads no tuning";
        return false;
    }
    virtual void resetTuning() {}
    virtual std::string tuningName() { return ""; }
    // UI thread: the open window wants width x height pixels (a new zoom).
    // True when the host has made its window that size; false when it
    // cannot, and the editor keeps its size until it opens again.
    virtual bool resizeWindow(int32_t /*width*/, int32_t /*height*/) { return false; }
};
