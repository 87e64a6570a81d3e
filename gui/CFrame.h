// The editor's window content: one background bitmap, the views laid over it
// in the order added, an optional modal view, and the back buffer every
// repaint draws into before the platform shows it. Sizes, views and input
// are in panel units; the window and the back buffer have the frame's zoom
// (Zoom.h), and the backends map between the two with the frame's toPixels
// and toFrame. User-interface thread.
#pragma once

#include <memory>
#include <vector>

#include "CDrawContext.h"
#include "CView.h"
#include "FrameListener.h"

namespace VSTGUI {

class COptionMenu;
class CPopupMenu;
class PlatformFrame;

class CFrame {
public:
    // systemWindow: the host's parent window (X11 Window id, HWND); the
    // offscreen backend takes none. listener: hears the controls' edit
    // gestures and the backend's idle ticks; not owned, may be null.
    // zoom: percent, one of kZoomLevels.
    CFrame(const CRect& size, void* systemWindow, FrameListener* listener, int zoom = 100);
    ~CFrame();
    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;

    // The frame owns added views and deletes them with itself.
    bool addView(CView* view);
    bool removeView(CView* view, bool deleteView = true);
    bool isChild(const CView* view) const;
    int getNbViews() const { return static_cast<int>(views.size()); }
    CView* getView(int index) const;
    // The view a press at where reaches first: the modal view, else the
    // topmost visible view holding the point; null if none.
    CView* getViewAt(const CPoint& where) const;

    void setBackground(CBitmap* bitmap);  // not owned
    CBitmap* getBackground() const { return background; }
    const CRect& getViewSize() const { return size; }  // units
    int getZoom() const { return zoom; }
    // Shows the frame at another zoom: a new back buffer, the window resized,
    // the open popup closed, everything repainted at the next paint. The
    // views and the background stay as they are.
    void setZoom(int newZoom);
    // The window's size in pixels.
    CRect getPixelSize() const { return CRect(0, 0, backBuffer.getWidth(), backBuffer.getHeight()); }
    CRect toPixels(const CRect& units) const;
    // The frame point of a window pixel.
    CPoint toFrame(const CPoint& pixels) const;
    FrameListener* getListener() const { return listener; }
    void* getSystemWindow() const { return systemWindow; }
    bool hasWindow() const;
    // Readable when idle has window input to handle, for hosts that watch descriptors; -1 if none.
    int eventDescriptor() const;

    // Handles the window's pending events, redraws every dirty visible view,
    // then serves the paint requests.
    void idle();
    // Paint requests, served at the next paint.
    void invalidRect(const CRect& area);
    void invalid() { invalidRect(size); }
    // Redraws the requested areas into the back buffer and shows them.
    void paint();
    // Background under area, then every visible view touching it in order,
    // the modal view last. Clears the views' dirty marks.
    void drawRect(const CRect& area);

    // One modal view at a time; it gets all mouse input. Not owned.
    bool setModalView(CView* view);
    CView* getModalView() const { return modalView; }

    // Input in frame coordinates; each serves the paint requests it caused.
    CMouseEventResult onMouseDown(CPoint& where, int32_t buttons);
    CMouseEventResult onMouseMoved(CPoint& where, int32_t buttons);
    CMouseEventResult onMouseUp(CPoint& where, int32_t buttons);
    bool onWheel(const CPoint& where, float distance, int32_t buttons);
    // A key: Escape closes an open popup; otherwise the listener hears it.
    bool onKeyDown(int32_t key);

    // The popup of an option menu, at where (its top-left corner).
    void openPopup(COptionMenu* menu, const CPoint& where);
    CPopupMenu* getOpenPopup() const { return popup.get(); }
    // Picks an entry of the innermost open level: a submenu entry opens its
    // submenu, another entry is chosen and the popup closes. False if none.
    bool selectPopupEntry(int index);
    void popupMouseMoved(const CPoint& where);
    void popupMouseDown(const CPoint& where);
    void dismissPopup();

    CDrawContext& getBackBuffer() { return backBuffer; }

private:
    void drawView(CView* view, const CRect& area);
    void finishPopupAction(bool close, COptionMenu* chosenMenu, int chosenIndex);

    CRect size;
    int zoom;
    void* systemWindow;
    FrameListener* listener;
    CBitmap* background = nullptr;
    std::vector<CView*> views;
    CView* modalView = nullptr;
    CView* mouseView = nullptr;  // receives moves and the release of a press
    CRect pendingPaint;
    CDrawContext backBuffer;
    std::unique_ptr<CPopupMenu> popup;
    std::unique_ptr<PlatformFrame> platform;
};

}  // namespace VSTGUI
