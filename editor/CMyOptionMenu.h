// The option menu behind the panel's OPT button. The button is part of the
// background artwork, so the control draws nothing: it only catches the
// click and opens its popup. User-interface thread.
#pragma once

#include "COptionMenu.h"

class CMyOptionMenu : public VSTGUI::COptionMenu {
public:
    using COptionMenu::COptionMenu;
    void draw(VSTGUI::CDrawContext* /*context*/) override {}
};
