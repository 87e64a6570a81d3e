// A small anti-aliased rasteriser for the panel artwork: shapes given by
// signed distance (pixels, negative inside), filled with coverage from the
// distance at each pixel centre, and text with stb_truetype.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace panelart {

struct Color {
    float r = 0, g = 0, b = 0;  // 0..255
};
inline Color rgb(int hex) { return {float((hex >> 16) & 255), float((hex >> 8) & 255), float(hex & 255)}; }
inline Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Color scale(Color c, float k) { return {c.r * k, c.g * k, c.b * k}; }

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Color> pixels;
    Image() = default;
    Image(int w, int h, Color fill = {}) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    Color& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    const Color& at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    // Copies src (or its w x h part at sx, sy) to dx, dy, clipped.
    void blit(const Image& src, int dx, int dy, int sx = 0, int sy = 0, int w = -1, int h = -1);
    // 24-bit RGB bytes, rows top down.
    std::vector<unsigned char> rgbBytes() const;
};

using Distance = std::function<float(float x, float y)>;
using Paint = std::function<Color(float x, float y)>;

// Blends paint into img where dist < 0.5, by coverage times opacity, within
// the bounding box x0..x1, y0..y1 (pixels).
void fill(Image& img, const Distance& dist, const Paint& paint, float opacity, float x0, float y0, float x1, float y1);
void fillSolid(Image& img, const Distance& dist, Color c, float x0, float y0, float x1, float y1, float opacity = 1);

float circleDist(float x, float y, float cx, float cy, float r);
float roundRectDist(float x, float y, float x0, float y0, float x1, float y1, float radius);
float segmentDist(float x, float y, float ax, float ay, float bx, float by);  // to the segment itself

// Shorthands.
void fillRect(Image& img, float x0, float y0, float x1, float y1, Color c, float opacity = 1);
void fillRoundRect(Image& img, float x0, float y0, float x1, float y1, float radius, Color c, float opacity = 1);
void fillRoundRectGradient(Image& img, float x0, float y0, float x1, float y1, float radius, Color top,
                           Color bottom);
void strokeRoundRect(Image& img, float x0, float y0, float x1, float y1, float radius, float width, Color c,
                     float opacity = 1);
void fillCircle(Image& img, float cx, float cy, float r, Color c, float opacity = 1);
void drawLine(Image& img, float ax, float ay, float bx, float by, float width, Color c, float opacity = 1);
void fillTriangle(Image& img, float ax, float ay, float bx, float by, float cx, float cy, Color c);

class Font {
public:
    explicit Font(const std::string& path);  // exits with a message if unreadable
    float textWidth(const std::string& text, float size, float tracking = 0) const;
    // Draws text with its baseline at y; align -1 left at x, 0 centred on x, 1 right at x.
    void draw(Image& img, const std::string& text, float x, float y, float size, Color c, int align = -1,
              float tracking = 0, float opacity = 1) const;

private:
    std::vector<unsigned char> data;
    struct Info;
    std::shared_ptr<Info> info;
};

}  // namespace panelart
