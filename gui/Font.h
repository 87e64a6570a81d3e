// Glyph rasterising with the embedded sans-serif font. Internal to the kit.
#pragma once

#include <cstdint>

namespace VSTGUI {
namespace font {

struct TextMetrics {
    float width;    // pixels
    float ascent;   // pixels above the baseline
    float descent;  // pixels below the baseline, positive
};

TextMetrics measure(const char* text, int pixelSize);

// Calls plot(x, y, coverage 0..255) for every covered pixel of text laid out
// with its baseline at (x, baseline).
template <typename Plot>
void render(const char* text, int pixelSize, float x, float baseline, Plot&& plot);

// Non-template core of render: one glyph at a time into a scratch buffer.
using PlotFunction = void (*)(void* user, int x, int y, int coverage);
void renderText(const char* text, int pixelSize, float x, float baseline, PlotFunction plot, void* user);

template <typename Plot>
void render(const char* text, int pixelSize, float x, float baseline, Plot&& plot) {
    renderText(
        text, pixelSize, x, baseline,
        [](void* user, int px, int py, int coverage) { (*static_cast<Plot*>(user))(px, py, coverage); },
        &plot);
}

}  // namespace font
}  // namespace VSTGUI
