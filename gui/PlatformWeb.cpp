// Web backend: the window is a canvas on the page, which the page fills
// from the RGBA mirror kept here; input comes from the page through the
// frame's event entry points. One panel window at a time.
#include <vector>

#include "CPopupMenu.h"
#include "Platform.h"
#include "Web.h"
#include "Zoom.h"

namespace VSTGUI {

namespace {

void toRgba(const uint32_t* source, size_t count, uint8_t* rgba) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = source[i];
        rgba[4 * i] = static_cast<uint8_t>(p >> 16);
        rgba[4 * i + 1] = static_cast<uint8_t>(p >> 8);
        rgba[4 * i + 2] = static_cast<uint8_t>(p);
        rgba[4 * i + 3] = 255;
    }
}

class WebFrame;
WebFrame* current = nullptr;
zoomsetting::Desktop desktop;

class WebFrame final : public PlatformFrame {
public:
    explicit WebFrame(CFrame* frame) : frame(frame) { current = this; }
    ~WebFrame() override {
        if (current == this) current = nullptr;
    }

    bool hasWindow() const override { return false; }
    void pumpEvents() override {}
    void present(const CRect& area) override {
        const CDrawContext& buffer = frame->getBackBuffer();
        const auto width = static_cast<size_t>(buffer.getWidth());
        const auto height = static_cast<size_t>(buffer.getHeight());
        if (rgba.size() != width * height * 4) {
            rgba.assign(width * height * 4, 0);
            shown = CRect();
        }
        const CRect pixels =
            frame->toPixels(area).intersected(CRect(0, 0, buffer.getWidth(), buffer.getHeight()));
        if (pixels.isEmpty()) return;
        const auto left = static_cast<size_t>(pixels.left), right = static_cast<size_t>(pixels.right);
        for (auto y = static_cast<size_t>(pixels.top); y < static_cast<size_t>(pixels.bottom); ++y)
            toRgba(buffer.getPixels() + y * width + left, right - left, rgba.data() + 4 * (y * width + left));
        shown = shown.united(pixels);
    }
    void popupChanged() override {
        ++generation;
        const CPopupMenu* popup = frame->getOpenPopup();
        const int levels = popup ? popup->getLevelCount() : 0;
        popupPixels.resize(static_cast<size_t>(levels));
        for (int i = 0; i < levels; ++i) {
            const CRect r = frame->toPixels(popup->getLevel(i).rect);
            CDrawContext context(r.width(), r.height(), frame->getZoom());
            popup->drawLevel(i, context);
            std::vector<uint8_t>& out = popupPixels[static_cast<size_t>(i)];
            out.resize(static_cast<size_t>(r.width() * r.height()) * 4);
            toRgba(context.getPixels(), static_cast<size_t>(r.width() * r.height()), out.data());
        }
    }
    void resized() override { frame->invalid(); }

    CFrame* frame;
    std::vector<uint8_t> rgba;
    CRect shown;
    std::vector<std::vector<uint8_t>> popupPixels;
    uint32_t generation = 0;
};

}  // namespace

std::unique_ptr<PlatformFrame> PlatformFrame::create(CFrame* frame, void*) {
    return std::make_unique<WebFrame>(frame);
}

zoomsetting::Desktop zoomsetting::desktopOf(void*) { return desktop; }

namespace web {

CFrame* openFrame() { return current ? current->frame : nullptr; }
const uint8_t* framePixels() { return current ? current->rgba.data() : nullptr; }

CRect takeShownArea() {
    if (!current) return CRect();
    const CRect area = current->shown;
    current->shown = CRect();
    return area;
}

int popupLevelCount() {
    return current && current->frame->getOpenPopup() ? static_cast<int>(current->popupPixels.size()) : 0;
}

const uint8_t* popupLevelPixels(int level) {
    if (level < 0 || level >= popupLevelCount()) return nullptr;
    return current->popupPixels[static_cast<size_t>(level)].data();
}

uint32_t popupGeneration() { return current ? current->generation : 0; }

void setDesktop(int percent, int width, int height) {
    desktop.percent = percent;
    desktop.width = width;
    desktop.height = height;
}

}  // namespace web
}  // namespace VSTGUI
