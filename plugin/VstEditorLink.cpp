// The VST side of the composition root: the panel editor, linked to the
// plug-in through EditorLink and shown to the host through the kit's VST
// bridge. Only the plug-in binary and the editor's tests link this.
#include "ADEditor.h"
#include "EditorLink.h"
#include "PluginGUIEditor.h"
#include "VstXSynth.h"

namespace {

static_assert(EditorLink::kPitchWheelIndex == kPitchWheelIndex &&
                  EditorLink::kPolyphonyIndex == kPolyphonyIndex &&
                  EditorLink::kBendRangeIndex == kBendRangeIndex,
              "the editor's store indices are the plug-in's");
static_assert(EditorLink::kTextSize >= kHostTextCapacity, "a host text fits the editor's buffers");

// The editor's requests as VstXSynth serves them; none reaches the engine directly.
class VstEditorLink final : public EditorLink {
public:
    explicit VstEditorLink(VstXSynth& synth) : synth(synth) {}

    void setParameter(int32_t index, float value) override { synth.setParameterAutomated(index, value); }
    float getParameter(int32_t index) override { return synth.getParameter(index); }
    void getParameterName(int32_t index, char* text) override { synth.getParameterName(index, text); }
    void setProgram(int32_t program) override { synth.setProgram(program); }
    void previousProgram() override { synth.previousProgram(); }
    void nextProgram() override { synth.nextProgram(); }
    int32_t getProgram() override { return synth.getProgram(); }
    bool getProgramName(int32_t program, char* name) override {
        return synth.getProgramNameIndexed(0, program, name);
    }
    void playNote(int32_t note, int32_t velocity) override { synth.playNote(note, velocity); }
    int32_t getPolyphony() override { return synth.getPolyphony(); }
    int32_t getBendRange() override { return synth.getBendRange(); }
    // The panel's gestures are not reported to the host.
    void beginEdit(int32_t /*index*/) override {}
    void endEdit(int32_t /*index*/) override {}
    void updateDisplay() override { synth.callHost(audioMasterUpdateDisplay); }
    bool resizeWindow(int32_t width, int32_t height) override {
        return synth.callHost(audioMasterSizeWindow, width, height) != 0;
    }

private:
    VstXSynth& synth;
};

// The link is a base so that it is built before the editor and outlives it.
struct LinkHolder {
    explicit LinkHolder(VstXSynth& synth) : vstLink(synth) {}
    VstEditorLink vstLink;
};

class VstPanel final : private LinkHolder, public ADEditor {
public:
    explicit VstPanel(VstXSynth& synth) : LinkHolder(synth), ADEditor(vstLink) {}
};

}  // namespace

EditorParts createTarvikEditor(VstXSynth& synth) {
    auto* panel = new VstPanel(synth);
    return EditorParts{new PluginGUIEditor(&synth, panel), panel};
}
