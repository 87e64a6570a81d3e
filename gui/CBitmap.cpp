#include "CBitmap.h"

namespace VSTGUI {

CBitmap::CBitmap(CCoord width, CCoord height, const unsigned char* rgb)
    : width(std::max<CCoord>(width, 0)), height(std::max<CCoord>(height, 0)),
      pixels(static_cast<size_t>(this->width) * this->height, 0) {
    if (!rgb) return;
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
}

uint32_t CBitmap::getPixel(CCoord x, CCoord y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<size_t>(y) * width + x];
}

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& offset) const {
    if (!context) return;
    // Source area requested, limited to the bitmap; dest shrinks with it.
    CRect source(offset.h, offset.v, offset.h + dest.width(), offset.v + dest.height());
    CRect inside = source.intersected(CRect(0, 0, width, height));
    if (inside.isEmpty()) return;
    CPoint to(dest.left + inside.left - source.left, dest.top + inside.top - source.top);
    context->copyPixels(pixels.data(), width, inside, to);
}

}  // namespace VSTGUI
