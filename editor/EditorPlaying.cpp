// What a player sets from the panel: MIDI learn (a right-click on a
// control, or the option menu), the sustain pedal option and the tuning,
// whose scales the option menu lists from the user's tunings folder.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "PanelEditor.h"
#include "Zoom.h"

using namespace VSTGUI;
using namespace editorlayout;

namespace {

constexpr int32_t kMaxListedScales = 64;

// Beside the settings file: $XDG_CONFIG_HOME/tarvik/tunings (else
// ~/.config/tarvik/tunings), %APPDATA%\Tarvik\tunings on Windows.
std::string tuningsFolder() {
    const std::string settings = zoomsetting::settingsPath();
    const size_t slash = settings.find_last_of("/\\");
    if (slash == std::string::npos) return "";
    return settings.substr(0, slash + 1) + "tunings";
}

bool endsWith(std::string name, const char* ending) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string end(ending);
    return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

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
        scaleFiles.clear();
        const std::string folder = tuningsFolder();
        std::error_code error;
        if (!folder.empty())
            for (const auto& entry : std::filesystem::directory_iterator(folder, error))
                if (entry.is_regular_file(error) && endsWith(entry.path().filename().string(), ".scl"))
                    scaleFiles.push_back(entry.path().string());
        std::sort(scaleFiles.begin(), scaleFiles.end());
        if (scaleFiles.size() > static_cast<size_t>(kMaxListedScales)) scaleFiles.resize(kMaxListedScales);
        const std::string current = link.tuningName();
        tuningMenu->addEntry("12-TET");
        tuningMenu->checkEntry(0, current.empty());
        bool shown = current.empty();
        for (const std::string& path : scaleFiles) {
            std::string text = std::filesystem::path(path).filename().string();
            if (std::filesystem::exists(std::filesystem::path(path).replace_extension(".kbm"), error))
                text += " with its .kbm";
            tuningMenu->addEntry(text.c_str());
            if (!current.empty() && path == loadedScale) {
                tuningMenu->checkEntry(tuningMenu->getNbEntries() - 1, true);
                shown = true;
            }
        }
        if (!shown) {  // the tuning a saved state brought
            tuningMenu->addEntry(current.c_str());
            tuningMenu->checkEntry(tuningMenu->getNbEntries() - 1, true);
        }
        tuningMenu->addEntry(
            ("Scales (.scl, .kbm beside) from " + (folder.empty() ? "nowhere" : folder)).c_str());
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
                const std::string& scale = scaleFiles[static_cast<size_t>(entry - 1)];
                std::string map = std::filesystem::path(scale).replace_extension(".kbm").string();
                std::error_code error;
                if (!std::filesystem::exists(map, error)) map.clear();
                if (link.loadTuning(scale, map, tuningMessage))
                    loadedScale = scale;
                else
                    std::fprintf(stderr, "Tarvik: %s\n", tuningMessage.c_str());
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
