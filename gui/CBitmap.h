// A bitmap made from 24-bit RGB pixel data (rows top down, 3 bytes a pixel,
// no padding), kept in the drawing context's pixel format for fast copies.
#pragma once

#include "CDrawContext.h"

#include <vector>

namespace VSTGUI {

class CBitmap {
public:
    CBitmap(CCoord width, CCoord height, const unsigned char* rgb);

    CCoord getWidth() const { return width; }
    CCoord getHeight() const { return height; }
    uint32_t getPixel(CCoord x, CCoord y) const;

    // Copies the dest-sized area of the bitmap at offset into dest, opaque.
    // The part of dest that falls outside the bitmap is left untouched.
    void draw(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint()) const;

private:
    CCoord width;
    CCoord height;
    std::vector<uint32_t> pixels;
};

}  // namespace VSTGUI
