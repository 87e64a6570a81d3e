// The settings file on Linux and other POSIX systems.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Zoom.h"

namespace VSTGUI {
namespace zoomsetting {

namespace {
std::string settingsDirectory() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/tarvik";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/tarvik";
    return "";
}
}  // namespace

std::string settingsPath() {
    const std::string dir = settingsDirectory();
    return dir.empty() ? dir : dir + "/settings";
}

bool readSettings(std::string& text) {
    const std::string path = settingsPath();
    return !path.empty() && readAndClose(std::fopen(path.c_str(), "rb"), text);
}

bool writeSettings(const std::string& text) {
    const std::string dir = settingsDirectory();
    if (dir.empty()) return false;
    const std::string parent = dir.substr(0, dir.rfind('/'));
    ::mkdir(parent.c_str(), 0700);  // ~/.config may not exist yet
    ::mkdir(dir.c_str(), 0700);
    // Written aside and renamed over, so another instance reads the old file or the new one.
    const std::string path = dir + "/settings", temp = path + "." + std::to_string(::getpid()) + ".tmp";
    bool ok = writeAndClose(std::fopen(temp.c_str(), "wb"), text);
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace zoomsetting
}  // namespace VSTGUI
