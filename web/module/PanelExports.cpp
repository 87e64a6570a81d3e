// The panel side of the browser build: the editor on the page's instance,
// drawn by the kit into an RGBA mirror the page puts on a canvas (gui's web
// backend), with the page's pointer and wheel input in window pixels. What
// the panel does that the sound instance in the worklet must also hear
// (edits, its keyboard's notes) waits in an outbox the page empties after
// every call. The page's thread only.
#include <memory>

#include "CPopupMenu.h"
#include "PanelEditor.h"
#include "PanelLink.h"
#include "Web.h"
#include "WebInstance.h"

using namespace VSTGUI;

namespace {

// What the page forwards to the worklet.
struct Outgoing {
    int32_t kind;   // kOutNote or kOutParameter
    int32_t index;  // note 0..127, or store index
    float value;    // velocity 0..127 (0 releases), or value 0..1
};
constexpr int32_t kOutNote = 1;
constexpr int32_t kOutParameter = 2;
constexpr int kOutboxCapacity = 256;  // more than one pointer event ever makes

struct Outbox {
    Outgoing entries[kOutboxCapacity];
    int32_t count = 0;
    void add(int32_t kind, int32_t index, float value) {
        if (count < kOutboxCapacity) entries[count++] = Outgoing{kind, index, value};
    }
};

// The panel's own edits, as a host would hear them; the window may always
// take the size a new zoom asks for (the page resizes its canvas).
class PanelListener final : public InstrumentListener {
public:
    explicit PanelListener(Outbox& outbox) : outbox(outbox) {}
    void performEdit(int32_t index, float value) override { outbox.add(kOutParameter, index, value); }
    bool resizeWindow(int32_t, int32_t) override { return true; }

private:
    Outbox& outbox;
};

// PanelLink, with the keyboard's notes also put in the outbox.
class WebPanelLink final : public EditorLink {
public:
    WebPanelLink(Instrument& instrument, Outbox& outbox) : link(instrument), outbox(outbox) {}

    void setParameter(int32_t index, float value) override { link.setParameter(index, value); }
    float getParameter(int32_t index) override { return link.getParameter(index); }
    void getParameterName(int32_t index, char* text) override { link.getParameterName(index, text); }
    void setProgram(int32_t program) override { link.setProgram(program); }
    void previousProgram() override { link.previousProgram(); }
    void nextProgram() override { link.nextProgram(); }
    int32_t getProgram() override { return link.getProgram(); }
    bool getProgramName(int32_t program, char* name) override { return link.getProgramName(program, name); }
    void playNote(int32_t note, int32_t velocity) override {
        link.playNote(note, velocity);
        outbox.add(kOutNote, note, static_cast<float>(velocity));
    }
    void revertProgram() override { link.revertProgram(); }
    void revertBank() override { link.revertBank(); }
    int32_t getPolyphony() override { return link.getPolyphony(); }
    int32_t getBendRange() override { return link.getBendRange(); }
    void beginEdit(int32_t index) override { link.beginEdit(index); }
    void endEdit(int32_t index) override { link.endEdit(index); }
    void updateDisplay() override { link.updateDisplay(); }
    bool resizeWindow(int32_t width, int32_t height) override { return link.resizeWindow(width, height); }

private:
    PanelLink link;
    Outbox& outbox;
};

struct Panel {
    explicit Panel(Instrument& instrument) : listener(outbox), link(instrument, outbox), editor(link) {
        instrument.setListener(&listener);
        instrument.setEditorHooks(&editor);
    }
    Outbox outbox;
    PanelListener listener;
    WebPanelLink link;
    PanelEditor editor;
};

Panel* panel = nullptr;
int32_t area[4];  // left, top, right, bottom

CFrame* frame() { return panel != nullptr ? panel->editor.getFrame() : nullptr; }

const int32_t* rectOut(const CRect& r) {
    area[0] = static_cast<int32_t>(r.left);
    area[1] = static_cast<int32_t>(r.top);
    area[2] = static_cast<int32_t>(r.right);
    area[3] = static_cast<int32_t>(r.bottom);
    return area;
}

}  // namespace

// Before opening: the device pixel ratio in percent and the screen in device
// pixels, from which the panel picks its zoom when no choice is saved.
TARVIK_EXPORT("tarvik_panel_set_desktop")
void tarvikPanelSetDesktop(int32_t percent, int32_t width, int32_t height) {
    web::setDesktop(percent, width, height);
}

// The settings text (the zoom chosen), kept by the page: set from the first
// size bytes of the file buffer, and read back after a change.
TARVIK_EXPORT("tarvik_panel_set_settings") void tarvikPanelSetSettings(int32_t size) {
    if (size >= 0 && static_cast<size_t>(size) <= kFileCapacity)
        web::setSettingsText(
            std::string(reinterpret_cast<const char*>(webFileBuffer()), static_cast<size_t>(size)));
}
TARVIK_EXPORT("tarvik_panel_settings") const char* tarvikPanelSettings() {
    return web::settingsText().c_str();
}

// Opens the panel on the instance made by tarvik_create; false without one.
TARVIK_EXPORT("tarvik_panel_open") int32_t tarvikPanelOpen() {
    Instrument* instrument = webInstrument();
    if (instrument == nullptr) return 0;
    if (panel == nullptr) panel = new Panel(*instrument);
    return panel->editor.open(nullptr) && frame() != nullptr ? 1 : 0;
}

// The page's timer: changes reported since are shown. The instance also
// takes the notes queued for it (one frame, whose sound goes nowhere), so the
// panel's keys follow every note the page plays.
TARVIK_EXPORT("tarvik_panel_idle") void tarvikPanelIdle() {
    if (panel == nullptr) return;
    static float scratch[2][1];
    float* const outputs[2] = {scratch[0], scratch[1]};
    webInstrument()->process(outputs, 1);
    panel->editor.idle();
}

TARVIK_EXPORT("tarvik_panel_zoom") int32_t tarvikPanelZoom() { return frame() ? frame()->getZoom() : 0; }
TARVIK_EXPORT("tarvik_panel_width") int32_t tarvikPanelWidth() {
    return frame() ? static_cast<int32_t>(frame()->getPixelSize().width()) : 0;
}
TARVIK_EXPORT("tarvik_panel_height") int32_t tarvikPanelHeight() {
    return frame() ? static_cast<int32_t>(frame()->getPixelSize().height()) : 0;
}
// width x height RGBA pixels; see tarvik_panel_take_shown for what changed.
TARVIK_EXPORT("tarvik_panel_pixels") const uint8_t* tarvikPanelPixels() { return web::framePixels(); }
// The pixel rectangle (left, top, right, bottom) shown since the last call.
TARVIK_EXPORT("tarvik_panel_take_shown") const int32_t* tarvikPanelTakeShown() {
    return rectOut(web::takeShownArea());
}

// Pointer input at window pixel x, y (outside the window too, for popups):
// kind 0 press, 1 move, 2 release; buttons are the kit's flags (gui/GuiTypes.h).
TARVIK_EXPORT("tarvik_panel_mouse")
void tarvikPanelMouse(int32_t kind, int32_t x, int32_t y, int32_t buttons) {
    CFrame* f = frame();
    if (f == nullptr) return;
    CPoint where = f->toFrame(CPoint(x, y));
    if (f->getOpenPopup() != nullptr) {
        // As in a window: presses and moves go to the popup, which closes on a press outside it.
        if (kind == 0) f->popupMouseDown(where);
        if (kind == 1) f->popupMouseMoved(where);
        return;
    }
    if (kind == 0) f->onMouseDown(where, buttons);
    if (kind == 1) f->onMouseMoved(where, buttons);
    if (kind == 2) f->onMouseUp(where, buttons);
}

// A wheel turn of distance notches (positive away from the user).
TARVIK_EXPORT("tarvik_panel_wheel")
void tarvikPanelWheel(int32_t x, int32_t y, float distance, int32_t buttons) {
    if (CFrame* f = frame()) f->onWheel(f->toFrame(CPoint(x, y)), distance, buttons);
}

// Escape: the open popup closes.
TARVIK_EXPORT("tarvik_panel_dismiss") void tarvikPanelDismiss() {
    if (CFrame* f = frame()) f->dismissPopup();
}

// The open popup: its levels, each one's pixel rectangle in the window's
// pixels (it may lie outside the window) and RGBA pixels; a count that moves
// on at every change.
TARVIK_EXPORT("tarvik_panel_popup_levels") int32_t tarvikPanelPopupLevels() { return web::popupLevelCount(); }
TARVIK_EXPORT("tarvik_panel_popup_rect") const int32_t* tarvikPanelPopupRect(int32_t level) {
    CFrame* f = frame();
    if (f == nullptr || level < 0 || level >= web::popupLevelCount()) return rectOut(CRect());
    return rectOut(f->toPixels(f->getOpenPopup()->getLevel(level).rect));
}
TARVIK_EXPORT("tarvik_panel_popup_pixels") const uint8_t* tarvikPanelPopupPixels(int32_t level) {
    return web::popupLevelPixels(level);
}
TARVIK_EXPORT("tarvik_panel_popup_generation") uint32_t tarvikPanelPopupGeneration() {
    return web::popupGeneration();
}

// The outbox: count entries of 12 bytes (kind, index as int32; value as float).
TARVIK_EXPORT("tarvik_panel_outbox") const Outgoing* tarvikPanelOutbox() {
    return panel != nullptr ? panel->outbox.entries : nullptr;
}
TARVIK_EXPORT("tarvik_panel_outbox_count") int32_t tarvikPanelOutboxCount() {
    return panel != nullptr ? panel->outbox.count : 0;
}
TARVIK_EXPORT("tarvik_panel_outbox_clear") void tarvikPanelOutboxClear() {
    if (panel != nullptr) panel->outbox.count = 0;
}
