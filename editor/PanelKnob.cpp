#include "PanelKnob.h"

#include "CFrame.h"
#include "ValueReadout.h"
#include "ValueText.h"

using namespace VSTGUI;

namespace {
// The display's place below the knob, relative to the knob's rectangle.
constexpr CCoord kDisplayWiden = 15;   // pixels beyond each side
constexpr CCoord kDisplayGap = 24;     // pixels from the knob's bottom to the display's top
constexpr CCoord kDisplayHeight = 16;  // pixels
}  // namespace

PanelKnob::PanelKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                     CCoord heightOfOneImage, CBitmap* background, const CPoint& offset,
                     ValueReadout* display)
    : CAnimKnob(size, listener, tag, subPixmaps, heightOfOneImage, background, offset), display(display) {}

CMouseEventResult PanelKnob::onMouseDown(CPoint& where, const int32_t& buttons) {
    const bool showing = display != nullptr && (buttons & kLButton);
    if (showing) {
        display->setViewSize(CRect(size.left - kDisplayWiden, size.bottom + kDisplayGap,
                                   size.right + kDisplayWiden, size.bottom + kDisplayGap + kDisplayHeight));
        display->setText("");
        display->setDirty();
        display->setVisible(true);
    }
    // The kit's press is a first move, so the display shows the value at once.
    const CMouseEventResult result = CAnimKnob::onMouseDown(where, buttons);
    if (showing && result == kMouseDownEventHandledButDontNeedMovedOrUpEvents) {
        // A reset click: no drag follows, so no release will hide it.
        display->setVisible(false);
        if (frame) frame->invalid();
    }
    return result;
}

CMouseEventResult PanelKnob::onMouseMoved(CPoint& where, const int32_t& buttons) {
    const CMouseEventResult result = CAnimKnob::onMouseMoved(where, buttons);
    if ((buttons & kLButton) && display != nullptr) showValue();
    return result;
}

CMouseEventResult PanelKnob::onMouseUp(CPoint& where, const int32_t& buttons) {
    if (display != nullptr) display->setVisible(false);
    if (frame) frame->invalid();  // the background repaints where the display was
    return CAnimKnob::onMouseUp(where, buttons);
}

void PanelKnob::showValue() {
    char text[256];
    formatValueText(tag, getValue(), text, sizeof text);
    display->setText(text);
    display->setValue(getValue());
    display->setDirty();
}
