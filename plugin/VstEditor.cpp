// The VST side of the composition root: the panel, linked to the instrument
// through PanelLink and shown to the host through the kit's VST bridge. Only
// the plug-in binary and the editor's tests link this.
#include "LinkedPanel.h"
#include "PluginGUIEditor.h"
#include "VstXSynth.h"

static_assert(EditorLink::kTextSize >= kHostTextCapacity, "a host text fits the editor's buffers");

EditorParts createTarvikEditor(VstXSynth& synth) {
    auto* panel = new LinkedPanel(synth.core());
    return EditorParts{new PluginGUIEditor(&synth, panel), panel};
}
