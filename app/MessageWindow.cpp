#include "MessageWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cstdint>
#include <vector>

#include "CFrame.h"
#include "CView.h"

namespace app {

namespace {

using namespace VSTGUI;

constexpr int kWidth = 480;  // window units
constexpr int kMargin = 16;
constexpr int kLineHeight = 18;
constexpr size_t kLineLength = 76;  // characters of the kit's normal font across the text's width
constexpr int kButtonWidth = 80, kButtonHeight = 26;
constexpr CColor kBackground{44, 44, 48, 255}, kText{230, 230, 230, 255}, kButton{80, 80, 88, 255};

// Breaks each paragraph into lines of at most kLineLength characters, at spaces where it can.
std::vector<std::string> wrap(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string paragraph = text.substr(start, end - start);
        while (paragraph.size() > kLineLength) {
            size_t cut = paragraph.rfind(' ', kLineLength);
            if (cut == std::string::npos || cut == 0) cut = kLineLength;
            lines.push_back(paragraph.substr(0, cut));
            paragraph.erase(0, paragraph[cut] == ' ' ? cut + 1 : cut);
        }
        lines.push_back(paragraph);
        start = end + 1;
    }
    return lines;
}

class MessageView : public CView {
public:
    MessageView(const CRect& size, std::vector<std::string> lines, bool& done)
        : CView(size), lines(std::move(lines)), done(done) {}

    CRect button() const {
        const CRect& r = getViewSize();
        return CRect(r.right - kMargin - kButtonWidth, r.bottom - kMargin - kButtonHeight, r.right - kMargin,
                     r.bottom - kMargin);
    }

    void draw(CDrawContext* context) override {
        context->setFillColor(kBackground);
        context->fillRect(getViewSize());
        context->setFont(kNormalFont);
        context->setFontColor(kText);
        for (size_t i = 0; i < lines.size(); ++i) {
            const CCoord top = kMargin + static_cast<CCoord>(i) * kLineHeight;
            context->drawString(lines[i].c_str(), CRect(kMargin, top, kWidth - kMargin, top + kLineHeight),
                                kLeftText);
        }
        context->setFillColor(kButton);
        context->fillRect(button());
        context->setFrameColor(kText);
        context->drawRect(button());
        context->drawString("OK", button(), kCenterText);
        setDirty(false);
    }

    CMouseEventResult onMouseDown(CPoint& where, const int32_t& /*buttons*/) override {
        if (button().pointInside(where)) done = true;
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }

private:
    std::vector<std::string> lines;
    bool& done;
};

}  // namespace

bool showMessageWindow(const std::string& title, const std::string& text) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const std::vector<std::string> lines = wrap(text);
    const int height = 2 * kMargin + static_cast<int>(lines.size()) * kLineHeight + kMargin + kButtonHeight;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth,
                                              static_cast<unsigned>(height), 0, 0, 0);
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = kWidth;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(display, window, &hints);
    XStoreName(display, window, title.c_str());
    XClassHint classHint{const_cast<char*>("tarvik"), const_cast<char*>("Tarvik")};
    XSetClassHint(display, window, &classHint);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XSync(display, False);

    bool done = false;
    {
        CFrame frame(CRect(0, 0, kWidth, height), reinterpret_cast<void*>(static_cast<uintptr_t>(window)),
                     nullptr);
        frame.addView(new MessageView(CRect(0, 0, kWidth, height), lines, done));
        frame.invalid();
        while (!done) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
                    done = true;
            }
            frame.idle();
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 20);  // the kit's own connection is served by idle()
        }
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return true;
}

std::string noServerText(bool throughPwJack) {
    const std::string start =
        "Tarvik cannot start: no JACK server is running. It plays through a JACK server and "
        "never starts one itself.\n\n";
    if (throughPwJack)
        return start +
               "It was started through pw-jack, PipeWire's JACK layer, and PipeWire did not answer either. "
               "Start "
               "PipeWire (log in to a desktop session that runs it), or start JACK 2 first, for example with "
               "jackd -d alsa.";
    return start +
           "With PipeWire (most desktops): install the package pipewire-jack; Tarvik then starts through "
           "pw-jack by itself.\nWith JACK 2: start the server first, for example with jackd -d alsa, then "
           "Tarvik.";
}

}  // namespace app
