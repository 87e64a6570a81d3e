#include "NameLookup.h"

#include <algorithm>
#include <cctype>

namespace hostkit {

namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A whole decimal number in [0, count), or -1.
int parseIndex(const std::string& text, size_t count) {
    if (text.empty() || text.size() > 9) return -1;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    const auto index = static_cast<size_t>(std::stoul(text));
    return index < count ? static_cast<int>(index) : -1;
}

}  // namespace

int findByNameOrNumber(const std::vector<std::string>& names, const std::string& nameOrNumber) {
    const auto exact = std::find(names.begin(), names.end(), nameOrNumber);
    if (exact != names.end()) return static_cast<int>(exact - names.begin());
    const auto folded = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
        return sameIgnoringCase(name, nameOrNumber);
    });
    if (folded != names.end()) return static_cast<int>(folded - names.begin());
    return parseIndex(nameOrNumber, names.size());
}

int findProgram(const PluginInstance& plugin, const std::string& nameOrNumber) {
    std::vector<std::string> names;
    const int count = plugin.ok() ? plugin.aeffect()->numPrograms : 0;
    for (int i = 0; i < count; ++i) names.push_back(plugin.programName(i));
    return findByNameOrNumber(names, nameOrNumber);
}

int findParameter(const PluginInstance& plugin, const std::string& nameOrNumber) {
    std::vector<std::string> names;
    const int count = plugin.ok() ? plugin.aeffect()->numParams : 0;
    for (int i = 0; i < count; ++i) names.push_back(plugin.text(effGetParamName, i));
    return findByNameOrNumber(names, nameOrNumber);
}

}  // namespace hostkit
