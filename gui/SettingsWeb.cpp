// The settings file in the browser: the page keeps the text (in its own
// storage) and hands it over before the panel opens; writes are kept here
// for the page to pick up.
#include "ScaleFolder.h"
#include "Web.h"
#include "Zoom.h"

namespace VSTGUI {
namespace zoomsetting {

namespace {
std::string settings;
}  // namespace

std::string settingsPath() { return "browser storage"; }

bool readSettings(std::string& text) {
    text = settings;
    return !settings.empty();
}

bool writeSettings(const std::string& text) {
    settings = text;
    return true;
}

}  // namespace zoomsetting

// The page keeps no scale files.
namespace scalefolder {
std::string path() { return ""; }
std::vector<ScaleFile> list(size_t) { return {}; }
}  // namespace scalefolder

const std::string& web::settingsText() { return zoomsetting::settings; }
void web::setSettingsText(const std::string& text) { zoomsetting::settings = text; }

}  // namespace VSTGUI
