// The program menu's entries and the option menu's two submenus.
#include <cstdio>
#include <iterator>

#include "PanelEditor.h"
#include "ProgramRecord.h"
#include "ValueText.h"
#include "Zoom.h"

using namespace VSTGUI;
using namespace editorlayout;

namespace {

constexpr int32_t kProgramsPerColumn = 24;
constexpr int32_t kMaxBendRange = 12;  // semitones
constexpr int32_t kMaxPolyphony = 20;  // voices

// entry: the one shown current and checked; refused when outside the entries.
void markCurrent(COptionMenu* menu, int32_t entry) {
    if (menu->setCurrent(entry)) menu->checkEntryAlone(entry);
}

COptionMenu* makeCountMenu(CControlListener* listener, int32_t tag, int32_t count, const char* unit,
                           int32_t current) {
    auto* menu = new COptionMenu(CRect(), listener, tag, nullptr, nullptr, kCheckStyle);
    for (int32_t n = 1; n <= count; ++n) {
        char text[32];
        countText(n, unit, text, sizeof text);
        menu->addEntry(text);
    }
    markCurrent(menu, current - 1);
    return menu;
}

}  // namespace

void PanelEditor::fillProgramMenu() {
    auto* menu = static_cast<COptionMenu*>(controls[kTagProgramMenu]);
    if (!menu) return;
    menu->removeAllEntry();
    menu->setNbItemsPerColumn(kProgramsPerColumn);
    for (int32_t i = 0; i < kNumPrograms; ++i) {
        char name[EditorLink::kTextSize] = "";
        link.getProgramName(i, name);
        menu->addEntry(name, i);
    }
    markCurrent(menu, link.getProgram());
}

void PanelEditor::buildOptionMenus(COptionMenu* optionMenu) {
    if (!optionMenu) return;
    bendRangeMenu = makeCountMenu(this, kTagBendRangeMenu, kMaxBendRange, "semitone", link.getBendRange());
    optionMenu->addEntry(bendRangeMenu, "Pitchbend Range");
    polyphonyMenu = makeCountMenu(this, kTagPolyphonyMenu, kMaxPolyphony, "voice", link.getPolyphony());
    optionMenu->addEntry(polyphonyMenu, "Polyphony");
    zoomMenu = new COptionMenu(CRect(), this, kTagZoomMenu, nullptr, nullptr, kCheckStyle);
    optionMenu->addEntry(zoomMenu, "Zoom");
    fillZoomMenu();
    buildPlayingMenus(optionMenu);
    optionMenu->addEntry("Revert program to factory");  // kRevertProgramEntry
    optionMenu->addEntry("Revert bank to factory");     // kRevertBankEntry
}

// The zoom shown, checked; a choice the host could not make room for says
// when it applies, and is the one checked.
void PanelEditor::fillZoomMenu() {
    if (!zoomMenu) return;
    zoomMenu->removeAllEntry();
    int32_t current = 0;
    for (size_t i = 0; i < std::size(kZoomLevels); ++i) {
        const int level = kZoomLevels[i];
        char text[64];
        std::snprintf(text, sizeof text, level == refusedZoom ? "%d %% (when the panel reopens)" : "%d %%",
                      level);
        zoomMenu->addEntry(text);
        if (level == (refusedZoom ? refusedZoom : zoom)) current = static_cast<int32_t>(i);
    }
    markCurrent(zoomMenu, current);
}
