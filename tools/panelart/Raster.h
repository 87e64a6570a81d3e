// A small anti-aliased rasteriser for the panel artwork: shapes given by
// signed distance (panel units, negative inside), filled with coverage from
// the distance at each pixel centre, and text with stb_truetype. An image
// drawn at scale k has k pixels to a panel unit; shapes and text are
// rasterised at that size, not stretched.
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

// Pixels of a length in panel units at scale k; every edge of the panel's
// pieces is placed with it, so pieces drawn apart meet where the editor puts them.
inline int px(float units, float k) { return int(std::lround(units * k)); }

struct Image {
    int width = 0;   // pixels
    int height = 0;  // pixels
    float k = 1;     // pixels per panel unit
    std::vector<Color> pixels;
    Image() = default;
    Image(int w, int h, Color fill = {}) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    // units.w x units.h panel units at scale k.
    static Image scaled(int w, int h, float k, Color fill = {}) {
        Image img(px(float(w), k), px(float(h), k), fill);
        img.k = k;
        return img;
    }
    Color& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    const Color& at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    // Copies src (or its w x h part at sx, sy) to dx, dy, clipped; pixels.
    void blit(const Image& src, int dx, int dy, int sx = 0, int sy = 0, int w = -1, int h = -1);
    // 24-bit RGB bytes, rows top down.
    std::vector<unsigned char> rgbBytes() const;
};

using Distance = std::function<float(float x, float y)>;
using Paint = std::function<Color(float x, float y)>;

// Blends paint into img where dist is under half a pixel, by coverage times
// opacity, within the bounding box x0..x1, y0..y1 (panel units).
void fill(Image& img, const Distance& dist, const Paint& paint, float opacity, float x0, float y0, float x1,
          float y1);
void fillSolid(Image& img, const Distance& dist, Color c, float x0, float y0, float x1, float y1,
               float opacity = 1);

float circleDist(float x, float y, float cx, float cy, float r);
float roundRectDist(float x, float y, float x0, float y0, float x1, float y1, float radius);
float segmentDist(float x, float y, float ax, float ay, float bx, float by);  // to the segment itself

// Shorthands.
void fillRect(Image& img, float x0, float y0, float x1, float y1, Color c, float opacity = 1);
void fillRoundRect(Image& img, float x0, float y0, float x1, float y1, float radius, Color c,
                   float opacity = 1);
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
    // In the units of size and tracking.
    float textWidth(const std::string& text, float size, float tracking = 0) const;
    // Draws text with its baseline at y; align -1 left at x, 0 centred on x, 1 right at x.
    // Panel units, rasterised at the image's scale.
    void draw(Image& img, const std::string& text, float x, float y, float size, Color c, int align = -1,
              float tracking = 0, float opacity = 1) const;

private:
    std::vector<unsigned char> data;
    struct Info;
    std::shared_ptr<Info> info;
};

}  // namespace panelart
