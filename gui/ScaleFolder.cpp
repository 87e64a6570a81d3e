// The scale folder where there is a file system (Linux, Windows).
#include "ScaleFolder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "Zoom.h"

namespace VSTGUI {
namespace scalefolder {

std::string path() {
    const std::string settings = zoomsetting::settingsPath();
    const size_t slash = settings.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : settings.substr(0, slash + 1) + "tunings";
}

std::vector<ScaleFile> list(size_t most) {
    std::vector<ScaleFile> found;
    const std::string folder = path();
    std::error_code error;
    if (folder.empty()) return found;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension != ".scl" || !entry.is_regular_file(error)) continue;
        std::filesystem::path map = entry.path();
        map.replace_extension(".kbm");
        found.push_back({entry.path().string(), std::filesystem::exists(map, error) ? map.string() : ""});
    }
    std::sort(found.begin(), found.end(),
              [](const ScaleFile& a, const ScaleFile& b) { return a.scale < b.scale; });
    if (found.size() > most) found.resize(most);
    return found;
}

}  // namespace scalefolder
}  // namespace VSTGUI
