#include "CSwitches.h"

namespace VSTGUI {

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                           int32_t style)
    : CControl(size, listener, tag, background), style(style) {}

void COnOffButton::draw(CDrawContext* context) {
    if (!background) return;
    CCoord off = isOn() ? background->getHeight() / 2 : 0;
    background->draw(context, size, CPoint(0, off));
}

CMouseEventResult COnOffButton::onMouseDown(CPoint&, const int32_t& buttons) {
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    beginEdit();
    setValue(isOn() ? 0.0f : 1.0f);
    invalid();  // the frame paints it before this press's handling ends
    reportValue();
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CRockerSwitch::CRockerSwitch(const CRect& size, CControlListener* listener, int32_t tag,
                             CCoord heightOfOneImage, CBitmap* background, const CPoint& offset,
                             int32_t style)
    : CControl(size, listener, tag, background),
      heightOfOneImage(heightOfOneImage),
      offset(offset),
      style(style) {
    vmin = -1.0f;
    vmax = 1.0f;
    defaultValue = 0.0f;
}

void CRockerSwitch::draw(CDrawContext* context) {
    if (!background) return;
    float v = getValue();
    CCoord frame = v >= vmax ? 2 : (v <= vmin ? 0 : 1);
    background->draw(context, size, CPoint(offset.h, offset.v + frame * heightOfOneImage));
}

CMouseEventResult CRockerSwitch::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    entryValue = getValue();
    beginEdit();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CRockerSwitch::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!(buttons & kLButton)) return kMouseEventHandled;
    // Edges count as inside; the middle row belongs to the first half.
    bool inside =
        where.h >= size.left && where.h <= size.right && where.v >= size.top && where.v <= size.bottom;
    float v = entryValue;
    if (inside) {
        bool firstHalf = (style & kHorizontal) ? where.h <= size.left + size.width() / 2
                                               : where.v <= size.top + size.height() / 2;
        v = firstHalf ? -1.0f : 1.0f;
    }
    if (v != getValue()) {
        setValue(v);
        invalid();
        reportValue();
    }
    return kMouseEventHandled;
}

CMouseEventResult CRockerSwitch::onMouseUp(CPoint&, const int32_t&) {
    setValue(0.0f);
    if (isDirty()) invalid();
    endEdit();
    return kMouseEventHandled;
}

bool CRockerSwitch::onWheel(const CPoint&, const float& distance, const int32_t&) {
    setValue(distance > 0.0f ? -1.0f : 1.0f);
    invalid();
    reportValue();
    setValue(0.0f);
    reportValue();
    return true;
}

}  // namespace VSTGUI
