// The host's side of an embedding test on a virtual display: its connection
// with the XTest extension, and a parent window for the plug-in's panel
// (which opens a connection of its own, through DISPLAY). Include it after
// every other header: Xlib's macros (None, Bool, Status) clash with them.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <string>

namespace testsupport {

class X11HostWindow {
public:
    // Empty on success; else why the test cannot run here (to skip it).
    std::string open(const std::string& displayName, unsigned width, unsigned height) {
        if (displayName.empty()) return "Xvfb is not available";
        display = XOpenDisplay(displayName.c_str());
        if (display == nullptr) return "cannot connect to " + displayName;
        int event, error, major, minor;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor)) return "no XTest extension";
        setenv("DISPLAY", displayName.c_str(), 1);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        return "";
    }
    ~X11HostWindow() {
        if (display == nullptr) return;
        if (parent) XDestroyWindow(display, parent);
        XCloseDisplay(display);
    }

    // Real pointer events (XTest): the pointer to a point of the screen, the first button.
    void movePointer(int screenX, int screenY) {
        XTestFakeMotionEvent(display, DefaultScreen(display), screenX, screenY, CurrentTime);
        XFlush(display);
    }
    void pressButton(bool down) {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XFlush(display);
    }

    Display* display = nullptr;
    Window parent = 0;
};

}  // namespace testsupport
