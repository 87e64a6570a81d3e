#include "TuningFiles.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace {

bool readText(const std::string& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    if (text.size() > kMaxTuningFileBytes) {
        error = path + ": larger than any scale or keyboard map (" +
                std::to_string(kMaxTuningFileBytes >> 20) + " MiB at most)";
        return false;
    }
    if (text.empty()) {
        error = path + ": the file is empty";
        return false;
    }
    return true;
}

}  // namespace

tuning::Parsed<tuning::Tuning> readTuningFiles(const std::string& scalePath, const std::string& mapPath) {
    tuning::Parsed<tuning::Tuning> result;
    std::string scale, map;
    if (!readText(scalePath, scale, result.error)) return result;
    if (!mapPath.empty() && !readText(mapPath, map, result.error)) return result;
    const size_t slash = scalePath.find_last_of("/\\");
    const std::string scaleName = slash == std::string::npos ? scalePath : scalePath.substr(slash + 1);
    result = tuning::tuningFromTexts(scalePath, scale, mapPath, map);
    if (result.ok() && result.value.name == scalePath) result.value.name = scaleName;
    return result;
}

void splitTuningOption(const std::string& option, std::string& scalePath, std::string& mapPath) {
    scalePath = option;
    mapPath.clear();
    const size_t comma = option.rfind(',');
    if (comma == std::string::npos || option.size() - comma <= 4) return;
    std::string end = option.substr(option.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
    if (end != ".kbm") return;
    scalePath = option.substr(0, comma);
    mapPath = option.substr(comma + 1);
}
