// The panel's link to an Instrument in the same process: every request
// goes through the instrument's own calls, none to the engine directly; the
// panel's gestures and window requests reach the face's listener. Panel's
// UI thread (as EditorLink states).
#pragma once

#include "EditorLink.h"
#include "Instrument.h"
#include "TuningFiles.h"

class PanelLink final : public EditorLink {
public:
    explicit PanelLink(Instrument& instrument) : instrument(instrument) {}

    void setParameter(int32_t index, float value) override { instrument.panelEdit(index, value); }
    float getParameter(int32_t index) override { return instrument.parameter(index); }
    void getParameterName(int32_t index, char* text) override {
        Instrument::parameterName(index, text, kProgramNameChars + 1);
    }
    void setProgram(int32_t program) override { instrument.setProgram(program); }
    void previousProgram() override { instrument.previousProgram(); }
    void nextProgram() override { instrument.nextProgram(); }
    int32_t getProgram() override { return instrument.program(); }
    bool getProgramName(int32_t program, char* name) override {
        return instrument.programName(program, name, kProgramNameChars + 1);
    }
    void playNote(int32_t note, int32_t velocity) override { instrument.playNote(note, velocity); }
    void revertProgram() override { instrument.revertProgram(); }
    void revertBank() override { instrument.revertBank(); }
    int32_t getPolyphony() override { return instrument.polyphony(); }
    int32_t getBendRange() override { return instrument.bendRange(); }
    void beginEdit(int32_t index) override { instrument.panelBeginEdit(index); }
    void endEdit(int32_t index) override { instrument.panelEndEdit(index); }
    void updateDisplay() override { instrument.panelUpdateDisplay(); }
    bool resizeWindow(int32_t width, int32_t height) override {
        return instrument.panelResize(width, height);
    }
    void learnController(int32_t index) override { instrument.learnController(index); }
    void cancelLearn() override { instrument.cancelLearn(); }
    void forgetController(int32_t index) override { instrument.forgetController(index); }
    void resetControllerMap() override { instrument.resetControllerMap(); }
    int32_t learnedController(int32_t index) override { return instrument.learnedController(index); }
    int32_t learningParameter() override { return instrument.learningParameter(); }
    bool sustainPedalOn() override { return instrument.sustainPedalOn(); }
    void setSustainPedalOn(bool on) override { instrument.setSustainPedalOn(on); }
    bool loadTuning(const std::string& scalePath, const std::string& mapPath, std::string& message) override {
        const tuning::Parsed<tuning::Tuning> tuned = readTuningFiles(scalePath, mapPath);
        message = tuned.error;
        if (tuned.ok()) instrument.setTuning(&tuned.value.pitches, tuned.value.name.c_str());
        return tuned.ok();
    }
    void resetTuning() override { instrument.setTuning(nullptr, nullptr); }
    std::string tuningName() override {
        char name[kTuningNameSize];
        instrument.tuningName(name, sizeof name);
        return name;
    }

private:
    static_assert(kTextSize > kProgramNameChars, "a name fits the panel's buffers");
    Instrument& instrument;
};
