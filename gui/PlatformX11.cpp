// X11 backend: a child window of the host's window on a display connection of
// its own. Events are handled when the host calls idle; the back buffer is
// shown with XPutImage; popups are override-redirect windows drawn with the
// kit's software drawing. User-interface thread only.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "CFrame.h"
#include "CPopupMenu.h"
#include "Platform.h"
#include "Zoom.h"

namespace VSTGUI {

namespace {

constexpr Time kDoubleClickMs = 400;

// A host may destroy its window, and ours inside it, before it closes the
// editor. Xlib's default answer to a request on a window that is gone ends
// the process, so while a trap is set the errors of this frame's own
// connection are dropped; any other connection's go to the handler that was
// there before. The handler is the process's: set and restored on the
// user-interface thread, around each of the frame's turns.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display(display), outer(trapped), outerHandler(previous) {
        trapped = display;
        previous = XSetErrorHandler(&drop);
    }
    ~ErrorTrap() {
        XSync(display, False);  // the replies to every request made meanwhile, errors included
        XSetErrorHandler(previous);
        trapped = outer;
        previous = outerHandler;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    static int drop(Display* source, XErrorEvent* error) {
        if (source == trapped || previous == nullptr) return 0;
        return previous(source, error);
    }
    static inline Display* trapped = nullptr;
    static inline XErrorHandler previous = nullptr;
    Display* display;
    Display* outer;
    XErrorHandler outerHandler;
};

struct PopupWindow {
    Window window = 0;
    CRect rect;  // frame coordinates
    std::unique_ptr<CDrawContext> pixels;
};

class X11Frame final : public PlatformFrame {
public:
    X11Frame(CFrame* frame, Window parent) : frame(frame) {
        display = XOpenDisplay(nullptr);
        if (!display || !parent) return;
        int screen = DefaultScreen(display);
        visual = DefaultVisual(display, screen);
        depth = DefaultDepth(display, screen);
        const CRect size = frame->getPixelSize();
        XSetWindowAttributes attributes{};
        attributes.event_mask =
            ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
        attributes.background_pixel = BlackPixel(display, screen);
        window = XCreateWindow(display, parent, 0, 0, static_cast<unsigned>(size.width()),
                               static_cast<unsigned>(size.height()), 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWEventMask | CWBackPixel, &attributes);
        gc = XCreateGC(display, window, 0, nullptr);
        XMapWindow(display, window);
        XFlush(display);
    }

    ~X11Frame() override {
        if (!display) return;
        {
            const ErrorTrap trap(display);
            closePopupWindows(0);
            if (gc) XFreeGC(display, gc);
            if (window) XDestroyWindow(display, window);
        }
        XCloseDisplay(display);
    }

    bool hasWindow() const override { return window != 0; }
    int eventDescriptor() const override { return display != nullptr ? ConnectionNumber(display) : -1; }

    void pumpEvents() override {
        if (!window) return;
        const ErrorTrap trap(display);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event);
        }
    }

    void present(const CRect& area) override {
        if (!window) return;
        const ErrorTrap trap(display);
        CDrawContext& buffer = frame->getBackBuffer();
        put(window, buffer, frame->toPixels(area));
        XFlush(display);
    }

    void resized() override {
        if (!window) return;
        const CRect size = frame->getPixelSize();
        XResizeWindow(display, window, static_cast<unsigned>(size.width()),
                      static_cast<unsigned>(size.height()));
        XFlush(display);
    }

    void popupChanged() override {
        if (!window) return;
        const ErrorTrap trap(display);
        CPopupMenu* popup = frame->getOpenPopup();
        int levels = popup ? popup->getLevelCount() : 0;
        closePopupWindows(unchangedPopupLevels(popup, popups));
        for (int i = 0; i < levels; ++i) {
            const CRect& r = popup->getLevel(i).rect;
            if (i >= static_cast<int>(popups.size())) popups.push_back(openPopupWindow(r));
            PopupWindow& p = popups[static_cast<size_t>(i)];
            popup->drawLevel(i, *p.pixels);
            put(p.window, *p.pixels, CRect(0, 0, p.pixels->getWidth(), p.pixels->getHeight()));
        }
        if (levels > 0 && !grabbed) {
            // Presses anywhere come to us, so one outside the popup dismisses it.
            grabbed = XGrabPointer(display, popups[0].window, True,
                                   ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                                   GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
        } else if (levels == 0 && grabbed) {
            XUngrabPointer(display, CurrentTime);
            grabbed = false;
        }
        XFlush(display);
    }

private:
    // Shows area of a 0x00RRGGBB buffer; needs a 24/32-bit TrueColor visual.
    void put(Window target, CDrawContext& pixels, const CRect& area) {
        CRect r = area.intersected(CRect(0, 0, pixels.getWidth(), pixels.getHeight()));
        if (r.isEmpty() || depth < 24) return;
        XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels.getPixels()),
                                     static_cast<unsigned>(pixels.getWidth()),
                                     static_cast<unsigned>(pixels.getHeight()), 32, pixels.getWidth() * 4);
        if (!image) return;
        XPutImage(display, target, gc, image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.width()),
                  static_cast<unsigned>(r.height()));
        image->data = nullptr;  // the buffer is not Xlib's to free
        XDestroyImage(image);
    }

    PopupWindow openPopupWindow(const CRect& rect) {
        PopupWindow p;
        p.rect = rect;
        const int zoom = frame->getZoom();
        const int width = toPixels(rect.width(), zoom), height = toPixels(rect.height(), zoom);
        p.pixels = std::make_unique<CDrawContext>(width, height, zoom);
        // On the screen that shows the panel and, like a native menu, inside it.
        XWindowAttributes shown{};
        Screen* screen = XGetWindowAttributes(display, window, &shown) && shown.screen
                             ? shown.screen
                             : DefaultScreenOfDisplay(display);
        const Window root = RootWindowOfScreen(screen);
        int rootX = 0, rootY = 0;
        Window child;
        XTranslateCoordinates(display, window, root, toPixels(rect.left, zoom), toPixels(rect.top, zoom),
                              &rootX, &rootY, &child);
        rootX = std::max(0, std::min(rootX, WidthOfScreen(screen) - width));
        rootY = std::max(0, std::min(rootY, HeightOfScreen(screen) - height));
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
        p.window = XCreateWindow(display, root, rootX, rootY, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(display, p.window);
        return p;
    }

    void closePopupWindows(int keep) {
        while (static_cast<int>(popups.size()) > keep) {
            if (display) XDestroyWindow(display, popups.back().window);
            popups.pop_back();
        }
        if (keep == 0 && grabbed && display) {
            XUngrabPointer(display, CurrentTime);
            grabbed = false;
        }
    }

    // Frame coordinates of a point in one of our windows; false for any other.
    bool toFrame(Window source, int x, int y, CPoint& out) const {
        if (source == window) {
            out = frame->toFrame(CPoint(x, y));
            return true;
        }
        for (const PopupWindow& p : popups)
            if (p.window == source) {
                out = CPoint(p.rect.left + toUnits(x, frame->getZoom()),
                             p.rect.top + toUnits(y, frame->getZoom()));
                return true;
            }
        return false;  // e.g. a popup level already closed
    }

    static int32_t modifiers(unsigned state) {
        int32_t flags = 0;
        if (state & ShiftMask) flags |= kShift;
        if (state & ControlMask) flags |= kControl;
        if (state & Mod1Mask) flags |= kAlt;
        return flags;
    }
    static int32_t heldButtons(unsigned state) {
        int32_t flags = modifiers(state);
        if (state & Button1Mask) flags |= kLButton;
        if (state & Button2Mask) flags |= kMButton;
        if (state & Button3Mask) flags |= kRButton;
        return flags;
    }
    static int32_t buttonFlag(unsigned button) {
        return button == Button1 ? kLButton : button == Button2 ? kMButton : button == Button3 ? kRButton : 0;
    }

    void handleExpose(const XExposeEvent& e) {
        if (e.window == window) {
            put(window, frame->getBackBuffer(), CRect(e.x, e.y, e.x + e.width, e.y + e.height));
            XFlush(display);
            return;
        }
        for (PopupWindow& p : popups)
            if (p.window == e.window)
                put(p.window, *p.pixels, CRect(e.x, e.y, e.x + e.width, e.y + e.height));
    }

    void handle(XEvent& event) {
        CPoint where;
        switch (event.type) {
            case Expose: handleExpose(event.xexpose); break;
            case ButtonPress: {
                const XButtonEvent& b = event.xbutton;
                if (!toFrame(b.window, b.x, b.y, where)) break;
                if (frame->getOpenPopup()) {
                    if (buttonFlag(b.button)) frame->popupMouseDown(where);
                    break;
                }
                if (b.button == Button4 || b.button == Button5) {
                    frame->onWheel(where, b.button == Button4 ? 1.0f : -1.0f, modifiers(b.state));
                    break;
                }
                int32_t flag = buttonFlag(b.button);
                if (!flag) break;
                int32_t buttons = flag | modifiers(b.state);
                if (flag == lastPressButton && b.time - lastPressTime < kDoubleClickMs)
                    buttons |= kDoubleClick;
                lastPressButton = flag;
                lastPressTime = b.time;
                frame->onMouseDown(where, buttons);
                break;
            }
            case ButtonRelease: {
                const XButtonEvent& b = event.xbutton;
                int32_t flag = buttonFlag(b.button);
                if (!flag || frame->getOpenPopup() || !toFrame(b.window, b.x, b.y, where)) break;
                frame->onMouseUp(where, flag | modifiers(b.state));
                break;
            }
            case MotionNotify: {
                // Only the latest position of a burst of moves matters.
                while (XCheckTypedWindowEvent(display, event.xmotion.window, MotionNotify, &event)) {
                }
                const XMotionEvent& m = event.xmotion;
                if (!toFrame(m.window, m.x, m.y, where)) break;
                if (frame->getOpenPopup())
                    frame->popupMouseMoved(where);
                else
                    frame->onMouseMoved(where, heldButtons(m.state));
                break;
            }
            case KeyPress:
                if (XLookupKeysym(&event.xkey, 0) == XK_Escape) frame->onKeyDown(kEscapeKey);
                break;
            default: break;
        }
    }

    CFrame* frame;
    Display* display = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    Window window = 0;
    GC gc = nullptr;
    std::vector<PopupWindow> popups;
    bool grabbed = false;
    int32_t lastPressButton = 0;
    Time lastPressTime = 0;
};

}  // namespace

std::unique_ptr<PlatformFrame> PlatformFrame::create(CFrame* frame, void* parentWindow) {
    return std::make_unique<X11Frame>(frame, static_cast<Window>(reinterpret_cast<uintptr_t>(parentWindow)));
}

namespace zoomsetting {

namespace {
// The scale the desktop asks of programs: GDK_SCALE (a whole factor) where
// it is set, else the Xft.dpi resource against 96 dpi; 0 when neither says.
int desktopPercent(Display* display) {
    if (const char* gdk = std::getenv("GDK_SCALE")) {
        const int factor = std::atoi(gdk);
        if (factor >= 1 && factor <= 8) return factor * 100;
    }
    const char* resources = display ? XResourceManagerString(display) : nullptr;
    for (const char* line = resources; line && *line;) {
        const char* end = std::strchr(line, '\n');
        const size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
        const char key[] = "Xft.dpi:";
        if (length > sizeof key - 1 && std::strncmp(line, key, sizeof key - 1) == 0) {
            const double dpi =
                std::atof(std::string(line + sizeof key - 1, length - (sizeof key - 1)).c_str());
            if (dpi >= 24 && dpi <= 960) return static_cast<int>(dpi * 100.0 / 96.0 + 0.5);
        }
        line = end ? end + 1 : nullptr;
    }
    return 0;
}

Desktop askDesktop(void* parentWindow) {
    Desktop d;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return d;
    if (int percent = desktopPercent(display)) d.percent = percent;
    Screen* screen = DefaultScreenOfDisplay(display);
    const Window parent = static_cast<Window>(reinterpret_cast<uintptr_t>(parentWindow));
    XWindowAttributes shown{};
    if (parent && XGetWindowAttributes(display, parent, &shown) && shown.screen) screen = shown.screen;
    d.width = WidthOfScreen(screen);
    d.height = HeightOfScreen(screen);
    XCloseDisplay(display);
    return d;
}

}  // namespace

// Hosts ask a closed panel's size of every instance as a project loads: the
// default screen's answer is kept a few seconds for the same display and
// GDK_SCALE rather than asked of the server each time.
Desktop desktopOf(void* parentWindow) {
    if (parentWindow) return askDesktop(parentWindow);
    static std::mutex guard;
    static Desktop kept;
    static std::string keptFor;
    static std::chrono::steady_clock::time_point asked;
    const char* display = std::getenv("DISPLAY");
    const char* gdk = std::getenv("GDK_SCALE");
    const std::string key = std::string(display ? display : "") + "|" + (gdk ? gdk : "");
    std::lock_guard<std::mutex> lock(guard);
    const auto now = std::chrono::steady_clock::now();
    if (key != keptFor || now - asked > std::chrono::seconds(5)) {
        kept = askDesktop(nullptr);
        keptFor = key;
        asked = now;
    }
    return kept;
}

}  // namespace zoomsetting

}  // namespace VSTGUI
