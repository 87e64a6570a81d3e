#include "CKnob.h"

#include <atomic>
#include <cmath>

namespace VSTGUI {

namespace {
std::atomic<int32_t> knobMode{kLinearMode};
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

void setKnobMode(int32_t mode) { knobMode.store(mode, std::memory_order_relaxed); }
int32_t getKnobMode() { return knobMode.load(std::memory_order_relaxed); }

CKnob::CKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* handle,
             const CPoint& offset)
    : CControl(size, listener, tag, background), handleBitmap(handle), offset(offset) {}

void CKnob::draw(CDrawContext* context) {
    if (background) background->draw(context, size, offset);
    // Without a handle bitmap: a line from the centre along the arc.
    float v = getValue();
    if (!(v >= 0.0f)) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    float angle = kStartAngle + v * kRangeAngle;
    CPoint c(size.left + size.width() / 2, size.top + size.height() / 2);
    float r = std::min(size.width(), size.height()) * 0.5f - 1.0f;
    context->setFrameColor(kWhiteCColor);
    context->drawLine(c, CPoint(c.h + static_cast<CCoord>(std::lround(std::cos(angle) * r)),
                                c.v - static_cast<CCoord>(std::lround(std::sin(angle) * r))));
}

float CKnob::valueFromPoint(const CPoint& where) const {
    float dx = where.h - (size.left + size.width() * 0.5f);
    float dy = (size.top + size.height() * 0.5f) - where.v;  // upward positive
    float alpha = std::atan2(dy, dx);
    // Angle travelled clockwise from the arc's start, 0..2 pi.
    float travelled = std::fmod(kStartAngle - alpha + 2 * kTwoPi, kTwoPi);
    float sweep = -kRangeAngle;
    if (travelled <= sweep) return travelled / sweep;
    // In the gap below the knob: the nearer end of the arc.
    return travelled - sweep < (kTwoPi - sweep) * 0.5f ? 1.0f : 0.0f;
}

CMouseEventResult CKnob::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    if (buttons == (kLButton | kControl)) {
        beginEdit();
        setValue(getDefaultValue());
        if (getValue() != getLastDrawnValue()) reportValue();
        if (isDirty()) invalid();
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    beginEdit();
    int32_t mode = getKnobMode() == kLinearMode ? kLinearMode : kCircularMode;
    if (buttons & kAlt) mode = mode == kLinearMode ? kCircularMode : kLinearMode;
    modeLinear = mode == kLinearMode;
    firstPoint = where;
    lastPoint = CPoint(where.h - 1, where.v - 1);  // so the press counts as a move
    oldButtons = buttons;
    if (modeLinear) {
        entryValue = getValue();
        float range = kLinearRange;
        if (buttons & kShift) range *= zoomFactor;
        coef = (vmax - vmin) / range;
    } else {
        circularPrevious = getValue();
    }
    return onMouseMoved(where, buttons);
}

CMouseEventResult CKnob::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!(buttons & kLButton)) return kMouseEventHandled;
    if (where == lastPoint) return kMouseEventHandled;
    lastPoint = where;
    if (modeLinear) {
        float diff = static_cast<float>(firstPoint.v - where.v);
        if (buttons != oldButtons) {
            // A modifier changed: new rate, start value shifted so the value does not jump.
            float range = kLinearRange;
            if (buttons & kShift) range *= zoomFactor;
            float newCoef = (vmax - vmin) / range;
            entryValue += diff * (coef - newCoef);
            coef = newCoef;
            oldButtons = buttons;
        }
        setValue(entryValue + diff * coef);
    } else {
        float v = vmin + valueFromPoint(where) * (vmax - vmin);
        float half = (vmax - vmin) * 0.5f;
        if (v - circularPrevious > half)
            v = vmin;  // would jump across the gap
        else if (circularPrevious - v > half)
            v = vmax;
        circularPrevious = v;
        setValue(v);
    }
    bounceValue();
    if (getValue() != getLastDrawnValue()) reportValue();
    if (isDirty()) invalid();
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(CPoint&, const int32_t&) {
    endEdit();
    return kMouseEventHandled;
}

bool CKnob::onWheel(const CPoint&, const float& distance, const int32_t& buttons) {
    float before = getValue();
    float step = (buttons & kShift) ? 0.1f * wheelInc : wheelInc;
    setValue(before + distance * step);
    bounceValue();
    if (getValue() != before) {
        invalid();
        beginEdit();
        reportValue();
        endEdit();
    }
    return true;
}

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                     CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CKnob(size, listener, tag, background, nullptr, offset),
      subPixmaps(subPixmaps),
      heightOfOneImage(heightOfOneImage) {}

CCoord CAnimKnob::frameTop(float value) const {
    if (subPixmaps < 2 || heightOfOneImage <= 0) return 0;
    CCoord span = heightOfOneImage * (subPixmaps - 1);
    // Host values outside 0..1 (or NaN) show the nearer end.
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return span;
    CCoord y = static_cast<CCoord>(value * static_cast<float>(span));
    return y - y % heightOfOneImage;
}

void CAnimKnob::draw(CDrawContext* context) {
    if (!background) return;
    background->draw(context, size, CPoint(offset.h, offset.v + frameTop(getValue())));
}

}  // namespace VSTGUI
