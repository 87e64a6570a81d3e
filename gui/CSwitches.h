// Two-state and three-state switches painted from film strips.
#pragma once

#include "CView.h"

namespace VSTGUI {

// On above its threshold (0.5 unless set); the upper half of the bitmap
// shows off, the lower on. A left click turns it off (0) when on, else on (1).
class COnOffButton : public CControl {
public:
    COnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                 int32_t style = 0);
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    void setThreshold(float value) { threshold = value; }
    bool isOn() const { return getValue() > threshold; }

private:
    int32_t style;
    float threshold = 0.5f;
};

enum CRockerStyle : int32_t { kVertical = 1 << 0, kHorizontal = 1 << 1 };

// Value -1 (upper or left half pressed), 0 at rest, +1 (lower or right half).
// Frames of heightOfOneImage rows: -1, 0, +1 from the top.
class CRockerSwitch : public CControl {
public:
    CRockerSwitch(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
                  CBitmap* background, const CPoint& offset = CPoint(), int32_t style = kHorizontal);
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const int32_t& buttons) override;

private:
    CCoord heightOfOneImage;
    CPoint offset;
    int32_t style;
    float entryValue = 0.0f;
};

}  // namespace VSTGUI
