#include "CFrame.h"

#include <algorithm>

#include "COptionMenu.h"
#include "CPopupMenu.h"
#include "Platform.h"
#include "Zoom.h"

namespace VSTGUI {

CFrame::CFrame(const CRect& size, void* systemWindow, FrameListener* listener, int zoom)
    : size(size),
      zoom(isZoomLevel(zoom) ? zoom : 100),
      systemWindow(systemWindow),
      listener(listener),
      backBuffer(VSTGUI::toPixels(size.width(), this->zoom), VSTGUI::toPixels(size.height(), this->zoom),
                 this->zoom) {
    drawRect(CRect(0, 0, size.width(), size.height()));
    platform = PlatformFrame::create(this, systemWindow);
}

CFrame::~CFrame() {
    popup.reset();
    if (platform) platform->popupChanged();
    platform.reset();
    for (CView* view : views) {
        view->setFrame(nullptr);
        delete view;
    }
}

bool CFrame::hasWindow() const { return platform && platform->hasWindow(); }

int CFrame::eventDescriptor() const { return platform ? platform->eventDescriptor() : -1; }

CRect CFrame::toPixels(const CRect& units) const { return VSTGUI::toPixels(units, zoom); }

void CFrame::setZoom(int newZoom) {
    if (!isZoomLevel(newZoom) || newZoom == zoom) return;
    dismissPopup();
    zoom = newZoom;
    backBuffer =
        CDrawContext(VSTGUI::toPixels(size.width(), zoom), VSTGUI::toPixels(size.height(), zoom), zoom);
    if (platform) platform->resized();
    invalid();
}

CPoint CFrame::toFrame(const CPoint& pixels) const { return toUnits(pixels, zoom); }

bool CFrame::addView(CView* view) {
    if (!view || isChild(view)) return false;
    views.push_back(view);
    view->setFrame(this);
    view->setDirty(true);
    return true;
}

bool CFrame::removeView(CView* view, bool deleteView) {
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end()) return false;
    if (popup && static_cast<CView*>(popup->getRoot()) == view) dismissPopup();
    if (mouseView == view) mouseView = nullptr;
    if (modalView == view) modalView = nullptr;
    views.erase(it);
    invalidRect(view->getViewSize());
    view->setFrame(nullptr);
    if (deleteView) delete view;
    return true;
}

bool CFrame::isChild(const CView* view) const {
    return std::find(views.begin(), views.end(), view) != views.end();
}

CView* CFrame::getView(int index) const {
    return index >= 0 && index < getNbViews() ? views[static_cast<size_t>(index)] : nullptr;
}

CView* CFrame::getViewAt(const CPoint& where) const {
    if (modalView) return modalView;
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if ((*it)->isVisible() && (*it)->getViewSize().pointInside(where)) return *it;
    return nullptr;
}

void CFrame::setBackground(CBitmap* bitmap) {
    background = bitmap;
    invalid();
}

void CFrame::idle() {
    if (platform) platform->pumpEvents();
    for (CView* view : views)
        if (view->isVisible() && view->isDirty()) invalidRect(view->getViewSize());
    paint();
}

void CFrame::invalidRect(const CRect& area) {
    pendingPaint = pendingPaint.united(area.intersected(CRect(0, 0, size.width(), size.height())));
}

void CFrame::paint() {
    if (pendingPaint.isEmpty()) return;
    CRect area = pendingPaint;
    pendingPaint = CRect();
    drawRect(area);
    if (platform) platform->present(area);
}

void CFrame::drawView(CView* view, const CRect& area) {
    const CRect& r = view->getViewSize();
    if (!view->isVisible() || !r.rectOverlap(area)) return;
    backBuffer.setClipRect(area.intersected(r));
    view->draw(&backBuffer);
    view->setDirty(false);
}

void CFrame::drawRect(const CRect& area) {
    CRect clip = area.intersected(CRect(0, 0, size.width(), size.height()));
    if (clip.isEmpty()) return;
    backBuffer.setClipRect(clip);
    backBuffer.setFillColor(kBlackCColor);
    backBuffer.fillRect(clip);
    if (background) background->draw(&backBuffer, clip, CPoint(clip.left, clip.top));
    for (CView* view : views) drawView(view, clip);
    if (modalView) drawView(modalView, clip);
    backBuffer.resetClipRect();
}

bool CFrame::setModalView(CView* view) {
    if (view && modalView) return false;
    if (modalView) {
        invalidRect(modalView->getViewSize());
        modalView->setFrame(nullptr);
    }
    modalView = view;
    mouseView = nullptr;
    if (view) {
        view->setFrame(this);
        invalidRect(view->getViewSize());
    }
    return true;
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, int32_t buttons) {
    if (popup) {
        popupMouseDown(where);
        return kMouseEventHandled;
    }
    CMouseEventResult result = kMouseEventNotHandled;
    mouseView = nullptr;
    if (modalView) {
        result = modalView->onMouseDown(where, buttons);
        if (result == kMouseEventHandled) mouseView = modalView;
    } else {
        // Topmost first; a view that declines passes the press on.
        for (auto it = views.rbegin(); it != views.rend(); ++it) {
            CView* view = *it;
            if (!view->isVisible() || !view->getViewSize().pointInside(where)) continue;
            result = view->onMouseDown(where, buttons);
            // A control that takes no right-click offers it to the listener (a menu of its own).
            if (result == kMouseEventNotHandled && (buttons & kRButton) && listener) {
                const auto* control = dynamic_cast<const CControl*>(view);
                if (control && listener->contextClick(control->getTag(), where)) {
                    result = kMouseEventHandled;
                    break;
                }
            }
            if (result == kMouseEventNotHandled) continue;
            if (result == kMouseEventHandled && isChild(view)) mouseView = view;
            break;
        }
    }
    paint();
    return result;
}

bool CFrame::onKeyDown(int32_t key) {
    if (popup && key == kEscapeKey) {
        dismissPopup();
        return true;
    }
    return listener && listener->keyDown(key);
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, int32_t buttons) {
    if (popup) {
        popupMouseMoved(where);
        return kMouseEventHandled;
    }
    CMouseEventResult result = mouseView ? mouseView->onMouseMoved(where, buttons) : kMouseEventNotHandled;
    paint();
    return result;
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, int32_t buttons) {
    CView* view = mouseView;
    mouseView = nullptr;
    CMouseEventResult result = view ? view->onMouseUp(where, buttons) : kMouseEventNotHandled;
    paint();
    return result;
}

bool CFrame::onWheel(const CPoint& where, float distance, int32_t buttons) {
    if (popup || modalView) return false;
    bool handled = false;
    for (auto it = views.rbegin(); it != views.rend() && !handled; ++it) {
        CView* view = *it;
        if (view->isVisible() && view->getViewSize().pointInside(where))
            handled = view->onWheel(where, distance, buttons);
    }
    paint();
    return handled;
}

void CFrame::openPopup(COptionMenu* menu, const CPoint& where) {
    if (!menu) return;
    mouseView = nullptr;
    popup = std::make_unique<CPopupMenu>(menu, where, zoom);
    if (platform) platform->popupChanged();
}

void CFrame::finishPopupAction(bool close, COptionMenu* chosenMenu, int chosenIndex) {
    if (close) {
        popup.reset();
        if (platform) platform->popupChanged();
    } else if (platform) {
        platform->popupChanged();
    }
    // Reported after the popup is gone: the listener may refill the menu.
    if (chosenMenu) chosenMenu->takeChoice(chosenIndex);
    paint();
}

bool CFrame::selectPopupEntry(int index) {
    if (!popup) return false;
    bool close = false;
    CPopupMenu::Choice choice;
    if (!popup->select(index, close, choice)) return false;
    finishPopupAction(close, choice.menu, choice.index);
    return true;
}

void CFrame::popupMouseMoved(const CPoint& where) {
    if (popup && popup->hover(where) && platform) platform->popupChanged();
}

void CFrame::popupMouseDown(const CPoint& where) {
    if (!popup) return;
    CPopupMenu::Choice choice;
    bool close = popup->press(where, choice);
    finishPopupAction(close, choice.menu, choice.index);
}

void CFrame::dismissPopup() {
    if (!popup) return;
    popup.reset();
    if (platform) platform->popupChanged();
}

}  // namespace VSTGUI
