// The plug-in binary a host loads, with its editor embedded in a real X11
// window under Xvfb: a knob dragged with real pointer events (XTest) changes
// the parameter, and a screenshot of the panel is kept in the build folder;
// once more at 200 %, the zoom a 192 dpi desktop asks for.
// Skips when Xvfb or the XTest extension is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CDrawContext.h"
#include "HostCallback.h"
#include "Offscreen.h"
#include "PluginInstance.h"
#include "SettingsHome.h"
#include "VirtualDisplay.h"
#include "VstAbi.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "X11HostWindow.h"

namespace {

// The plug-in keeps its settings in a folder of this test's, gone at the end.
const std::string kSettingsHome = testsupport::ownSettingsHome("tarvik-x11-settings");

// The host's window, which it resizes when the plug-in asks (audioMasterSizeWindow)
// while `display` is set; the sizes asked are written down.
struct HostWindow {
    Display* display = nullptr;
    Window window = 0;
    std::string asked;
};
HostWindow hostWindow;

// The edits the plug-in reports, as a host records automation from them.
struct ReportedEdit {
    VstInt32 opcode, index;
    float value;
};
std::vector<ReportedEdit> reportedEdits;

// What the host answers: it records edits and resizes its window when the plug-in asks.
class WindowAnswers final : public hostkit::HostCallback {
public:
    VstIntPtr answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                     float opt) override {
        if (opcode == audioMasterBeginEdit || opcode == audioMasterAutomate || opcode == audioMasterEndEdit)
            reportedEdits.push_back({opcode, index, opt});
        if (opcode != audioMasterSizeWindow)
            return HostCallback::answer(effect, opcode, index, value, ptr, opt);
        hostWindow.asked += std::to_string(index) + "x" + std::to_string(value) + " ";
        if (!hostWindow.display) return 0;
        XResizeWindow(hostWindow.display, hostWindow.window, static_cast<unsigned>(index),
                      static_cast<unsigned>(value));
        XSync(hostWindow.display, False);
        return 1;
    }
};

// The plug-in binary, loaded as a host loads it.
class PluginBinary {
public:
    PluginBinary() {
        if (!library.open(TARVIK_PLUGIN_PATH) || library.entry() == nullptr) return;
        if (instance.create(library.entry(), &answers) != hostkit::PluginInstance::Created::ok) return;
        instance.prepare(44100.0f, 512);
        effect = instance.aeffect();
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const {
        return instance.dispatch(opcode, index, value, ptr, opt);
    }
    float parameter(VstInt32 index) const { return instance.getParameter(index); }
    std::string error() const { return library.lastError(); }

    AEffect* effect = nullptr;

private:
    hostkit::PluginLibrary library;  // outlives the instance
    WindowAnswers answers;
    hostkit::PluginInstance instance;
};

using testsupport::VirtualDisplay;

TEST(PluginBinary, CarriesTheEditor) {
    PluginBinary plugin;
    ASSERT_NE(plugin.effect, nullptr) << plugin.error();
    EXPECT_NE(plugin.effect->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    ASSERT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right - rect->left, 748);
    EXPECT_EQ(rect->bottom - rect->top, 398);
}

class EmbeddedWindow : public ::testing::Test {
protected:
    explicit EmbeddedWindow(const char* screen = "1024x768x24", int zoom = 100)
        : server(screen), zoom(zoom) {}
    void SetUp() override {
        const std::string skip = screen.open(server.name, 800u * zoom / 100, 450u * zoom / 100);
        if (!skip.empty()) GTEST_SKIP() << skip;
        display = screen.display;
        parent = screen.parent;
    }
    void TearDown() override {
        hostWindow = HostWindow();
        std::filesystem::remove_all(kSettingsHome + "/tarvik");
    }
    // Presses the cutoff knob (519, 53 units) and drags it 60 units up,
    // holding the button; the parameter should rise by 60/200 at any zoom.
    void dragCutoffUp60() {
        const int x = 529 * zoom / 100, y = 61 * zoom / 100, step = 10 * zoom / 100;
        const float before = plugin.parameter(20);
        pointerTo(x, y + 10 * step);
        pointerTo(x, y);
        button(true);
        for (int dy = step; dy <= 6 * step; dy += step) pointerTo(x, y - dy);
        EXPECT_NEAR(plugin.parameter(20), before + 60.0f / 200.0f, 1e-5f);
    }
    // Clicks the screen point x, y in the open popup; it should close
    // having chosen program 73.
    void chooseProgram73At(int x, int y) {
        screen.movePointer(x, y);
        runIdle(30);
        button(true);
        button(false);
        XWindowAttributes gone{};
        EXPECT_TRUE(popupShown(false, gone));
        EXPECT_EQ(plugin.dispatch(effGetProgram), 73);
    }
    // The editor's size as the host asks it.
    std::string editorSize() const {
        ERect* rect = nullptr;
        if (plugin.dispatch(effEditGetRect, 0, 0, &rect) != 1 || !rect) return "none";
        return std::to_string(rect->right - rect->left) + "x" + std::to_string(rect->bottom - rect->top);
    }
    // What a desktop's settings daemon publishes, as Xft.dpi.
    void setDesktopDpi(int dpi) {
        const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
        XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(resources.c_str()),
                        static_cast<int>(resources.size()));
        XSync(display, False);
    }

    // The host's user-interface loop for a while: editor idle calls.
    void runIdle(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            plugin.dispatch(effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void pointerTo(int x, int y) {
        screen.movePointer(originX + x, originY + y);
        runIdle(30);
    }
    void button(bool down) {
        screen.pressButton(down);
        runIdle(30);
    }
    bool screenshot(const char* path, VSTGUI::CDrawContext& picture) {
        const int w = picture.getWidth(), h = picture.getHeight();
        XImage* image = XGetImage(display, DefaultRootWindow(display), originX, originY,
                                  static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
        if (!image) return false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                picture.getPixels()[y * w + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
        XDestroyImage(image);
        return VSTGUI::writePng(picture, path);
    }

    // The topmost popup window the plug-in shows (override-redirect, mapped); false if none.
    bool findPopup(XWindowAttributes& popup) {
        Window root, parentOfRoot, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parentOfRoot, &children, &count))
            return false;
        bool found = false;
        for (unsigned i = count; i-- > 0 && !found;) {
            XWindowAttributes a;
            found = XGetWindowAttributes(display, children[i], &a) && a.override_redirect &&
                    a.map_state == IsViewable;
            if (found) popup = a;
        }
        if (children) XFree(children);
        return found;
    }
    // Idle calls until a popup shows (or is gone), for at most two seconds.
    bool popupShown(bool shown, XWindowAttributes& popup) {
        for (int i = 0; i < 200 && findPopup(popup) != shown; ++i) runIdle(10);
        return findPopup(popup) == shown;
    }

    VirtualDisplay server;
    int zoom;
    PluginBinary plugin;
    testsupport::X11HostWindow screen;  // goes before the plug-in, as a host's window may
    Display* display = nullptr;
    Window parent = 0;
    int originX = 0, originY = 0;  // the parent's top-left corner on the screen
};

TEST_F(EmbeddedWindow, KnobDraggedWithThePointerChangesTheParameter) {
    ASSERT_NE(plugin.effect, nullptr);
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(parent))), 1);
    runIdle(200);
    Window child;
    XTranslateCoordinates(display, parent, DefaultRootWindow(display), 0, 0, &originX, &originY, &child);

    const float before = plugin.parameter(20);  // "Flt-Frq"
    dragCutoffUp60();

    // The value display is up while the button is held.
    VSTGUI::CDrawContext picture(748, 398);
    ASSERT_TRUE(screenshot(TARVIK_SCREENSHOT_PATH, picture));
    EXPECT_GT(picture.getPixelColor(506, 96).red, 90);
    button(false);
    runIdle(100);
    EXPECT_NEAR(plugin.parameter(20), before + 60.0f / 200.0f, 1e-5f);

    // The host heard one gesture: its start, each value the knob showed
    // (rising to where it stopped), its end.
    ASSERT_GE(reportedEdits.size(), 3u);
    EXPECT_EQ(reportedEdits.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(reportedEdits.back().opcode, audioMasterEndEdit);
    float shown = before;
    for (size_t i = 1; i + 1 < reportedEdits.size(); ++i) {
        EXPECT_EQ(reportedEdits[i].opcode, audioMasterAutomate) << i;
        EXPECT_GT(reportedEdits[i].value, shown) << i;
        shown = reportedEdits[i].value;
    }
    for (const ReportedEdit& e : reportedEdits) EXPECT_EQ(e.index, 20);
    EXPECT_EQ(shown, plugin.parameter(20));
    // A program change and a controller are no edits of the panel's.
    reportedEdits.clear();
    plugin.dispatch(effSetProgram, 0, 5);
    VstMidiEvent controller{};
    controller.type = kVstMidiType;
    controller.byteSize = sizeof controller;
    controller.midiData[0] = static_cast<char>(0xB0);
    controller.midiData[1] = 74;
    controller.midiData[2] = 10;
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&controller);
    plugin.dispatch(effProcessEvents, 0, 0, &events);
    float left[64], right[64];
    float* outputs[2] = {left, right};
    plugin.effect->processReplacing(plugin.effect, nullptr, outputs, 64);
    runIdle(100);
    EXPECT_TRUE(reportedEdits.empty());
    plugin.dispatch(effSetProgram, 0, 0);

    // A click on a key plays through the handover and leaves no note behind.
    pointerTo(100, 370);
    button(true);
    button(false);
    plugin.dispatch(effEditClose);
    plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(parent)));
    runIdle(100);
    plugin.dispatch(effEditClose);
}

// The program menu's popup (4 columns of 24 entries, 534 x 434) opens below
// the program name at 553, 285; at the screen's right and bottom edges it
// moves to stay whole on the 1024 x 768 screen, and its entries still choose
// what they show.
TEST_F(EmbeddedWindow, ProgramMenuPopupStaysOnTheScreen) {
    ASSERT_NE(plugin.effect, nullptr);
    const struct {
        int parentX, parentY;  // the panel's place on the screen
        int popupX, popupY;    // where the popup shows
    } cases[] = {
        {0, 0, 1024 - 534, 285},                         // would reach past the right edge
        {1024 - 748, 768 - 398, 1024 - 534, 768 - 434},  // the screen's bottom-right corner
        {-400, 0, 153, 285},                             // fits where it opens: not moved
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.parentX) + ", " + std::to_string(c.parentY));
        XMoveWindow(display, parent, c.parentX, c.parentY);
        XSync(display, False);
        ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(parent))),
                  1);
        runIdle(100);
        Window child;
        XTranslateCoordinates(display, parent, DefaultRootWindow(display), 0, 0, &originX, &originY, &child);

        pointerTo(600, 274);  // the program name
        button(true);
        button(false);
        XWindowAttributes popup{};
        ASSERT_TRUE(popupShown(true, popup));
        EXPECT_EQ(popup.width, 534);
        EXPECT_EQ(popup.height, 434);
        EXPECT_EQ(popup.x, c.popupX);
        EXPECT_EQ(popup.y, c.popupY);

        // Program 73 sits in the fourth column, second row.
        chooseProgram73At(popup.x + 1 + 3 * 133 + 60, popup.y + 1 + 18 + 9);
        plugin.dispatch(effSetProgram, 0, 0);
        plugin.dispatch(effEditClose);
        runIdle(30);
    }
}

// A 192 dpi desktop on a screen with room for it: the panel opens at 200 %,
// and the same gestures work at twice the pixels.
class EmbeddedWindowAt200 : public EmbeddedWindow {
protected:
    EmbeddedWindowAt200() : EmbeddedWindow("1600x900x24", 200) {}
};

TEST_F(EmbeddedWindowAt200, TheDesktopsScaleOpensThePanelAt200AndThePointerWorksThere) {
    ASSERT_NE(plugin.effect, nullptr);
    setDesktopDpi(192);
    EXPECT_EQ(editorSize(), "1496x796");
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(parent))), 1);
    runIdle(200);
    Window child;
    XTranslateCoordinates(display, parent, DefaultRootWindow(display), 0, 0, &originX, &originY, &child);

    // 60 units up are 120 pixels: the drag's feel is the same at every zoom.
    dragCutoffUp60();
    VSTGUI::CDrawContext picture(1496, 796);
    ASSERT_TRUE(screenshot(TARVIK_SCREENSHOT_2X_PATH, picture));
    EXPECT_GT(picture.getPixelColor(1012, 192).red, 90);  // the value display, at 506, 96 units
    button(false);
    runIdle(100);

    // The program menu's popup at twice the size, below the name at 553, 285
    // units, moved to stay on the 1600 x 900 screen.
    pointerTo(1200, 548);
    button(true);
    button(false);
    XWindowAttributes popup{};
    ASSERT_TRUE(popupShown(true, popup));
    EXPECT_NEAR(popup.width, 2 * 534, 16);
    EXPECT_EQ(popup.height, 2 * 434);
    EXPECT_EQ(popup.x, std::min(originX + 1106, 1600 - popup.width));
    EXPECT_EQ(popup.y, std::min(originY + 570, 900 - popup.height));
    const int column = (popup.width - 4) / 4;
    chooseProgram73At(popup.x + 2 + 3 * column + column / 2, popup.y + 2 + 36 + 18);
    plugin.dispatch(effEditClose);
}

// A host that resizes its window: 200 % chosen in the option menu shows at once.
TEST_F(EmbeddedWindowAt200, AZoomChosenInTheMenuShowsAtOnceWhereTheHostResizes) {
    ASSERT_NE(plugin.effect, nullptr);
    hostWindow.display = display;
    hostWindow.window = parent;
    XResizeWindow(display, parent, 748, 398);
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(parent))), 1);
    runIdle(100);
    Window child;
    XTranslateCoordinates(display, parent, DefaultRootWindow(display), 0, 0, &originX, &originY, &child);
    auto panelSize = [&] {
        Window root, up, *children = nullptr;
        unsigned count = 0;
        XWindowAttributes a{};
        if (XQueryTree(display, parent, &root, &up, &children, &count) && count == 1)
            XGetWindowAttributes(display, children[0], &a);
        if (children) XFree(children);
        return std::to_string(a.width) + "x" + std::to_string(a.height);
    };
    EXPECT_EQ(panelSize(), "748x398");

    // OPT, then "Zoom" (the third entry), then "200 %" (the third) in the submenu.
    pointerTo(720, 274);
    button(true);
    button(false);
    for (int level = 0; level < 2; ++level) {
        XWindowAttributes popup{};
        ASSERT_TRUE(popupShown(true, popup));
        screen.movePointer(popup.x + 30, popup.y + 1 + 2 * 18 + 9);
        runIdle(60);
        if (level == 1) {
            button(true);
            button(false);
        }
    }
    runIdle(100);
    EXPECT_EQ(hostWindow.asked, "1496x796 ");
    EXPECT_EQ(panelSize(), "1496x796");
    dragCutoffUp60();  // at the new zoom's pixels
    button(false);
    plugin.dispatch(effEditClose);
}

// The same desktop on a screen too small for 200 %: the default steps down
// to 150 %; GDK_SCALE overrides Xft.dpi.
class EmbeddedWindowOnALaptop : public EmbeddedWindow {
protected:
    EmbeddedWindowOnALaptop() : EmbeddedWindow("1280x800x24") {}
};

TEST_F(EmbeddedWindowOnALaptop, TheDefaultZoomFitsTheScreen) {
    ASSERT_NE(plugin.effect, nullptr);
    setDesktopDpi(192);
    EXPECT_EQ(editorSize(), "1122x597");
    // GDK_SCALE, where it is set, speaks for the desktop.
    setenv("GDK_SCALE", "1", 1);
    EXPECT_EQ(editorSize(), "748x398");
    unsetenv("GDK_SCALE");
}

}  // namespace
