// The pitch wheel (tag 64) and the modulation wheel (tag 54): the kit knob's
// dragging, drawn from the wheel film strip. The pitch wheel springs back to
// its centre 0.5 when released. User-interface thread.
#pragma once

#include "CKnob.h"

class PanelEditor;

class CKeyboardWheel : public VSTGUI::CKnob {
public:
    CKeyboardWheel(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag,
                   PanelEditor* editor, bool isPitch);

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const int32_t& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const int32_t& buttons) override;

    // Film-strip frame 0..90 shown for a value; 90 is the top frame (value 1).
    static int frameFor(float value);
    // Ends a drag whose release will not come (the window is closing): the
    // pitch wheel returns to its centre and reports it. True if one was held.
    bool releaseHeldDrag();

private:
    bool isPitch;
    bool dragging = false;
    PanelEditor* editor;
};
