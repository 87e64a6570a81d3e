// tarvik-viewer: shows the plug-in's panel in a window of its own, as a host
// would: loads the plug-in binary through VSTPluginMain, opens its editor in
// an X11 top-level window and calls effEditIdle until the window is closed.
//
//   tarvik-viewer [--program N] [--seconds S] [plugin.so]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "PluginInstance.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: tarvik-viewer [--program N] [--seconds S] [plugin.so]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = TARVIK_VIEWER_DEFAULT_PLUGIN;
    int program = -1;
    double seconds = 0.0;  // 0: until the window is closed
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--program" && i + 1 < argc)
            program = std::atoi(argv[++i]);
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (!arg.empty() && arg[0] != '-')
            path = arg;
        else
            return usage();
    }

    hostkit::PluginLibrary library;
    if (!library.open(path)) {
        std::fprintf(stderr, "tarvik-viewer: %s\n", library.lastError().c_str());
        return 1;
    }
    hostkit::PluginInstance plugin;
    if (plugin.create(library.entry()) != hostkit::PluginInstance::Created::ok || !plugin.hasEditor()) {
        std::fprintf(stderr, "tarvik-viewer: %s gives no plug-in with an editor\n", path.c_str());
        return 1;
    }
    plugin.prepare(44100.0f, 512);
    if (program >= 0) plugin.dispatch(effSetProgram, 0, program);

    const ERect* rect = plugin.editorRect();
    const int width = rect ? rect->right - rect->left : 748;
    const int height = rect ? rect->bottom - rect->top : 398;

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "tarvik-viewer: no X display\n");
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                              static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
    XStoreName(display, window, "Tarvik");
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(display, window, &hints);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapWindow(display, window);
    XSync(display, False);

    plugin.openEditor(reinterpret_cast<void*>(static_cast<uintptr_t>(window)));
    const auto start = std::chrono::steady_clock::now();
    for (bool running = true; running;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
                running = false;
        }
        plugin.idleEditor();
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (seconds > 0.0 && elapsed.count() >= seconds) running = false;
    }
    plugin.closeEditor();
    plugin.close();
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
