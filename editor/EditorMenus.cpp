// The program menu's entries and the option menu's two submenus.
#include <cstdio>

#include "ADEditor.h"
#include "ProgramRecord.h"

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

COptionMenu* makeCountMenu(CControlListener* listener, int32_t tag, int32_t count, const char* format,
                           int32_t current) {
    auto* menu = new COptionMenu(CRect(), listener, tag, nullptr, nullptr, kCheckStyle);
    for (int32_t n = 1; n <= count; ++n) {
        char text[32];
        std::snprintf(text, sizeof text, format, static_cast<int>(n));
        menu->addEntry(text);
    }
    markCurrent(menu, current - 1);
    return menu;
}

}  // namespace

void ADEditor::fillProgramMenu() {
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

void ADEditor::buildOptionMenus(COptionMenu* optionMenu) {
    if (!optionMenu) return;
    bendRangeMenu =
        makeCountMenu(this, kTagBendRangeMenu, kMaxBendRange, "%d semitones", link.getBendRange());
    optionMenu->addEntry(bendRangeMenu, "Pitchbend Range");
    polyphonyMenu = makeCountMenu(this, kTagPolyphonyMenu, kMaxPolyphony, "%d voices", link.getPolyphony());
    optionMenu->addEntry(polyphonyMenu, "Polyphony");
}
