// The editor's window: construction, open and close, idle, and the routing
// of control changes to the plug-in.
#include "PanelEditor.h"

#include <cmath>
#include <iterator>
#include <mutex>

#include "CKeyboardCtrl.h"
#include "CKeyboardWheel.h"
#include "CKnob.h"
#include "CMyOptionMenu.h"
#include "CSplashScreen.h"
#include "CSwitches.h"
#include "PanelBitmaps.h"
#include "PanelKnob.h"
#include "Parameters.h"
#include "ValueReadout.h"
#include "Zoom.h"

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

// The panel's pictures at one zoom, made once per process while any
// instance shows that zoom.
struct PanelBitmapSet {
    std::unique_ptr<CBitmap> bitmaps[kBitmapCount];
};

namespace {

std::shared_ptr<const PanelBitmapSet> sharedBitmaps(int zoom) {
    static std::mutex guard;
    static std::weak_ptr<const PanelBitmapSet> sets[std::size(kZoomLevels)];
    size_t slot = 0;
    while (slot + 1 < std::size(kZoomLevels) && kZoomLevels[slot] != zoom) ++slot;
    std::lock_guard<std::mutex> lock(guard);
    if (auto existing = sets[slot].lock()) return existing;
    auto made = std::make_shared<PanelBitmapSet>();
    for (int i = 0; i < kBitmapCount; ++i)
        if (const EmbeddedBitmap* b = findPanelBitmap(panelBitmapId(kBitmapIds[i], kZoomLevels[slot])))
            made->bitmaps[i] =
                std::make_unique<CBitmap>(b->width, b->height, b->unitWidth, b->unitHeight, b->rgb);
    sets[slot] = made;
    return made;
}

}  // namespace

// The pictures are made when the host first asks the size or opens the window.
PanelEditor::PanelEditor(EditorLink& link) : link(link) {
    rect = getUnitRect();
    for (int k = 0; k < kKeyCount; ++k) {
        keyPressed[k].store(0, std::memory_order_relaxed);
        keyDirty[k].store(0, std::memory_order_relaxed);
    }
    for (auto& changed : parameterChanged) changed.store(false, std::memory_order_relaxed);
}

// Without close: the plug-in is being destroyed, so nothing may be sent to it.
PanelEditor::~PanelEditor() {
    delete frame;
    frame = nullptr;
}

CBitmap* PanelEditor::getBitmap(BitmapSlot slot) const {
    return bitmaps ? bitmaps->bitmaps[slot].get() : nullptr;
}

CRect PanelEditor::getUnitRect() const {
    const CBitmap* panel = getBitmap(kBackground);
    return CRect(0, 0, panel ? panel->getWidth() : kPanelWidth, panel ? panel->getHeight() : kPanelHeight);
}

void PanelEditor::applyZoom(int newZoom) {
    zoom = isZoomLevel(newZoom) ? newZoom : 100;
    bitmaps = sharedBitmaps(zoom);
    rect = VSTGUI::toPixels(getUnitRect(), zoom);
}

const CRect& PanelEditor::getRect() {
    if (!frame) {
        const CRect units = getUnitRect();
        applyZoom(hostZoom ? hostZoom
                           : zoomsetting::chosen(nullptr, units.width(), units.height(), hostScale));
        sizeTold = true;
    }
    return rect;
}

bool PanelEditor::open(void* parentWindow) {
    if (frame) close();
    const CRect units = getUnitRect();
    int newZoom =
        hostZoom ? hostZoom : zoomsetting::chosen(parentWindow, units.width(), units.height(), hostScale);
    // A host that sized its window from getRect must agree to another size
    // (the screen the window is on may want a smaller zoom).
    if (sizeTold && newZoom != zoom) {
        const CRect wanted = VSTGUI::toPixels(units, newZoom);
        if (!link.resizeWindow(wanted.width(), wanted.height())) newZoom = zoom;
    }
    return openAt(parentWindow, newZoom);
}

bool PanelEditor::openAt(void* parentWindow, int newZoom) {
    applyZoom(newZoom);
    pendingZoom = 0;
    refusedZoom = 0;
    GUIEditor::open(parentWindow);
    // Everything is read afresh below; changes reported from here on are
    // picked up at the next idle.
    programPending.store(false, std::memory_order_relaxed);
    for (auto& changed : parameterChanged) changed.store(false, std::memory_order_relaxed);
    keysChanged.store(false, std::memory_order_relaxed);

    frame = new CFrame(getUnitRect(), parentWindow, this, zoom);
    addControls();
    return true;
}

void PanelEditor::addControls() {
    frame->setBackground(getBitmap(kBackground));
    setKnobMode(kLinearMode);
    valueDisplay = new ValueReadout(CRect(10, 10, 100, 20), nullptr, 0);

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
}

void PanelEditor::releaseHeldGestures() {
    // A press whose release will never come must not leave a note or a bend behind.
    if (auto* keyboard = dynamic_cast<CKeyboardCtrl*>(controls[kTagKeyboard])) keyboard->releaseHeldKey();
    if (auto* wheel = dynamic_cast<CKeyboardWheel*>(controls[kTagPitchWheel])) wheel->releaseHeldDrag();
}

void PanelEditor::forgetControls() {
    for (CControl*& control : controls) control = nullptr;
    valueDisplay = nullptr;
    bendRangeMenu = nullptr;
    polyphonyMenu = nullptr;
    zoomMenu = nullptr;
    pedalMenu = nullptr;
    tuningMenu = nullptr;
    controllerMenu = nullptr;
}

void PanelEditor::close() {
    if (frame) releaseHeldGestures();
    GUIEditor::close();
    sizeTold = false;
    forgetControls();  // the frame took its views with it
}

// The same window at another zoom: the views are made anew over the new
// pictures, and the frame keeps its window (a host may hold on to it).
void PanelEditor::rezoom(int newZoom) {
    releaseHeldGestures();
    frame->dismissPopup();
    frame->setModalView(nullptr);
    while (frame->getNbViews() > 0) frame->removeView(frame->getView(frame->getNbViews() - 1));
    forgetControls();
    frame->setBackground(nullptr);  // the old pictures may go with applyZoom
    applyZoom(newZoom);
    frame->setZoom(zoom);
    addControls();
}

void PanelEditor::idle() {
    if (frame && pendingZoom) {
        // Here, not inside the menu's report: the menu goes with the views.
        const int newZoom = pendingZoom;
        pendingZoom = 0;
        rezoom(newZoom);
    }
    if (frame) applyPendingChanges();
    GUIEditor::idle();
}

void PanelEditor::chooseZoom(int newZoom) {
    if (!isZoomLevel(newZoom)) return;
    zoomsetting::save(newZoom);  // a settings file that cannot be written only loses the choice
    hostZoom = 0;                // the user's choice wins over the host's scale
    showZoom(newZoom);
}

void PanelEditor::setHostZoom(int newZoom) {
    if (!isZoomLevel(newZoom)) return;
    hostZoom = newZoom;
    showZoom(newZoom);
}

void PanelEditor::showZoom(int newZoom) {
    if (!frame) {
        applyZoom(newZoom);
        return;
    }
    refusedZoom = 0;
    pendingZoom = 0;
    if (newZoom != zoom) {
        const CRect kept = rect;
        // Hosts ask for the size again while they resize.
        rect = VSTGUI::toPixels(getUnitRect(), newZoom);
        if (link.resizeWindow(rect.width(), rect.height())) {
            pendingZoom = newZoom;
        } else {
            rect = kept;
            refusedZoom = newZoom;
        }
    }
    fillZoomMenu();
}

namespace {

bool isParameterTag(int32_t tag) { return (tag >= 0 && tag < kHostParamCount) || tag == kTagPitchWheel; }

}  // namespace

void PanelEditor::beginEdit(int32_t tag) {
    if (isParameterTag(tag)) link.beginEdit(tag);
}

void PanelEditor::endEdit(int32_t tag) {
    if (isParameterTag(tag)) link.endEdit(tag);
}

CControl* PanelEditor::getControl(int32_t tag) const {
    return frame && tag >= 0 && tag < kTagCount ? controls[tag] : nullptr;
}

CControl* PanelEditor::makeControl(int32_t tag) {
    const CRect r = toRect(kControlRects[tag]);
    switch (param::kRows[tag].kind) {
        case kKindKnob: {
            auto* knob =
                new PanelKnob(CRect(r.left, r.top, r.left + kKnobWidth, r.top + kKnobHeight), this, tag,
                              kKnobFrames, kKnobFrameRows, getBitmap(kKnobStrip), CPoint(), valueDisplay);
            knob->setZoomFactor(kKnobZoom);
            return knob;
        }
        case kKindOnOff: {
            auto* button = new COnOffButton(r, this, tag, getBitmap(kSwitchStrip), 0);
            button->setThreshold(param::switchThreshold(tag));  // lit exactly when the engine has it on
            return button;
        }
        case kKindProgramMenu: {
            auto* menu = new COptionMenu(r, this, tag, getBitmap(kBackground), nullptr, kCheckStyle);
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
        case kKindAbout: return new CSplashScreen(r, this, tag, getBitmap(kAboutImage), getUnitRect());
        case kKindOptionMenu:
            // No check style: its entries are actions and submenus, none of them current.
            return new CMyOptionMenu(r, this, tag, getBitmap(kSwitchStrip), nullptr, 0);
        case kKindKeyboard: return new CKeyboardCtrl(r, this, tag, this);
        case kKindWheel: return new CKeyboardWheel(r, this, tag, this, tag == kTagPitchWheel);
        case kKindProgramRocker:
            return new CRockerSwitch(r, this, tag, kRockerFrameRows, getBitmap(kRockerStrip), CPoint(),
                                     kVertical);
        default: return nullptr;  // kKindNone
    }
}

void PanelEditor::valueChanged(CControl* control) {
    if (!control) return;
    const int32_t tag = control->getTag();
    const float value = control->getValue();
    if (isParameterTag(tag)) {
        link.setParameter(tag, value);
        if (isLearnable(tag) && tag != lastTouched) {
            lastTouched = tag;
            fillPlayingMenus();
        }
        return;
    }
    if (choosePlaying(tag, static_cast<int32_t>(value))) return;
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
        case kTagZoomMenu: {
            const auto entry = static_cast<int32_t>(value);
            if (entry >= 0 && entry < static_cast<int32_t>(std::size(kZoomLevels)))
                chooseZoom(kZoomLevels[entry]);
            break;
        }
        case kTagBendRangeMenu:
        case kTagPolyphonyMenu: {
            const auto n = static_cast<int32_t>(value + 1.0f);  // the number in the entry's text
            const float setting = static_cast<float>(n) * 0.01f;
            link.setParameter(
                tag == kTagBendRangeMenu ? EditorLink::kBendRangeIndex : EditorLink::kPolyphonyIndex,
                setting);
            break;
        }
        case kTagOptionMenu:
            if (static_cast<int32_t>(value) == kRevertProgramEntry)
                link.revertProgram();
            else if (static_cast<int32_t>(value) == kRevertBankEntry)
                link.revertBank();
            break;
        default: break;  // about area, keyboard: nothing
    }
}

void PanelEditor::setParameter(int32_t index, float /*value*/) {
    if (index >= 0 && index < kWatchedIndices) parameterChanged[index].store(true, std::memory_order_release);
}

void PanelEditor::programChanged(int32_t /*program*/) {
    programPending.store(true, std::memory_order_release);
}

void PanelEditor::noteDisplay(int32_t note, bool on) {
    // Recorded even while the window is closed, so it reopens showing the notes that sound.
    const int32_t key = note - kLowestNote;
    if (key < 0 || key >= kKeyCount) return;
    markKey(key, on);
    keysChanged.store(true, std::memory_order_release);
}

bool PanelEditor::isKeyPressed(int32_t key) const {
    return key >= 0 && key < kKeyCount && keyPressed[key].load(std::memory_order_acquire) != 0;
}

bool PanelEditor::isKeyDirty(int32_t key) const {
    return key >= 0 && key < kKeyCount && keyDirty[key].load(std::memory_order_acquire) != 0;
}

void PanelEditor::markKey(int32_t key, bool pressed) {
    if (key < 0 || key >= kKeyCount) return;
    keyPressed[key].store(pressed ? 1 : 0, std::memory_order_release);
    keyDirty[key].store(1, std::memory_order_release);
}

void PanelEditor::clearKeyDirty(int32_t key) {
    if (key >= 0 && key < kKeyCount) keyDirty[key].store(0, std::memory_order_release);
}

// User-interface thread, window open: the hooks' flags become control values.
void PanelEditor::applyPendingChanges() {
    if (programPending.exchange(false, std::memory_order_acq_rel)) {
        fillProgramMenu();
        fillPlayingMenus();  // a loaded state brings its own
        for (int i = 0; i < kHostParamCount; ++i) parameterChanged[i].store(true, std::memory_order_relaxed);
        link.updateDisplay();
    }
    for (int32_t i = 0; i < kWatchedIndices; ++i)
        if (parameterChanged[i].exchange(false, std::memory_order_acq_rel)) showParameter(i);
    if (keysChanged.exchange(false, std::memory_order_acq_rel) && controls[kTagKeyboard])
        controls[kTagKeyboard]->setDirty();
}

void PanelEditor::showParameter(int32_t index) {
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
