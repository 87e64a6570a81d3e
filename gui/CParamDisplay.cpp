#include "CParamDisplay.h"

#include <cstdio>

namespace VSTGUI {

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, int32_t style)
    : CControl(size, nullptr, 0, background), style(style) {}

void CParamDisplay::drawPlate(CDrawContext* context) {
    if (background) {
        background->draw(context, size, backOffset);
    } else if (!transparent) {
        context->setFillColor(backColor);
        context->fillRect(size);
        if (!(style & kNoFrame)) {
            context->setFrameColor(frameColor);
            context->drawRect(size);
        }
    }
}

void CParamDisplay::drawText(CDrawContext* context, const char* text) {
    if ((style & kNoTextStyle) || !text) return;
    if (!textTransparent) {
        context->setFillColor(backColor);
        context->fillRect(size);
    }
    context->setFont(font);
    context->setFontColor(fontColor);
    context->drawString(text, size, horiAlign);
}

void CParamDisplay::draw(CDrawContext* context) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(getValue()));
    drawPlate(context);
    drawText(context, text);
}

}  // namespace VSTGUI
