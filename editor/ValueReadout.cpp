#include "ValueReadout.h"

#include <cstdio>

void ValueReadout::draw(VSTGUI::CDrawContext* context) {
    drawPlate(context);
    drawText(context, text);
}

void ValueReadout::setText(const char* newText) {
    std::snprintf(text, sizeof text, "%s", newText != nullptr ? newText : "");
}
