#include "CBitmap.h"

#include "Zoom.h"

namespace VSTGUI {

CBitmap::CBitmap(CCoord width, CCoord height, const unsigned char* rgb)
    : CBitmap(width, height, width, height, rgb) {}

CBitmap::CBitmap(CCoord width, CCoord height, CCoord unitWidth, CCoord unitHeight, const unsigned char* rgb)
    : width(std::max<CCoord>(width, 0)),
      height(std::max<CCoord>(height, 0)),
      unitWidth(unitWidth > 0 ? unitWidth : this->width),
      unitHeight(unitHeight > 0 ? unitHeight : this->height),
      pixels(static_cast<size_t>(this->width) * this->height, 0) {
    if (!rgb) return;
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
}

uint32_t CBitmap::getPixel(CCoord x, CCoord y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<size_t>(y) * width + x];
}

namespace {
// A unit offset into the bitmap in its own pixels, rounded to the nearest.
CCoord sourcePixels(CCoord units, CCoord pixelSize, CCoord unitSize) {
    if (pixelSize == unitSize) return units;
    const int64_t n = static_cast<int64_t>(units) * pixelSize * 2;
    const int64_t d = static_cast<int64_t>(unitSize) * 2;
    return static_cast<CCoord>(n >= 0 ? (n + unitSize) / d : -((-n + unitSize) / d));
}
}  // namespace

void CBitmap::draw(CDrawContext* context, const CRect& unitDest, const CPoint& offset) const {
    if (!context) return;
    const CRect dest = toPixels(unitDest, context->getZoom());
    const CPoint from(sourcePixels(offset.h, width, unitWidth), sourcePixels(offset.v, height, unitHeight));
    // Source area requested, limited to the bitmap; dest shrinks with it.
    CRect source(from.h, from.v, from.h + dest.width(), from.v + dest.height());
    CRect inside = source.intersected(CRect(0, 0, width, height));
    if (inside.isEmpty()) return;
    CPoint to(dest.left + inside.left - source.left, dest.top + inside.top - source.top);
    context->copyPixels(pixels.data(), width, inside, to);
}

}  // namespace VSTGUI
