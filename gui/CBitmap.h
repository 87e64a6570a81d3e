// A bitmap made from 24-bit RGB pixel data (rows top down, 3 bytes a pixel,
// no padding), kept in the drawing context's pixel format for fast copies.
// It covers a size in panel units, its pixel size unless told otherwise: a
// picture drawn for a zoom covers the units of its 100 % original, and film
// strips keep their frames apart by the same proportion.
#pragma once

#include <vector>

#include "CDrawContext.h"

namespace VSTGUI {

class CBitmap {
public:
    CBitmap(CCoord width, CCoord height, const unsigned char* rgb);
    // width x height pixels covering unitWidth x unitHeight units.
    CBitmap(CCoord width, CCoord height, CCoord unitWidth, CCoord unitHeight, const unsigned char* rgb);

    CCoord getWidth() const { return unitWidth; }  // units
    CCoord getHeight() const { return unitHeight; }
    CCoord getPixelWidth() const { return width; }
    CCoord getPixelHeight() const { return height; }
    uint32_t getPixel(CCoord x, CCoord y) const;  // pixels

    // Copies the dest-sized area of the bitmap at offset into dest, opaque,
    // pixel for pixel (units mapped at the context's zoom). The part of dest
    // that falls outside the bitmap is left untouched.
    void draw(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint()) const;

private:
    CCoord width;
    CCoord height;
    CCoord unitWidth;
    CCoord unitHeight;
    std::vector<uint32_t> pixels;
};

}  // namespace VSTGUI
