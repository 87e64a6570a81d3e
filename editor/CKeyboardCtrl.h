// The five-octave on-screen keyboard, notes 24 to 83. A press plays the key
// under the pointer; its release stops that same key wherever the pointer
// is then. Keys are drawn from the editor's key states, which MIDI notes set
// too. User-interface thread.
#pragma once

#include "CKnob.h"

class PanelEditor;

class CKeyboardCtrl : public VSTGUI::CKnob {
public:
    CKeyboardCtrl(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag,
                  PanelEditor* editor);

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const int32_t& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const int32_t& buttons) override;

    // Stops the key a press still holds (the window is closing). True if one was held.
    bool releaseHeldKey();

private:
    int32_t pressedKey = -1;  // key index 0..59 found at the last press, -1 for none
    bool holding = false;     // a press is waiting for its release
    PanelEditor* editor;
};
