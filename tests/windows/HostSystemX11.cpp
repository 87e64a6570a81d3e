#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "HostSystem.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace {

// The host's own display connection, opened once; null without a display.
Display* hostDisplay() {
    static Display* display =
        std::getenv("DISPLAY") && *std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    return display;
}

class X11HostWindow final : public HostWindow {
public:
    X11HostWindow() : display(hostDisplay()) {
        const int screen = DefaultScreen(display);
        window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 748, 398, 0,
                                     BlackPixel(display, screen), BlackPixel(display, screen));
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~X11HostWindow() override { destroy(); }

    void* handle() const override { return reinterpret_cast<void*>(window); }
    void destroy() override {
        if (window) XDestroyWindow(display, window);
        window = 0;
        XSync(display, False);
    }
    void pump() override {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
    int pluginWindows() const override {
        if (!window) return 0;
        XSync(display, False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return -1;
        if (children) XFree(children);
        return static_cast<int>(count);
    }

private:
    Display* display;
    Window window = 0;
};

}  // namespace

const char* hostWindowApi() { return "x11"; }

bool hostHasWindows() { return hostDisplay() != nullptr; }

std::unique_ptr<HostWindow> openHostWindow(std::string& error) {
    if (!hostDisplay()) {
        error = "no X display";
        return nullptr;
    }
    return std::make_unique<X11HostWindow>();
}

long residentKiB() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = -1;
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
    std::fclose(f);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}
