// Rotary controls. CKnob is the input handler (linear and circular drags,
// fine drag, reset to default, wheel); CAnimKnob paints it from a film strip.
#pragma once

#include "CView.h"

namespace VSTGUI {

// The process-wide knob mode; values as the host's edit-knob-mode call sends.
enum CKnobMode : int32_t { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };
void setKnobMode(int32_t mode);  // any thread
int32_t getKnobMode();

class CKnob : public CControl {
public:
    // Arc of the circular mode, radians: starts lower left, sweeps clockwise.
    static constexpr float kStartAngle = 3.927f;
    static constexpr float kRangeAngle = -4.712f;
    static constexpr float kLinearRange = 200.0f;  // pixels for the whole range

    CKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background = nullptr,
          CBitmap* handle = nullptr, const CPoint& offset = CPoint());

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const int32_t& buttons) override;

    // Shift divides the linear rate by this (default 1.5).
    void setZoomFactor(float factor) { zoomFactor = factor; }
    float getZoomFactor() const { return zoomFactor; }
    // Value 0..1 for a point (frame coordinates) on the circular arc.
    float valueFromPoint(const CPoint& where) const;

protected:
    CBitmap* handleBitmap;
    CPoint offset;

private:
    float zoomFactor = 1.5f;
    // Drag state, from a press to its release.
    bool modeLinear = true;
    CPoint firstPoint;
    CPoint lastPoint;
    float entryValue = 0.0f;  // start value, shifted when the rate changes
    float coef = 0.0f;        // value per pixel
    int32_t oldButtons = 0;
    float circularPrevious = 0.0f;
};

class CAnimKnob : public CKnob {
public:
    CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
              CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint());

    void draw(CDrawContext* context) override;
    // Top row of the frame shown for value (a multiple of the frame height).
    CCoord frameTop(float value) const;

    void setNumSubPixmaps(int32_t n) { subPixmaps = n; }
    int32_t getNumSubPixmaps() const { return subPixmaps; }
    void setHeightOfOneImage(CCoord h) { heightOfOneImage = h; }
    CCoord getHeightOfOneImage() const { return heightOfOneImage; }

private:
    int32_t subPixmaps;
    CCoord heightOfOneImage;
};

}  // namespace VSTGUI
