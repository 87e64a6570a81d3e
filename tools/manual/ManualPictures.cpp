// tarvik-manual-pictures OUTPUT_DIR: the pictures of docs/manual.md, drawn
// by this build's own instrument core and panel on the offscreen backend, so they
// follow the art: the whole panel, each section cropped from it, a knob's
// value read-out, and the program and option menus open.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "CFrame.h"
#include "CPopupMenu.h"
#include "Instrument.h"
#include "Offscreen.h"
#include "PanelEditor.h"
#include "PanelLink.h"

namespace {

using namespace VSTGUI;

constexpr int kProgram = 0;  // "Progressive Stab", the bank's first program

// Window pixels, right and bottom excluded. The plates of the panel art sit in
// three rows from y 20, 114 and 208, each 80 rows tall (and 2 of shadow), in
// columns from x 8, 254 and 505; the crops keep a margin of 4 pixels.
struct Crop {
    const char* name;
    int left, top, right, bottom;
};
constexpr Crop kCrops[] = {
    {"oscillator-1", 4, 16, 250, 106},
    {"oscillator-2", 4, 110, 250, 200},
    {"eg1", 250, 16, 495, 106},
    {"eg2", 250, 110, 495, 200},
    {"filter", 501, 16, 746, 106},
    {"eg3", 501, 110, 746, 200},
    {"noise-chorus-master", 4, 204, 250, 294},
    {"modulation", 250, 204, 495, 294},
    {"program-switches", 501, 204, 746, 294},
    {"keyboard-wheels", 0, 290, 748, 398},
};

constexpr int kCutoffX = 529, kCutoffY = 61;     // the cutoff knob
constexpr int kOptionX = 720, kOptionY = 274;    // the OPT button
constexpr int kProgramX = 620, kProgramY = 274;  // the program box

bool writeCrop(const CDrawContext& from, const Crop& c, const std::string& dir) {
    CDrawContext picture(c.right - c.left, c.bottom - c.top);
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x)
            picture.getPixels()[(y - c.top) * (c.right - c.left) + (x - c.left)] =
                from.getPixels()[y * static_cast<int>(from.getWidth()) + x];
    return writePng(picture, (dir + "/" + c.name + ".png").c_str());
}

bool writeLevel(const CPopupMenu& popup, int level, const std::string& path) {
    const CRect& r = popup.getLevel(level).rect;
    CDrawContext picture(r.width(), r.height());
    popup.drawLevel(level, picture);
    return writePng(picture, path.c_str());
}

int fail(const char* what) {
    std::fprintf(stderr, "tarvik-manual-pictures: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return fail("usage: tarvik-manual-pictures OUTPUT_DIR");
    const std::string dir = argv[1];
    // The manual shows the panel at 100 %, whatever zoom this user chose.
    setenv("XDG_CONFIG_HOME", (dir + "/no-settings").c_str(), 1);
    // An instrument with its panel, as a face builds them.
    auto core = std::make_unique<Instrument>();
    PanelLink link(*core);
    PanelEditor panel(link);
    core->setEditorHooks(&panel);
    core->setSampleRate(44100.0f);
    core->setProgram(kProgram);
    if (!panel.open(nullptr)) return fail("the panel did not open");
    CFrame* frame = panel.getFrame();
    if (frame == nullptr) return fail("the panel opened no frame");
    for (int i = 0; i < 3; ++i) panel.idle();

    bool ok = writePng(frame->getBackBuffer(), (dir + "/panel.png").c_str());
    for (const Crop& c : kCrops) ok &= writeCrop(frame->getBackBuffer(), c, dir);

    // A knob held with the mouse shows its value below itself.
    CPoint at(kCutoffX, kCutoffY);
    frame->onMouseDown(at, kLButton);
    for (int dy = 4; dy <= 40; dy += 4) {
        CPoint to(kCutoffX, kCutoffY - dy);
        frame->onMouseMoved(to, kLButton);
    }
    panel.idle();
    ok &= writeCrop(frame->getBackBuffer(), {"value-readout", 501, 16, 746, 120}, dir);
    CPoint end(kCutoffX, kCutoffY - 40);
    frame->onMouseUp(end, kLButton);
    core->setProgram(kProgram);
    panel.idle();

    // The option menu, with its polyphony submenu open.
    CPoint option(kOptionX, kOptionY);
    frame->onMouseDown(option, kLButton);
    frame->onMouseUp(option, kLButton);
    const CPopupMenu* popup = frame->getOpenPopup();
    if (popup == nullptr) return fail("the option menu did not open");
    ok &= writeLevel(*popup, 0, dir + "/option-menu.png");
    const CRect polyphony = popup->entryRect(0, 1);
    frame->popupMouseMoved(
        CPoint((polyphony.left + polyphony.right) / 2, (polyphony.top + polyphony.bottom) / 2));
    if (popup->getLevelCount() < 2) return fail("the polyphony submenu did not open");
    ok &= writeLevel(*popup, 1, dir + "/option-polyphony.png");
    frame->popupMouseDown(CPoint(0, 0));  // outside: dismissed, nothing chosen

    // The program menu: the whole bank in four columns.
    CPoint box(kProgramX, kProgramY);
    frame->onMouseDown(box, kLButton);
    frame->onMouseUp(box, kLButton);
    popup = frame->getOpenPopup();
    if (popup == nullptr) return fail("the program menu did not open");
    ok &= writeLevel(*popup, 0, dir + "/program-menu.png");
    frame->popupMouseDown(CPoint(0, 0));

    panel.close();
    core->setEditorHooks(nullptr);
    return ok ? 0 : fail("a picture could not be written");
}
