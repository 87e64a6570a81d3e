// What each backend (one source file per platform, chosen by the build)
// provides to the portable kit. Internal to the kit.
#pragma once

#include <memory>

#include "CPopupMenu.h"
#include "GuiTypes.h"

namespace VSTGUI {

class CFrame;

class PlatformFrame {
public:
    virtual ~PlatformFrame() = default;
    // Whether a real window exists.
    virtual bool hasWindow() const = 0;
    // Handles the window's pending input; called from the frame's idle.
    virtual void pumpEvents() = 0;
    // The back buffer changed in area (frame coordinates): show it.
    virtual void present(const CRect& area) = 0;
    // The frame's popup opened, changed (levels, highlight) or closed.
    virtual void popupChanged() = 0;
    // The back buffer has a new size (a new zoom): the window takes it.
    virtual void resized() {}
    // A descriptor that turns readable when the window has input to pump (the X connection); -1 if none.
    virtual int eventDescriptor() const { return -1; }

    static std::unique_ptr<PlatformFrame> create(CFrame* frame, void* parentWindow);
};

// How many of a backend's popup windows (each with the frame rectangle
// `rect` it shows), counted from the first, still show the popup's levels.
template <typename Windows>
int unchangedPopupLevels(const CPopupMenu* popup, const Windows& windows) {
    int levels = popup ? popup->getLevelCount() : 0;
    int same = 0;
    while (same < levels && same < static_cast<int>(windows.size()) &&
           windows[static_cast<size_t>(same)].rect == popup->getLevel(same).rect)
        ++same;
    return same;
}

}  // namespace VSTGUI
