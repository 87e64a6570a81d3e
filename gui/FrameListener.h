// Who hears of a frame's edit gestures and idle ticks: the editor that owns
// the frame. User-interface thread.
#pragma once

#include <cstdint>

#include "GuiTypes.h"

namespace VSTGUI {

class FrameListener {
public:
    virtual ~FrameListener() = default;
    // A control's edit gesture (a drag, a click) starts or ends; tag: the control's.
    virtual void beginEdit(int32_t tag) = 0;
    virtual void endEdit(int32_t tag) = 0;
    // A backend's own timer: hosts that call idle rarely still see changes shown.
    virtual void idleTick() = 0;
    // A right-click on a control that takes none itself (where: frame units);
    // true when the listener handled it.
    virtual bool contextClick(int32_t /*tag*/, const CPoint& /*where*/) { return false; }
    // A key pressed while the window has the keyboard (kEscapeKey, ...); true when handled.
    virtual bool keyDown(int32_t /*key*/) { return false; }
};

}  // namespace VSTGUI
