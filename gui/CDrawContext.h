// Software drawing into one pixel buffer (0x00RRGGBB per pixel, rows top
// down), which the backends show as it is. Drawing is given in panel units
// and lands at the context's zoom (Zoom.h); the pixel accessors are in
// pixels. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "GuiTypes.h"

namespace VSTGUI {

enum CDrawStyle { kDrawStroke = 0, kDrawFilled, kDrawFilledAndStroked };

class CDrawContext {
public:
    // width x height pixels, drawn at zoom percent.
    CDrawContext(CCoord width, CCoord height, int zoom = 100);

    CCoord getWidth() const { return width; }  // pixels
    CCoord getHeight() const { return height; }
    int getZoom() const { return zoom; }
    uint32_t* getPixels() { return pixels.data(); }
    const uint32_t* getPixels() const { return pixels.data(); }
    // 0x00RRGGBB; 0 outside the buffer.
    uint32_t getPixel(CCoord x, CCoord y) const;
    CColor getPixelColor(CCoord x, CCoord y) const;

    // Every drawing operation stays inside the clip rectangle (units; kept in pixels).
    void setClipRect(const CRect& clip);
    void resetClipRect() { clip = CRect(0, 0, width, height); }
    const CRect& getClipPixels() const { return clip; }
    void setClipPixels(const CRect& pixels) { clip = pixels.intersected(CRect(0, 0, width, height)); }
    // Narrows the clip to its overlap with units.
    void intersectClip(const CRect& units);

    void setFillColor(const CColor& c) { fillColor = c; }
    void setFrameColor(const CColor& c) { frameColor = c; }
    void setFontColor(const CColor& c) { fontColor = c; }
    void setFont(CFontRef f) { font = f; }
    CFontRef getFont() const { return font; }

    // Fill blends by the fill colour's alpha (255 = opaque); the stroke is a
    // frame of one unit's whole pixels (at least one) on the rectangle's inner edge.
    void fillRect(const CRect& rect);
    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroke);
    void drawLine(const CPoint& from, const CPoint& to);
    // Copies width x height RGB pixels (0x00RRGGBB) to dest, opaque; pixels.
    void copyPixels(const uint32_t* source, CCoord sourceStride, const CRect& sourceArea, const CPoint& dest);

    // Anti-aliased text in the font colour, vertically centred in rect; the
    // font is rasterised at its size times the zoom.
    void drawString(const char* text, const CRect& rect, CHoriTxtAlign align = kCenterText);
    // Units, rounded to the nearest.
    CCoord getStringWidth(const char* text) const;

private:
    void blendPixel(CCoord x, CCoord y, const CColor& c, int coverage);
    void fillPixels(const CRect& pixelRect);
    int fontPixels() const;
    CCoord penPixels() const;

    CCoord width;
    CCoord height;
    int zoom;
    std::vector<uint32_t> pixels;
    CRect clip;
    CColor fillColor = kWhiteCColor;
    CColor frameColor = kBlackCColor;
    CColor fontColor = kWhiteCColor;
    CFontRef font;
};

}  // namespace VSTGUI
