// The panel bitmaps in the browser build: the page fetches the PNG files
// (web-panel-pictures writes them from the same artwork) and hands each
// one's pixels over before the panel opens.
#include <memory>
#include <vector>

#include "PanelBitmaps.h"
#include "WebInstance.h"

namespace {

struct HeldBitmap {
    EmbeddedBitmap bitmap;
    std::unique_ptr<unsigned char[]> pixels;
};

std::vector<HeldBitmap>& held() {
    static std::vector<HeldBitmap> bitmaps;
    return bitmaps;
}

}  // namespace

const EmbeddedBitmap* findPanelBitmap(int id) {
    for (const HeldBitmap& b : held())
        if (b.bitmap.id == id) return &b.bitmap;
    return nullptr;
}

// Room for bitmap id's RGB pixels (three bytes a pixel, rows top down),
// which the page writes before the panel opens; null for a bad size or an
// id already given.
TARVIK_EXPORT("tarvik_panel_add_bitmap")
unsigned char* tarvikPanelAddBitmap(int32_t id, int32_t width, int32_t height, int32_t unitWidth,
                                    int32_t unitHeight) {
    constexpr int32_t kLargest = 4096;  // pixels along an edge; the artwork's longest strip is 13468
    if (findPanelBitmap(id) != nullptr || width <= 0 || height <= 0 || width > kLargest ||
        height > 4 * kLargest)
        return nullptr;
    HeldBitmap b;
    b.pixels.reset(new unsigned char[static_cast<size_t>(width) * static_cast<size_t>(height) * 3]);
    b.bitmap = EmbeddedBitmap{id, width, height, unitWidth, unitHeight, b.pixels.get()};
    held().push_back(std::move(b));
    return held().back().pixels.get();
}
