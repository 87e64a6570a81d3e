#include "NameLookup.h"

#include <algorithm>
#include <cctype>

namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A whole decimal number in [0, count), or -1.
int parseIndex(const std::string& text, int count) {
    if (text.empty() || text.size() > 9) return -1;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    const int index = std::stoi(text);
    return index < count ? index : -1;
}

}  // namespace

int findByName(const std::vector<std::string>& names, const std::string& nameOrIndex) {
    const int count = static_cast<int>(names.size());
    for (int i = 0; i < count; ++i)
        if (names[static_cast<size_t>(i)] == nameOrIndex) return i;
    int match = -1;
    for (int i = 0; i < count; ++i) {
        if (!sameIgnoringCase(names[static_cast<size_t>(i)], nameOrIndex)) continue;
        if (match >= 0) return -1;  // ambiguous
        match = i;
    }
    return match >= 0 ? match : parseIndex(nameOrIndex, count);
}
