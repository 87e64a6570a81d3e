// Offscreen backend: no window; input comes from the frame's event entry
// points, and the back buffer is read directly.
#include "Offscreen.h"
#include "Platform.h"
#include "Zoom.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#include <stb/stb_image_write.h>

#include <vector>

namespace VSTGUI {

namespace {
class OffscreenFrame final : public PlatformFrame {
public:
    bool hasWindow() const override { return false; }
    void pumpEvents() override {}
    void present(const CRect&) override {}
    void popupChanged() override {}
};
}  // namespace

std::unique_ptr<PlatformFrame> PlatformFrame::create(CFrame*, void*) {
    return std::make_unique<OffscreenFrame>();
}

// No desktop: no scale asked for and no screen to fit.
zoomsetting::Desktop zoomsetting::desktopOf(void*) { return Desktop(); }

bool writePng(const CDrawContext& context, const char* path) {
    int w = context.getWidth(), h = context.getHeight();
    if (w <= 0 || h <= 0 || !path) return false;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    const uint32_t* p = context.getPixels();
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        rgb[3 * i] = static_cast<unsigned char>(p[i] >> 16);
        rgb[3 * i + 1] = static_cast<unsigned char>(p[i] >> 8);
        rgb[3 * i + 2] = static_cast<unsigned char>(p[i]);
    }
    return stbi_write_png(path, w, h, 3, rgb.data(), w * 3) != 0;
}

}  // namespace VSTGUI
