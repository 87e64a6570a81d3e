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
    FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[1024];
    text.clear();
    size_t n;
    // A settings file is small; anything past 64 KiB is not ours.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < 65536) text.append(buffer, n);
    std::fclose(f);
    return true;
}

bool writeSettings(const std::string& text) {
    const std::string dir = settingsDirectory();
    if (dir.empty()) return false;
    const std::string parent = dir.substr(0, dir.rfind('/'));
    ::mkdir(parent.c_str(), 0700);  // ~/.config may not exist yet
    ::mkdir(dir.c_str(), 0700);
    // Written aside and renamed over, so another instance reads the old file or the new one.
    const std::string path = dir + "/settings", temp = path + "." + std::to_string(::getpid()) + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace zoomsetting
}  // namespace VSTGUI
