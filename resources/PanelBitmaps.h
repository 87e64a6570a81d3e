// The ten panel bitmaps, compiled in. Pixels are 24-bit RGB, rows top down,
// three bytes a pixel without padding. Any thread; the data is constant.
#pragma once

struct EmbeddedBitmap {
    int id;  // resource number: 104, 106, 107, 109, 110..113, 114, 118
    int width;
    int height;
    const unsigned char* rgb;
};

// nullptr for a number that is not a panel bitmap.
const EmbeddedBitmap* findPanelBitmap(int id);
