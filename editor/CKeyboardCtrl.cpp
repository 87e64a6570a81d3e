#include "CKeyboardCtrl.h"

#include "PanelEditor.h"

using namespace VSTGUI;
using namespace editorlayout;

namespace {

constexpr CCoord kOctaveWidth = 126;  // pixels, also the octave bitmaps' width
constexpr CCoord kWhiteKeyWidth = 18;
constexpr int32_t kKeysPerOctave = 12;

// Black keys: left edge within the octave, semitone. Drawn 10 x 58; hit
// 10 columns wide and rows 0..55, edges included.
struct BlackKey {
    CCoord left;
    int32_t semitone;
};
constexpr BlackKey kBlackKeys[] = {{11, 1}, {33, 3}, {65, 6}, {85, 8}, {105, 10}};
constexpr CCoord kBlackWidth = 10, kBlackDrawnRows = 58, kBlackHitBottom = 55;

// White keys by white index: semitone, and the two parts they are drawn as
// (within the octave, right and bottom excluded).
struct WhiteKey {
    int32_t semitone;
    CRect upper, lower;
};
const WhiteKey kWhiteKeys[] = {
    {0, CRect(0, 0, 10, 55), CRect(0, 55, 17, 91)},        {2, CRect(20, 0, 32, 55), CRect(18, 55, 35, 91)},
    {4, CRect(42, 0, 53, 55), CRect(36, 55, 53, 91)},      {5, CRect(54, 0, 64, 55), CRect(54, 55, 71, 91)},
    {7, CRect(74, 0, 84, 55), CRect(72, 55, 89, 91)},      {9, CRect(94, 0, 105, 55), CRect(90, 55, 107, 91)},
    {11, CRect(114, 0, 125, 55), CRect(108, 55, 125, 91)},
};

// Copies a part of an octave bitmap to the same place in the octave at
// origin: the whole picture placed there, shown through the part, so the
// part's edges fall where the zoom puts them on the panel (the artwork
// draws its octaves for the keyboard's place).
void copyPart(CDrawContext* context, const CBitmap* octave, const CRect& part, CPoint origin) {
    if (!octave) return;
    CRect dest(part);
    dest.offset(origin.h, origin.v);
    const CRect saved = context->getClipPixels();
    context->intersectClip(dest);
    octave->draw(context,
                 CRect(origin.h, origin.v, origin.h + octave->getWidth(), origin.v + octave->getHeight()));
    context->setClipPixels(saved);
}

}  // namespace

CKeyboardCtrl::CKeyboardCtrl(const CRect& size, CControlListener* listener, int32_t tag, PanelEditor* editor)
    : CKnob(size, listener, tag), editor(editor) {}

void CKeyboardCtrl::draw(CDrawContext* context) {
    for (int32_t k = 0; k < PanelEditor::kKeyCount; ++k) {
        const bool pressed = editor->isKeyPressed(k);
        if (!pressed && !editor->isKeyDirty(k)) continue;  // the background shows it released
        editor->clearKeyDirty(k);
        const int32_t semitone = k % kKeysPerOctave;
        const CPoint origin(size.left + kOctaveWidth * (k / kKeysPerOctave), size.top);
        for (const BlackKey& b : kBlackKeys)
            if (b.semitone == semitone) {
                const CBitmap* bitmap = editor->getBitmap(pressed ? kBlackPressed : kBlackReleased);
                copyPart(context, bitmap, CRect(b.left, 0, b.left + kBlackWidth, kBlackDrawnRows), origin);
            }
        for (const WhiteKey& w : kWhiteKeys)
            if (w.semitone == semitone) {
                const CBitmap* bitmap = editor->getBitmap(pressed ? kWhitePressed : kWhiteReleased);
                copyPart(context, bitmap, w.upper, origin);
                copyPart(context, bitmap, w.lower, origin);
            }
    }
}

CMouseEventResult CKeyboardCtrl::onMouseDown(CPoint& where, const int32_t& /*buttons*/) {
    releaseHeldKey();  // a second button pressed while the first is held
    pressedKey = editor->playKey(where.h, where.v);
    if (pressedKey >= 0 && pressedKey < PanelEditor::kKeyCount) {
        editor->markKey(pressedKey, true);
        holding = true;
    }
    return kMouseEventHandled;
}

CMouseEventResult CKeyboardCtrl::onMouseUp(CPoint& /*where*/, const int32_t& /*buttons*/) {
    releaseHeldKey();
    return kMouseEventHandled;
}

bool CKeyboardCtrl::releaseHeldKey() {
    if (!holding) return false;
    holding = false;
    if (pressedKey >= 0 && pressedKey < PanelEditor::kKeyCount) editor->releaseKey(pressedKey);
    return true;
}

int32_t PanelEditor::playKey(CCoord x, CCoord y) {
    const Rect& keyboard = kControlRects[kTagKeyboard];
    const CCoord dx = x - keyboard.left, dy = y - keyboard.top;
    if (dx < 0 || dy < 0) return -1;
    const CCoord octave = dx / kOctaveWidth, f = dx - kOctaveWidth * octave;
    int32_t key = -1;
    for (const BlackKey& b : kBlackKeys)
        if (f >= b.left && f < b.left + kBlackWidth && dy <= kBlackHitBottom)
            key = kKeysPerOctave * octave + b.semitone;
    if (key < 0) key = kKeysPerOctave * octave + kWhiteKeys[(dx / kWhiteKeyWidth) % 7].semitone;
    if (key >= kKeyCount) return -1;
    link.playNote(key + kLowestNote, 127);
    if (controls[kTagKeyboard]) controls[kTagKeyboard]->invalid();
    return key;
}

void PanelEditor::releaseKey(int32_t key) {
    if (key < 0 || key >= kKeyCount) return;
    markKey(key, false);
    if (controls[kTagKeyboard]) controls[kTagKeyboard]->invalid();
    link.playNote(key + kLowestNote, 0);
}
