#include "Zoom.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace VSTGUI {

bool isZoomLevel(int percent) {
    for (int level : kZoomLevels)
        if (level == percent) return true;
    return false;
}

CCoord toPixels(CCoord units, int zoom) {
    const int64_t n = static_cast<int64_t>(units) * zoom;
    return static_cast<CCoord>(n >= 0 ? (n + 50) / 100 : -((-n + 50) / 100));
}

CRect toPixels(const CRect& r, int zoom) {
    if (zoom == 100) return r;
    return CRect(toPixels(r.left, zoom), toPixels(r.top, zoom), toPixels(r.right, zoom),
                 toPixels(r.bottom, zoom));
}

CCoord toUnits(CCoord pixels, int zoom) {
    if (zoom == 100 || zoom <= 0) return pixels;
    const int64_t n = static_cast<int64_t>(pixels) * 100;
    CCoord u = static_cast<CCoord>(n >= 0 ? n / zoom : -((-n + zoom - 1) / zoom));
    while (toPixels(u + 1, zoom) <= pixels) ++u;
    while (toPixels(u, zoom) > pixels) --u;
    return u;
}

CPoint toUnits(const CPoint& p, int zoom) { return CPoint(toUnits(p.h, zoom), toUnits(p.v, zoom)); }

namespace zoomsetting {

namespace {
const char kKey[] = "zoom=";
}

int parse(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    int found = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, sizeof kKey - 1, kKey) != 0) continue;
        const std::string value = line.substr(sizeof kKey - 1);
        char* end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        const bool whole = !value.empty() && end && *end == 0 && value[0] >= '0' && value[0] <= '9';
        found = whole && n <= 1000 && isZoomLevel(static_cast<int>(n)) ? static_cast<int>(n) : 0;
    }
    return found;
}

std::string withZoom(const std::string& text, int zoom) {
    std::istringstream lines(text);
    std::string line, out;
    while (std::getline(lines, line)) {
        std::string bare = line;
        if (!bare.empty() && bare.back() == '\r') bare.pop_back();
        if (bare.compare(0, sizeof kKey - 1, kKey) == 0) continue;
        out += line + "\n";
    }
    return out + kKey + std::to_string(zoom) + "\n";
}

int nearestLevel(double percent) {
    int pick = kZoomLevels[0];
    for (int level : kZoomLevels)
        if (std::fabs(level - percent) < std::fabs(pick - percent)) pick = level;
    return pick;
}

int fitting(int desktopPercent, CCoord screenWidth, CCoord screenHeight, CCoord panelWidth,
            CCoord panelHeight) {
    int pick = nearestLevel(desktopPercent);
    auto fits = [&](int level) {
        return (screenWidth <= 0 || toPixels(panelWidth, level) <= screenWidth) &&
               (screenHeight <= 0 || toPixels(panelHeight, level) <= screenHeight);
    };
    while (pick > kZoomLevels[0] && !fits(pick)) pick = pick == 200 ? 150 : 100;
    return pick;
}

int chosen(void* parentWindow, CCoord panelWidth, CCoord panelHeight, int hostPercent) {
    std::string text;
    if (readSettings(text))
        if (int saved = parse(text)) return saved;
    Desktop d = desktopOf(parentWindow);
    if (hostPercent > 0) d.percent = hostPercent;
    return fitting(d.percent, d.width, d.height, panelWidth, panelHeight);
}

bool readAndClose(std::FILE* file, std::string& text) {
    if (!file) return false;
    char buffer[1024];
    text.clear();
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < 65536)
        text.append(buffer, n);
    std::fclose(file);
    return true;
}

bool writeAndClose(std::FILE* file, const std::string& text) {
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

bool save(int zoom) {
    if (!isZoomLevel(zoom)) return false;
    std::string text;
    if (!readSettings(text)) text.clear();
    return writeSettings(withZoom(text, zoom));
}

}  // namespace zoomsetting
}  // namespace VSTGUI
