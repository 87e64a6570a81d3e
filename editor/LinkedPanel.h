// The panel with a link of its own to an Instrument in the same process, as
// a plug-in format embeds it (the VST 2.4 bridge, the VST 3 and CLAP
// faces). Panel's user-interface thread, as PanelEditor.
#pragma once

#include "PanelEditor.h"
#include "PanelLink.h"

namespace panelparts {

// The link is a base so that it is built before the editor and outlives it.
struct LinkHolder {
    explicit LinkHolder(Instrument& instrument) : panelLink(instrument) {}
    PanelLink panelLink;
};

}  // namespace panelparts

class LinkedPanel final : private panelparts::LinkHolder, public PanelEditor {
public:
    explicit LinkedPanel(Instrument& instrument) : LinkHolder(instrument), PanelEditor(panelLink) {}
};
