// What a player sets from the panel: MIDI learn (a right-click on a
// control, or the option menu), the sustain pedal option and the tuning,
// whose scales the option menu lists from the user's tunings folder.
#include <cstdio>

#include "PanelEditor.h"
#include "ScaleFolder.h"

using namespace VSTGUI;
using namespace editorlayout;

namespace {

constexpr size_t kMaxListedScales = 64;

std::string parameterLabel(EditorLink& link, int32_t index) {
    char name[EditorLink::kTextSize] = "";
    link.getParameterName(index, name);
    return name;
}

}  // namespace

bool PanelEditor::isLearnable(int32_t tag) { return tag >= 0 && tag < kHostParamCount; }

void PanelEditor::buildPlayingMenus(COptionMenu* optionMenu) {
    pedalMenu = new COptionMenu(CRect(), this, kTagPedalMenu, nullptr, nullptr, kCheckStyle);
    pedalMenu->addEntry("On");
    pedalMenu->addEntry("Ignored");
    optionMenu->addEntry(pedalMenu, "Sustain pedal");
    tuningMenu = new COptionMenu(CRect(), this, kTagTuningMenu);
    optionMenu->addEntry(tuningMenu, "Tuning");
    controllerMenu = new COptionMenu(CRect(), this, kTagControllerMenu);
    optionMenu->addEntry(controllerMenu, "MIDI learn");
    learnMenu = std::make_unique<COptionMenu>(CRect(), this, kTagLearnMenu);
    fillPlayingMenus();
}

// The menus show what the link holds now; the tuning list is the folder's.
void PanelEditor::fillPlayingMenus() {
    if (pedalMenu) {
        const int32_t entry = link.sustainPedalOn() ? 0 : 1;
        pedalMenu->setCurrent(entry);
        pedalMenu->checkEntryAlone(entry);
    }
    if (tuningMenu) {
        tuningMenu->removeAllEntry();
        scaleFiles = scalefolder::list(kMaxListedScales);
        const std::string folder = scalefolder::path();
        const std::string current = link.tuningName();
        tuningMenu->addEntry("12-TET");
        tuningMenu->checkEntry(0, current.empty());
        bool shown = current.empty();
        for (const scalefolder::ScaleFile& file : scaleFiles) {
            const size_t slash = file.scale.find_last_of("/\\");
            std::string text = slash == std::string::npos ? file.scale : file.scale.substr(slash + 1);
            if (!file.map.empty()) text += " with its .kbm";
            tuningMenu->addEntry(text.c_str());
            if (!current.empty() && file.scale == loadedScale) {
                tuningMenu->checkEntry(tuningMenu->getNbEntries() - 1, true);
                shown = true;
            }
        }
        if (!shown) {  // the tuning a saved state brought
            tuningMenu->addEntry(current.c_str());
            tuningMenu->checkEntry(tuningMenu->getNbEntries() - 1, true);
        }
        if (!folder.empty()) tuningMenu->addEntry(("Scales (.scl, .kbm beside) from " + folder).c_str());
        if (!tuningMessage.empty()) tuningMenu->addEntry(("Not loaded: " + tuningMessage).c_str());
    }
    if (controllerMenu) {
        controllerMenu->removeAllEntry();
        const bool touched = isLearnable(lastTouched);
        const std::string name = touched ? parameterLabel(link, lastTouched) : "the last control moved";
        controllerMenu->addEntry(("Learn controller for " + name).c_str());
        controllerMenu->addEntry(("Forget controller of " + name).c_str());
        controllerMenu->addEntry("Cancel learning (Esc)");
        controllerMenu->addEntry("Reset controller map");
    }
}

bool PanelEditor::contextClick(int32_t tag, const CPoint& where) {
    if (!frame || !isLearnable(tag) || !learnMenu) return false;
    learnTag = tag;
    learnMenu->removeAllEntry();
    const bool waiting = link.learningParameter() == tag;
    learnMenu->addEntry(waiting ? "Waiting for a controller: cancel" : "Learn controller");
    const int32_t taught = link.learnedController(tag);
    char forget[64] = "Forget controller";  // a link that cannot tell which one
    if (taught >= 0)
        std::snprintf(forget, sizeof forget, "Forget controller (CC %d)", static_cast<int>(taught));
    else if (taught == -1)
        std::snprintf(forget, sizeof forget, "Forget controller (none taught)");
    learnMenu->addEntry(forget);
    learnMenu->addEntry("Reset controller map");
    frame->openPopup(learnMenu.get(), where);
    return true;
}

bool PanelEditor::keyDown(int32_t key) {
    if (key != kEscapeKey || link.learningParameter() < 0) return false;
    link.cancelLearn();
    return true;
}

// A choice in one of the menus above; false for another tag.
bool PanelEditor::choosePlaying(int32_t tag, int32_t entry) {
    switch (tag) {
        case kTagPedalMenu: link.setSustainPedalOn(entry == 0); break;
        case kTagTuningMenu: {
            tuningMessage.clear();
            if (entry == 0) {
                link.resetTuning();
                loadedScale.clear();
            } else if (entry - 1 < static_cast<int32_t>(scaleFiles.size())) {
                const scalefolder::ScaleFile& file = scaleFiles[static_cast<size_t>(entry - 1)];
                if (link.loadTuning(file.scale, file.map, tuningMessage)) loadedScale = file.scale;
            }
            break;  // the folder's line rescans it
        }
        case kTagControllerMenu:
            if (entry == 0 && isLearnable(lastTouched)) link.learnController(lastTouched);
            if (entry == 1 && isLearnable(lastTouched)) link.forgetController(lastTouched);
            if (entry == 2) link.cancelLearn();
            if (entry == 3) link.resetControllerMap();
            break;
        case kTagLearnMenu:
            if (entry == 0 && link.learningParameter() == learnTag)
                link.cancelLearn();
            else if (entry == 0)
                link.learnController(learnTag);
            if (entry == 1) link.forgetController(learnTag);
            if (entry == 2) link.resetControllerMap();
            break;
        default: return false;
    }
    fillPlayingMenus();
    return true;
}
