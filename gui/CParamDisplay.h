// A control that shows text over a plate: a bitmap (at backOffset) or the
// back colour blended by its alpha, a 1-pixel frame, centred text.
#pragma once

#include "CView.h"

namespace VSTGUI {

enum CParamDisplayStyle : int32_t { kNoFrame = 1 << 0, kNoTextStyle = 1 << 1 };

class CParamDisplay : public CControl {
public:
    explicit CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);

    // Shows the value with two decimals.
    void draw(CDrawContext* context) override;

    void setFont(CFontRef f) { font = f; }
    CFontRef getFont() const { return font; }
    void setFontColor(const CColor& c) { fontColor = c; }
    CColor getFontColor() const { return fontColor; }
    void setBackColor(const CColor& c) { backColor = c; }
    CColor getBackColor() const { return backColor; }
    void setFrameColor(const CColor& c) { frameColor = c; }
    CColor getFrameColor() const { return frameColor; }
    void setHoriAlign(CHoriTxtAlign a) { horiAlign = a; }
    // When off, the text's line gets its own fill of the back colour.
    void setTextTransparency(bool state) { textTransparent = state; }
    void setBackOffset(const CPoint& p) { backOffset = p; }
    const CPoint& getBackOffset() const { return backOffset; }
    void setStyle(int32_t s) { style = s; }
    int32_t getStyle() const { return style; }

protected:
    // The plate: bitmap, or (unless transparent) back colour and frame.
    void drawPlate(CDrawContext* context);
    void drawText(CDrawContext* context, const char* text);

    int32_t style;

private:
    CFontRef font = kNormalFont;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CHoriTxtAlign horiAlign = kCenterText;
    bool textTransparent = true;
    CPoint backOffset;
};

}  // namespace VSTGUI
