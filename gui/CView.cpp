#include "CView.h"

#include "CFrame.h"

namespace VSTGUI {

CView::CView(const CRect& size) : size(size) {}

CMouseEventResult CView::onMouseDown(CPoint&, const int32_t&) { return kMouseEventNotHandled; }
CMouseEventResult CView::onMouseUp(CPoint&, const int32_t&) { return kMouseEventNotHandled; }
CMouseEventResult CView::onMouseMoved(CPoint&, const int32_t&) { return kMouseEventNotHandled; }
bool CView::onWheel(const CPoint&, const float&, const int32_t&) { return false; }

void CView::invalid() {
    if (frame) frame->invalidRect(size);
}

void CView::setViewSize(const CRect& newSize, bool repaint) {
    if (repaint) invalid();
    size = newSize;
    if (repaint) invalid();
}

void CView::setVisible(bool state) {
    if (visible == state) return;
    visible = state;
    invalid();
}

CControl::CControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : CView(size), listener(listener), tag(tag) {
    this->background = background;
}

void CControl::setDirty(bool state) {
    CView::setDirty(state);
    if (!state) lastDrawnValue = getValue();
}

void CControl::bounceValue() {
    float v = getValue();
    if (v > vmax)
        setValue(vmax);
    else if (!(v >= vmin))
        setValue(vmin);  // also NaN
}

void CControl::beginEdit() {
    if (frame && frame->getListener()) frame->getListener()->beginEdit(tag);
}

void CControl::endEdit() {
    if (frame && frame->getListener()) frame->getListener()->endEdit(tag);
}

}  // namespace VSTGUI
