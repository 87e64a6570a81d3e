// The panel's film-strip knob. While it is dragged with the left button it
// shows its value, in the parameter's unit, in the shared value display just
// below itself. User-interface thread.
#pragma once

#include "CKnob.h"

class ValueReadout;

class PanelKnob : public VSTGUI::CAnimKnob {
public:
    // display: the editor's shared value display, not owned.
    PanelKnob(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag, int32_t subPixmaps,
              VSTGUI::CCoord heightOfOneImage, VSTGUI::CBitmap* background, const VSTGUI::CPoint& offset,
              ValueReadout* display);

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const int32_t& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const int32_t& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const int32_t& buttons) override;

private:
    void showValue();

    ValueReadout* display;
};
