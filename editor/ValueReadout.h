// The one value display the knobs share: it shows the text the dragged knob
// wrote, not its own value. User-interface thread.
#pragma once

#include "CParamDisplay.h"

class ValueReadout : public VSTGUI::CParamDisplay {
public:
    using CParamDisplay::CParamDisplay;

    void draw(VSTGUI::CDrawContext* context) override;
    // Copies at most 255 characters.
    void setText(const char* newText);
    const char* getText() const { return text; }

private:
    char text[256] = "";
};
