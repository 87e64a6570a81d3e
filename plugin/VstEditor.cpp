// The VST side of the composition root: the panel, linked to the instrument
// through PanelLink and shown to the host through the kit's VST bridge. Only
// the plug-in binary and the editor's tests link this.
#include "PanelEditor.h"
#include "PanelLink.h"
#include "PluginGUIEditor.h"
#include "VstXSynth.h"

namespace {

static_assert(EditorLink::kTextSize >= kHostTextCapacity, "a host text fits the editor's buffers");

// The link is a base so that it is built before the editor and outlives it.
struct LinkHolder {
    explicit LinkHolder(Instrument& instrument) : panelLink(instrument) {}
    PanelLink panelLink;
};

class VstPanel final : private LinkHolder, public PanelEditor {
public:
    explicit VstPanel(Instrument& instrument) : LinkHolder(instrument), PanelEditor(panelLink) {}
};

}  // namespace

EditorParts createTarvikEditor(VstXSynth& synth) {
    auto* panel = new VstPanel(synth.core());
    return EditorParts{new PluginGUIEditor(&synth, panel), panel};
}
