// The editor's window: construction, open and close, idle, and the routing
// of control changes to the plug-in.
#include "ADEditor.h"

#include <cmath>

#include "CKeyboardCtrl.h"
#include "CKeyboardWheel.h"
#include "CKnob.h"
#include "CMorvathKnob.h"
#include "CMyOptionMenu.h"
#include "CMyParamDisplay.h"
#include "CSplashScreen.h"
#include "CSwitches.h"
#include "PanelBitmaps.h"
#include "ParameterTable.h"

using namespace VSTGUI;
using namespace editorlayout;

namespace {

constexpr int32_t kPanelWidth = 748, kPanelHeight = 398;  // the size without a background bitmap
constexpr int32_t kKnobFrames = 63, kKnobFrameRows = 18;
constexpr float kKnobZoom = 4.0f;  // Shift drags four times finer
constexpr int32_t kRockerFrameRows = 21;
constexpr CColor kDisplayBack{255, 50, 50, 100};

CRect toRect(const Rect& r) { return CRect(r.left, r.top, r.right, r.bottom); }

}  // namespace

ADEditor::ADEditor(EditorLink& link) : link(link) {
    for (int i = 0; i < kBitmapCount; ++i)
        if (const EmbeddedBitmap* b = findPanelBitmap(kBitmapIds[i]))
            bitmaps[i] = std::make_unique<CBitmap>(b->width, b->height, b->rgb);
    const CBitmap* panel = bitmaps[kBackground].get();
    rect = CRect(0, 0, panel ? panel->getWidth() : kPanelWidth, panel ? panel->getHeight() : kPanelHeight);
    for (int k = 0; k < kKeyCount; ++k) {
        keyPressed[k].store(0, std::memory_order_relaxed);
        keyDirty[k].store(0, std::memory_order_relaxed);
    }
    for (auto& changed : parameterChanged) changed.store(false, std::memory_order_relaxed);
}

// Without close: the plug-in is being destroyed, so nothing may be sent to it.
ADEditor::~ADEditor() {
    delete frame;
    frame = nullptr;
}

bool ADEditor::open(void* parentWindow) {
    if (frame) close();
    GUIEditor::open(parentWindow);
    // Everything is read afresh below; changes reported from here on are
    // picked up at the next idle.
    programPending.store(false, std::memory_order_relaxed);
    for (auto& changed : parameterChanged) changed.store(false, std::memory_order_relaxed);
    keysChanged.store(false, std::memory_order_relaxed);

    frame = new CFrame(CRect(0, 0, rect.right, rect.bottom), parentWindow, this);
    frame->setBackground(bitmaps[kBackground].get());
    setKnobMode(kLinearMode);
    valueDisplay = new CMyParamDisplay(CRect(10, 10, 100, 20), nullptr, 0);

    // The window shows what the plug-in holds now, and changes none of it.
    for (int32_t tag = 0; tag < kTagCount; ++tag) {
        controls[tag] = makeControl(tag);
        if (!controls[tag]) continue;
        if (tag < kHostParamCount || tag == kTagPitchWheel) controls[tag]->setValue(link.getParameter(tag));
        frame->addView(controls[tag]);
    }

    frame->addView(valueDisplay);  // last: above every control
    valueDisplay->setBackColor(kDisplayBack);
    valueDisplay->setFontColor(kWhiteCColor);
    valueDisplay->setVisible(false);

    buildOptionMenus(dynamic_cast<COptionMenu*>(controls[kTagOptionMenu]));
    return true;
}

void ADEditor::close() {
    if (frame) {
        // A press whose release will never come must not leave a note or a bend behind.
        if (auto* keyboard = dynamic_cast<CKeyboardCtrl*>(controls[kTagKeyboard])) keyboard->releaseHeldKey();
        if (auto* wheel = dynamic_cast<CKeyboardWheel*>(controls[kTagPitchWheel])) wheel->releaseHeldDrag();
    }
    GUIEditor::close();
    // The frame took its views with it.
    for (CControl*& control : controls) control = nullptr;
    valueDisplay = nullptr;
    bendRangeMenu = nullptr;
    polyphonyMenu = nullptr;
}

void ADEditor::idle() {
    if (frame) applyPendingChanges();
    GUIEditor::idle();
}

namespace {

bool isParameterTag(int32_t tag) { return (tag >= 0 && tag < kHostParamCount) || tag == kTagPitchWheel; }

}  // namespace

void ADEditor::beginEdit(int32_t tag) {
    if (isParameterTag(tag)) link.beginEdit(tag);
}

void ADEditor::endEdit(int32_t tag) {
    if (isParameterTag(tag)) link.endEdit(tag);
}

CControl* ADEditor::getControl(int32_t tag) const {
    return frame && tag >= 0 && tag < kTagCount ? controls[tag] : nullptr;
}

CControl* ADEditor::makeControl(int32_t tag) {
    const CRect r = toRect(kControlRects[tag]);
    switch (parameterTable()[tag].kind) {
        case kKindKnob: {
            auto* knob = new CMorvathKnob(CRect(r.left, r.top, r.left + kKnobWidth, r.top + kKnobHeight), this, tag,
                                          kKnobFrames, kKnobFrameRows, bitmaps[kKnobStrip].get(), CPoint(),
                                          valueDisplay);
            knob->setZoomFactor(kKnobZoom);
            return knob;
        }
        case kKindOnOff: return new COnOffButton(r, this, tag, bitmaps[kSwitchStrip].get(), 0);
        case kKindProgramMenu: {
            auto* menu = new COptionMenu(r, this, tag, bitmaps[kBackground].get(), nullptr, kCheckStyle);
            menu->setBackOffset(CPoint(r.left, r.top));  // the panel under the box is its plate
            controls[tag] = menu;
            fillProgramMenu();
            menu->setFontColor(kWhiteCColor);
            menu->setBackColor(kBlackCColor);
            menu->setFont(kNormalFontVerySmall);
            menu->setTransparency(false);
            menu->setTextTransparency(true);
            return menu;
        }
        case kKindAbout:
            return new CSplashScreen(r, this, tag, bitmaps[kAboutImage].get(), CRect(0, 0, rect.right, rect.bottom));
        case kKindOptionMenu: return new CMyOptionMenu(r, this, tag, bitmaps[kSwitchStrip].get(), nullptr, kCheckStyle);
        case kKindKeyboard: return new CKeyboardCtrl(r, this, tag, this);
        case kKindWheel: return new CKeyboardWheel(r, this, tag, this, tag == kTagPitchWheel);
        case kKindProgramRocker:
            return new CRockerSwitch(r, this, tag, kRockerFrameRows, bitmaps[kRockerStrip].get(), CPoint(), kVertical);
        default: return nullptr;  // kKindNone
    }
}

void ADEditor::valueChanged(CControl* control) {
    if (!control) return;
    const int32_t tag = control->getTag();
    const float value = control->getValue();
    if (isParameterTag(tag)) {
        link.setParameter(tag, value);
        return;
    }
    switch (tag) {
        case kTagProgramMenu: {
            const auto program = static_cast<int32_t>(value);
            if (program >= 0 && program < kNumPrograms) link.setProgram(program);
            break;
        }
        case kTagProgramRocker:
            // Upper half (-1) steps up the bank, lower half (+1) down.
            if (value > 0.5f)
                link.previousProgram();
            else if (value < -0.5f)
                link.nextProgram();
            break;
        case kTagBendRangeMenu:
        case kTagPolyphonyMenu: {
            const auto n = static_cast<int32_t>(value + 1.0f);  // the number in the entry's text
            const float setting = static_cast<float>(n) * 0.01f;
            link.setParameter(
                tag == kTagBendRangeMenu ? EditorLink::kBendRangeIndex : EditorLink::kPolyphonyIndex,
                setting);
            break;
        }
        default: break;  // option menu, about area, keyboard: nothing
    }
}

void ADEditor::setParameter(int32_t index, float /*value*/) {
    if (index >= 0 && index < kWatchedIndices) parameterChanged[index].store(true, std::memory_order_release);
}

void ADEditor::programChanged(int32_t /*program*/) { programPending.store(true, std::memory_order_release); }

void ADEditor::noteDisplay(int32_t note, bool on) {
    // Recorded even while the window is closed, so it reopens showing the notes that sound.
    const int32_t key = note - kLowestNote;
    if (key < 0 || key >= kKeyCount) return;
    markKey(key, on);
    keysChanged.store(true, std::memory_order_release);
}

bool ADEditor::isKeyPressed(int32_t key) const {
    return key >= 0 && key < kKeyCount && keyPressed[key].load(std::memory_order_acquire) != 0;
}

bool ADEditor::isKeyDirty(int32_t key) const {
    return key >= 0 && key < kKeyCount && keyDirty[key].load(std::memory_order_acquire) != 0;
}

void ADEditor::markKey(int32_t key, bool pressed) {
    if (key < 0 || key >= kKeyCount) return;
    keyPressed[key].store(pressed ? 1 : 0, std::memory_order_release);
    keyDirty[key].store(1, std::memory_order_release);
}

void ADEditor::clearKeyDirty(int32_t key) {
    if (key >= 0 && key < kKeyCount) keyDirty[key].store(0, std::memory_order_release);
}

// User-interface thread, window open: the hooks' flags become control values.
void ADEditor::applyPendingChanges() {
    if (programPending.exchange(false, std::memory_order_acq_rel)) {
        fillProgramMenu();
        for (int i = 0; i < kHostParamCount; ++i) parameterChanged[i].store(true, std::memory_order_relaxed);
        link.updateDisplay();
    }
    for (int32_t i = 0; i < kWatchedIndices; ++i)
        if (parameterChanged[i].exchange(false, std::memory_order_acq_rel)) showParameter(i);
    if (keysChanged.exchange(false, std::memory_order_acq_rel) && controls[kTagKeyboard])
        controls[kTagKeyboard]->setDirty();
}

void ADEditor::showParameter(int32_t index) {
    const float value = link.getParameter(index);
    if (index < kHostParamCount || index == kTagPitchWheel) {
        if (index < kTagCount && controls[index]) controls[index]->setValue(value);
        return;
    }
    COptionMenu* menu = index == EditorLink::kPolyphonyIndex   ? polyphonyMenu
                        : index == EditorLink::kBendRangeIndex ? bendRangeMenu
                                                               : nullptr;
    // n x 0.01 shows entry n - 1; the menu refuses what it does not hold.
    if (!menu || !(value >= 0.0f) || value > 1.0f) return;
    const auto entry = static_cast<int32_t>(std::floor(static_cast<double>(value) * 100.01)) - 1;
    if (menu->setCurrent(entry)) menu->checkEntryAlone(entry);
}
