#include "CDrawContext.h"

#include <cmath>
#include <cstdlib>

#include "Font.h"
#include "Zoom.h"

namespace VSTGUI {

namespace {
const CFontDesc fontBig{"Arial", 14};
const CFontDesc fontNormal{"Arial", 12};
const CFontDesc fontSmall{"Arial", 11};
const CFontDesc fontVerySmall{"Arial", 9};

uint32_t pack(const CColor& c) { return (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue; }
}  // namespace

const CFontRef kNormalFontBig = &fontBig;
const CFontRef kNormalFont = &fontNormal;
const CFontRef kNormalFontSmall = &fontSmall;
const CFontRef kNormalFontVerySmall = &fontVerySmall;

CDrawContext::CDrawContext(CCoord width, CCoord height, int zoom)
    : width(std::max<CCoord>(width, 0)),
      height(std::max<CCoord>(height, 0)),
      zoom(zoom > 0 ? zoom : 100),
      pixels(static_cast<size_t>(this->width) * this->height, 0),
      font(kNormalFont) {
    resetClipRect();
}

uint32_t CDrawContext::getPixel(CCoord x, CCoord y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<size_t>(y) * width + x];
}

CColor CDrawContext::getPixelColor(CCoord x, CCoord y) const {
    uint32_t p = getPixel(x, y);
    return CColor{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
}

void CDrawContext::setClipRect(const CRect& newClip) {
    clip = toPixels(newClip, zoom).intersected(CRect(0, 0, width, height));
}

void CDrawContext::intersectClip(const CRect& units) { clip = clip.intersected(toPixels(units, zoom)); }

int CDrawContext::fontPixels() const { return static_cast<int>(toPixels(font->size, zoom)); }

CCoord CDrawContext::penPixels() const { return std::max<CCoord>(1, zoom / 100); }

void CDrawContext::blendPixel(CCoord x, CCoord y, const CColor& c, int coverage) {
    if (!clip.pointInside(CPoint(x, y))) return;
    int a = c.alpha * coverage / 255;
    if (a <= 0) return;
    uint32_t& p = pixels[static_cast<size_t>(y) * width + x];
    if (a >= 255) {
        p = pack(c);
        return;
    }
    auto mix = [a](uint32_t under, uint8_t over) { return (under * (255 - a) + over * a + 127) / 255; };
    uint32_t r = mix((p >> 16) & 0xff, c.red), g = mix((p >> 8) & 0xff, c.green), b = mix(p & 0xff, c.blue);
    p = (r << 16) | (g << 8) | b;
}

void CDrawContext::fillPixels(const CRect& pixelRect) {
    CRect r = pixelRect.intersected(clip);
    for (CCoord y = r.top; y < r.bottom; ++y)
        for (CCoord x = r.left; x < r.right; ++x) blendPixel(x, y, fillColor, 255);
}

void CDrawContext::fillRect(const CRect& rect) { fillPixels(toPixels(rect, zoom)); }

void CDrawContext::drawRect(const CRect& unitRect, CDrawStyle style) {
    if (unitRect.isEmpty()) return;
    if (style != kDrawStroke) fillRect(unitRect);
    if (style == kDrawFilled) return;
    const CRect rect = toPixels(unitRect, zoom);
    const CCoord pen = std::min({penPixels(), rect.width(), rect.height()});
    CColor saved = fillColor;
    fillColor = frameColor;
    fillPixels(CRect(rect.left, rect.top, rect.right, rect.top + pen));
    if (rect.height() > pen) fillPixels(CRect(rect.left, rect.bottom - pen, rect.right, rect.bottom));
    fillPixels(CRect(rect.left, rect.top + pen, rect.left + pen, rect.bottom - pen));
    if (rect.width() > pen)
        fillPixels(CRect(rect.right - pen, rect.top + pen, rect.right, rect.bottom - pen));
    fillColor = saved;
}

void CDrawContext::drawLine(const CPoint& unitFrom, const CPoint& unitTo) {
    // A pen of one unit's whole pixels, its top-left corner on the line.
    const CPoint from(toPixels(unitFrom.h, zoom), toPixels(unitFrom.v, zoom));
    const CPoint to(toPixels(unitTo.h, zoom), toPixels(unitTo.v, zoom));
    const CCoord pen = penPixels();
    CCoord x = from.h, y = from.v;
    CCoord dx = std::abs(to.h - x), dy = -std::abs(to.v - y);
    CCoord sx = x < to.h ? 1 : -1, sy = y < to.v ? 1 : -1;
    CCoord err = dx + dy;
    for (;;) {
        for (CCoord py = 0; py < pen; ++py)
            for (CCoord px = 0; px < pen; ++px) blendPixel(x + px, y + py, frameColor, 255);
        if (x == to.h && y == to.v) break;
        CCoord e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void CDrawContext::copyPixels(const uint32_t* source, CCoord sourceStride, const CRect& sourceArea,
                              const CPoint& dest) {
    CRect target(dest.h, dest.v, dest.h + sourceArea.width(), dest.v + sourceArea.height());
    CRect r = target.intersected(clip);
    for (CCoord y = r.top; y < r.bottom; ++y) {
        const uint32_t* row = source + static_cast<size_t>(sourceArea.top + y - dest.v) * sourceStride;
        for (CCoord x = r.left; x < r.right; ++x)
            pixels[static_cast<size_t>(y) * width + x] = row[sourceArea.left + x - dest.h];
    }
}

CCoord CDrawContext::getStringWidth(const char* text) const {
    if (!text) return 0;
    const float pixels = font::measure(text, fontPixels()).width;
    return static_cast<CCoord>(std::lround(zoom == 100 ? pixels : pixels * 100.0f / zoom));
}

void CDrawContext::drawString(const char* text, const CRect& unitRect, CHoriTxtAlign align) {
    if (!text || !*text || unitRect.isEmpty()) return;
    const CRect rect = toPixels(unitRect, zoom);
    const int size = fontPixels();
    font::TextMetrics m = font::measure(text, size);
    float x = static_cast<float>(rect.left);
    if (align == kCenterText)
        x += (rect.width() - m.width) * 0.5f;
    else if (align == kRightText)
        x += rect.width() - m.width;
    // Centre the font's ascent+descent box, the way GDI centres a line.
    float baseline = rect.top + (rect.height() - (m.ascent + m.descent)) * 0.5f + m.ascent;
    x = std::round(x);
    baseline = std::round(baseline);
    CRect saved = clip;
    clip = clip.intersected(rect);
    font::render(text, size, x, baseline,
                 [this](int px, int py, int coverage) { blendPixel(px, py, fontColor, coverage); });
    clip = saved;
}

}  // namespace VSTGUI
