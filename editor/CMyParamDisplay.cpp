#include "CMyParamDisplay.h"

#include "AudioEffect.h"

void CMyParamDisplay::draw(VSTGUI::CDrawContext* context) {
    drawPlate(context);
    drawText(context, text);
}

void CMyParamDisplay::setText(const char* newText) {
    vstCopyString(text, newText != nullptr ? newText : "", static_cast<int>(sizeof text));
}
