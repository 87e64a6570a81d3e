#include "Raster.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace panelart {

void Image::blit(const Image& src, int dx, int dy, int sx, int sy, int w, int h) {
    if (w < 0) w = src.width - sx;
    if (h < 0) h = src.height - sy;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int tx = dx + x, ty = dy + y, fx = sx + x, fy = sy + y;
            if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
            if (fx < 0 || fy < 0 || fx >= src.width || fy >= src.height) continue;
            at(tx, ty) = src.at(fx, fy);
        }
}

std::vector<unsigned char> Image::rgbBytes() const {
    std::vector<unsigned char> out(pixels.size() * 3);
    auto q = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 255.0f))); };
    for (size_t i = 0; i < pixels.size(); ++i) {
        out[3 * i] = q(pixels[i].r);
        out[3 * i + 1] = q(pixels[i].g);
        out[3 * i + 2] = q(pixels[i].b);
    }
    return out;
}

void fill(Image& img, const Distance& dist, const Paint& paint, float opacity, float x0, float y0, float x1,
          float y1) {
    const float k = img.k;
    int ix0 = std::max(0, int(std::floor(x0 * k - 1))), iy0 = std::max(0, int(std::floor(y0 * k - 1)));
    int ix1 = std::min(img.width, int(std::ceil(x1 * k + 1))),
        iy1 = std::min(img.height, int(std::ceil(y1 * k + 1)));
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            float px = (x + 0.5f) / k, py = (y + 0.5f) / k;
            float cover = std::clamp(0.5f - dist(px, py) * k, 0.0f, 1.0f) * opacity;
            if (cover <= 0) continue;
            img.at(x, y) = mix(img.at(x, y), paint(px, py), cover);
        }
}

void fillSolid(Image& img, const Distance& dist, Color c, float x0, float y0, float x1, float y1,
               float opacity) {
    fill(
        img, dist, [c](float, float) { return c; }, opacity, x0, y0, x1, y1);
}

float circleDist(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

float roundRectDist(float x, float y, float x0, float y0, float x1, float y1, float radius) {
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float segmentDist(float x, float y, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

void fillRect(Image& img, float x0, float y0, float x1, float y1, Color c, float opacity) {
    fillRoundRect(img, x0, y0, x1, y1, 0, c, opacity);
}

void fillRoundRect(Image& img, float x0, float y0, float x1, float y1, float radius, Color c, float opacity) {
    fillSolid(
        img, [=](float x, float y) { return roundRectDist(x, y, x0, y0, x1, y1, radius); }, c, x0, y0, x1, y1,
        opacity);
}

void fillRoundRectGradient(Image& img, float x0, float y0, float x1, float y1, float radius, Color top,
                           Color bottom) {
    fill(
        img, [=](float x, float y) { return roundRectDist(x, y, x0, y0, x1, y1, radius); },
        [=](float, float y) { return mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f)); }, 1, x0,
        y0, x1, y1);
}

void strokeRoundRect(Image& img, float x0, float y0, float x1, float y1, float radius, float width, Color c,
                     float opacity) {
    float inset = width * 0.5f;
    fillSolid(
        img,
        [=](float x, float y) {
            return std::fabs(roundRectDist(x, y, x0 + inset, y0 + inset, x1 - inset, y1 - inset,
                                           std::max(radius - inset, 0.0f))) -
                   inset;
        },
        c, x0, y0, x1, y1, opacity);
}

void fillCircle(Image& img, float cx, float cy, float r, Color c, float opacity) {
    fillSolid(
        img, [=](float x, float y) { return circleDist(x, y, cx, cy, r); }, c, cx - r, cy - r, cx + r, cy + r,
        opacity);
}

void drawLine(Image& img, float ax, float ay, float bx, float by, float width, Color c, float opacity) {
    float h = width * 0.5f;
    fillSolid(
        img, [=](float x, float y) { return segmentDist(x, y, ax, ay, bx, by) - h; }, c, std::min(ax, bx) - h,
        std::min(ay, by) - h, std::max(ax, bx) + h, std::max(ay, by) + h, opacity);
}

void fillTriangle(Image& img, float ax, float ay, float bx, float by, float cx, float cy, Color c) {
    if ((bx - ax) * (cy - ay) - (by - ay) * (cx - ax) < 0) {
        std::swap(bx, cx);
        std::swap(by, cy);
    }
    // Signed distance to each edge's line, negative on the inner side.
    auto side = [](float px, float py, float x0, float y0, float x1, float y1) {
        float dx = x1 - x0, dy = y1 - y0;
        return ((px - x0) * dy - (py - y0) * dx) / std::hypot(dx, dy);
    };
    fillSolid(
        img,
        [=](float x, float y) {
            return std::max(
                {side(x, y, ax, ay, bx, by), side(x, y, bx, by, cx, cy), side(x, y, cx, cy, ax, ay)});
        },
        c, std::min({ax, bx, cx}), std::min({ay, by, cy}), std::max({ax, bx, cx}), std::max({ay, by, cy}));
}

struct Font::Info {
    stbtt_fontinfo font;
};

Font::Font(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    info = std::make_shared<Info>();
    if (data.empty() ||
        !stbtt_InitFont(&info->font, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
        std::fprintf(stderr, "panelart: cannot read font %s\n", path.c_str());
        std::exit(1);
    }
}

float Font::textWidth(const std::string& text, float size, float tracking) const {
    float s = stbtt_ScaleForMappingEmToPixels(&info->font, size), w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int adv, lsb;
        stbtt_GetCodepointHMetrics(&info->font, (unsigned char)text[i], &adv, &lsb);
        w += adv * s + (i + 1 < text.size() ? tracking : 0);
        if (i + 1 < text.size())
            w += s * stbtt_GetCodepointKernAdvance(&info->font, (unsigned char)text[i],
                                                   (unsigned char)text[i + 1]);
    }
    return w;
}

void Font::draw(Image& img, const std::string& text, float x, float y, float size, Color c, int align,
                float tracking, float opacity) const {
    size *= img.k;
    tracking *= img.k;
    float s = stbtt_ScaleForMappingEmToPixels(&info->font, size);
    float pen = x * img.k;
    if (align == 0) pen -= textWidth(text, size, tracking) * 0.5f;
    if (align > 0) pen -= textWidth(text, size, tracking);
    pen = std::round(pen * 3) / 3;
    float base = std::round(y * img.k);
    std::vector<unsigned char> glyph;
    for (size_t i = 0; i < text.size(); ++i) {
        int cp = (unsigned char)text[i];
        float fx = std::floor(pen), shift = pen - fx;
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBoxSubpixel(&info->font, cp, s, s, shift, 0, &x0, &y0, &x1, &y1);
        int w = x1 - x0, h = y1 - y0;
        if (w > 0 && h > 0) {
            glyph.assign(size_t(w) * h, 0);
            stbtt_MakeCodepointBitmapSubpixel(&info->font, glyph.data(), w, h, w, s, s, shift, 0, cp);
            for (int gy = 0; gy < h; ++gy)
                for (int gx = 0; gx < w; ++gx) {
                    int px = int(fx) + x0 + gx, py = int(base) + y0 + gy;
                    if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
                    float a = glyph[size_t(gy) * w + gx] / 255.0f * opacity;
                    if (a > 0) img.at(px, py) = mix(img.at(px, py), c, a);
                }
        }
        int adv, lsb;
        stbtt_GetCodepointHMetrics(&info->font, cp, &adv, &lsb);
        pen += adv * s + tracking;
        if (i + 1 < text.size())
            pen += s * stbtt_GetCodepointKernAdvance(&info->font, cp, (unsigned char)text[i + 1]);
    }
}

}  // namespace panelart
