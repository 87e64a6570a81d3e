#include "PanelWindow.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "WindowIcon.h"

namespace app {

namespace {

constexpr int kFallbackWidth = 748, kFallbackHeight = 398;  // the panel's size when the plug-in gives none

}  // namespace

std::string windowTitle(const std::string& programName) {
    return programName.empty() ? "Tarvik" : "Tarvik \u2013 " + programName;
}

bool PanelWindow::connect(std::string& error) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        error = "cannot open the X display";
        error += "; use --no-gui to play without the panel";
        return false;
    }
    return true;
}

bool PanelWindow::open(hostkit::PluginInstance& plugin, const std::string& title, std::string& error) {
    if (!plugin.hasEditor()) {
        error = "the plug-in has no panel; use --no-gui";
        return false;
    }
    const ERect* rect = plugin.editorRect();
    int width = rect != nullptr ? rect->right - rect->left : 0;
    int height = rect != nullptr ? rect->bottom - rect->top : 0;
    if (width <= 0 || height <= 0) {
        width = kFallbackWidth;
        height = kFallbackHeight;
    }
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, 0, 0);
    XClassHint* classHint = XAllocClassHint();
    char name[] = "tarvik", className[] = "Tarvik";
    classHint->res_name = name;
    classHint->res_class = className;
    XSetWMProperties(display, window, nullptr, nullptr, nullptr, 0, nullptr, nullptr, classHint);
    XFree(classHint);
    fixSize(width, height);
    deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    utf8String = XInternAtom(display, "UTF8_STRING", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(kWindowIcon), kWindowIconLength);
    setTitle(title);
    XMapWindow(display, window);
    XSync(display, False);
    // The editor opens its own connection and makes its window a child of ours.
    if (!plugin.openEditor(reinterpret_cast<void*>(static_cast<uintptr_t>(window)))) {
        error = "the plug-in's panel did not open";
        XDestroyWindow(display, window);
        window = 0;
        return false;
    }
    editorOf = &plugin;
    return true;
}

// The window manager keeps the window at the panel's size.
void PanelWindow::fixSize(int width, int height) {
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
}

bool PanelWindow::resize(int width, int height) {
    if (window == 0 || width <= 0 || height <= 0) return false;
    fixSize(width, height);
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
    return true;
}

void PanelWindow::setTitle(const std::string& utf8) {
    if (window == 0) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    XChangeProperty(display, window, netWmName, utf8String, 8, PropModeReplace, bytes,
                    static_cast<int>(utf8.size()));
    XChangeProperty(display, window, XA_WM_NAME, utf8String, 8, PropModeReplace, bytes,
                    static_cast<int>(utf8.size()));
    XFlush(display);
}

int PanelWindow::fd() const { return display != nullptr ? ConnectionNumber(display) : -1; }

bool PanelWindow::handleEvents() {
    bool open = true;
    while (display != nullptr && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.window == window &&
            static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
            open = false;
        else if (event.type == DestroyNotify && event.xdestroywindow.window == window)
            open = false;
    }
    return open;
}

void PanelWindow::idle() {
    if (editorOf != nullptr) editorOf->idleEditor();
}

void PanelWindow::close() {
    if (editorOf != nullptr) editorOf->closeEditor();
    editorOf = nullptr;
    if (display != nullptr) {
        if (window != 0) XDestroyWindow(display, window);
        window = 0;
        XCloseDisplay(display);
        display = nullptr;
    }
}

}  // namespace app
