// tarvik-viewer: shows the plug-in's panel in a window of its own, as a host
// would: loads the plug-in binary through VSTPluginMain, opens its editor in
// an X11 top-level window and calls effEditIdle until the window is closed.
//
//   tarvik-viewer [--program N|NAME] [--seconds S] [--] [plugin.so]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "NameLookup.h"
#include "PluginInstance.h"
#include "TarvikVersion.h"

namespace {

constexpr const char* kUsage =
    "Usage: tarvik-viewer [--program N|NAME] [--seconds S] [--] [PLUGIN.so]\n"
    "\n"
    "Shows the plug-in's panel in a window of its own (default: Tarvik.so of this build).\n"
    "\n"
    "Options:\n"
    "  --program N|NAME  the program to show, by number (Tarvik: 0 to 95) or name (any letter case)\n"
    "  --seconds S       close the window after S seconds (default: when it is closed)\n"
    "  --version         print the version and exit\n"
    "  -h, --help        this text\n";

// The viewer's window follows the panel's size when it asks (a zoom chosen
// in its option menu), as a host that can resize does.
class WindowHost final : public hostkit::HostCallback {
public:
    VstIntPtr answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                     float opt) override {
        if (opcode != audioMasterSizeWindow)
            return hostkit::HostCallback::answer(effect, opcode, index, value, ptr, opt);
        if (!display || index <= 0 || value <= 0) return 0;
        fixSize(static_cast<int>(index), static_cast<int>(value));
        XResizeWindow(display, window, static_cast<unsigned>(index), static_cast<unsigned>(value));
        XSync(display, False);
        return 1;
    }
    // The window manager keeps the window at the panel's size.
    void fixSize(int width, int height) const {
        XSizeHints hints{};
        hints.flags = PMinSize | PMaxSize;
        hints.min_width = hints.max_width = width;
        hints.min_height = hints.max_height = height;
        XSetWMNormalHints(display, window, &hints);
    }
    Display* display = nullptr;
    Window window = 0;
};

int usageError(const std::string& message) {
    std::fprintf(stderr, "tarvik-viewer: %s\n", message.c_str());
    return 2;
}

// Plain decimal: digits with at most one point (whole: none); no sign, exponent or hexadecimal.
bool parseDecimal(const std::string& text, bool whole, double& value) {
    size_t digits = 0, points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.' && !whole)
            ++points;
        else
            return false;
    }
    if (digits == 0 || points > 1 || text.size() > 12) return false;
    value = std::strtod(text.c_str(), nullptr);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = TARVIK_VIEWER_DEFAULT_PLUGIN;
    std::string program;   // empty: the plug-in's own
    double seconds = 0.0;  // 0: until the window is closed
    bool optionsEnded = false, pathGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (isOption && arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
        } else if (isOption && (arg == "--program" || arg == "--seconds")) {
            if (i + 1 >= argc) return usageError("option " + arg + " needs a value");
            value = argv[++i];
        }
        double number = 0.0;
        if (!isOption) {
            if (!optionsEnded && arg == "--") {
                optionsEnded = true;
                continue;
            }
            if (pathGiven) return usageError("unexpected argument '" + arg + "'");
            path = arg;
            pathGiven = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("tarvik-viewer (Tarvik) %s\n", TARVIK_VERSION);
            return 0;
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--program") {
            if (value.empty()) return usageError("option --program needs a program number or name");
            program = value;
        } else if (arg == "--seconds") {
            if (!parseDecimal(value, false, number))
                return usageError("bad value for --seconds: '" + value +
                                  "' (expected a decimal number of seconds)");
            seconds = number;
        } else {
            return usageError("unknown option " + arg);
        }
    }

    hostkit::PluginLibrary library;
    if (!library.open(path)) {
        std::fprintf(stderr, "tarvik-viewer: %s\n", library.lastError().c_str());
        return 1;
    }
    WindowHost host;
    hostkit::PluginInstance plugin;
    if (plugin.create(library.entry(), &host) != hostkit::PluginInstance::Created::ok ||
        !plugin.hasEditor()) {
        std::fprintf(stderr, "tarvik-viewer: %s gives no plug-in with an editor\n", path.c_str());
        return 1;
    }
    plugin.prepare(44100.0f, 512);
    if (!program.empty()) {
        const int index = hostkit::findProgram(plugin, program);
        if (index < 0) {
            std::fprintf(
                stderr,
                "tarvik-viewer: unknown program '%s' (the plug-in has programs 0-%d, or give a name)\n",
                program.c_str(), plugin.aeffect()->numPrograms - 1);
            return 2;
        }
        plugin.dispatch(effSetProgram, 0, index);
    }

    const ERect* rect = plugin.editorRect();
    const int width = rect ? rect->right - rect->left : 748;
    const int height = rect ? rect->bottom - rect->top : 398;

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "tarvik-viewer: no X display\n");
        return 1;
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, 0, 0);
    XStoreName(display, window, "Tarvik");
    host.display = display;
    host.window = window;
    host.fixSize(width, height);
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
    host.display = nullptr;
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
