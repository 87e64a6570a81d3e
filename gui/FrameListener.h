// Who hears of a frame's edit gestures and idle ticks: the editor that owns
// the frame. User-interface thread.
#pragma once

#include <cstdint>

namespace VSTGUI {

class FrameListener {
public:
    virtual ~FrameListener() = default;
    // A control's edit gesture (a drag, a click) starts or ends; tag: the control's.
    virtual void beginEdit(int32_t tag) = 0;
    virtual void endEdit(int32_t tag) = 0;
    // A backend's own timer: hosts that call idle rarely still see changes shown.
    virtual void idleTick() = 0;
};

}  // namespace VSTGUI
