#include "CKeyboardWheel.h"

#include "PanelEditor.h"

using namespace VSTGUI;

namespace {
constexpr int kLastFrame = 90;     // 91 frames, the top one for value 1
constexpr CCoord kFrameRows = 74;  // rows per frame
constexpr float kCentre = 0.5f;    // the pitch wheel's rest: no bend
}  // namespace

CKeyboardWheel::CKeyboardWheel(const CRect& size, CControlListener* listener, int32_t tag,
                               PanelEditor* editor, bool isPitch)
    : CKnob(size, listener, tag), isPitch(isPitch), editor(editor) {}

int CKeyboardWheel::frameFor(float value) {
    if (!(value > 0.0f)) return 0;  // also NaN
    if (value >= 1.0f) return kLastFrame;
    return static_cast<int>(value * static_cast<float>(kLastFrame));
}

void CKeyboardWheel::draw(CDrawContext* context) {
    if (const CBitmap* strip = editor->getBitmap(editorlayout::kWheelStrip))
        strip->draw(context, size, CPoint(0, (kLastFrame - frameFor(getValue())) * kFrameRows));
}

CMouseEventResult CKeyboardWheel::onMouseDown(CPoint& where, const int32_t& buttons) {
    const CMouseEventResult result = CKnob::onMouseDown(where, buttons);
    dragging = result == kMouseEventHandled;
    return result;
}

CMouseEventResult CKeyboardWheel::onMouseUp(CPoint& where, const int32_t& buttons) {
    dragging = false;
    const CMouseEventResult result = CKnob::onMouseUp(where, buttons);
    if (isPitch) setValue(kCentre);
    if (isDirty()) invalid();
    reportValue();
    return result;
}

bool CKeyboardWheel::releaseHeldDrag() {
    if (!dragging) return false;
    CPoint nowhere;
    onMouseUp(nowhere, 0);
    return true;
}
