// The panel bitmaps at 100, 150 and 200 %, compiled in. Pixels are 24-bit
// RGB, rows top down, three bytes a pixel without padding. Any thread; the
// data is constant.
#pragma once

struct EmbeddedBitmap {
    int id;  // resource number, see panelBitmapId
    int width;
    int height;
    int unitWidth;  // the 100 % picture's size: the panel units the bitmap covers
    int unitHeight;
    const unsigned char* rgb;
};

// The zooms the artwork is drawn at, in percent.
constexpr int kPanelZooms[] = {100, 150, 200};

// The resource number of the picture of 100 % bitmap `id` (104, 106, 107,
// 109, 110..113, 114, 118) at zoom percent: id at 100 %, id + 1000 at 150 %,
// id + 2000 at 200 %; 0 for another zoom.
constexpr int panelBitmapId(int id, int zoom) {
    return zoom == 100 ? id : zoom == 150 ? id + 1000 : zoom == 200 ? id + 2000 : 0;
}

// nullptr for a number that is not a panel bitmap.
const EmbeddedBitmap* findPanelBitmap(int id);
