#include "CMyParamDisplay.h"

#include <cstdio>

void CMyParamDisplay::draw(VSTGUI::CDrawContext* context) {
    drawPlate(context);
    drawText(context, text);
}

void CMyParamDisplay::setText(const char* newText) {
    std::snprintf(text, sizeof text, "%s", newText != nullptr ? newText : "");
}
