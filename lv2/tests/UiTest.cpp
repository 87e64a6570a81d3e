// The installed bundle's panel in a parent window of a test host, under the
// X server named by DISPLAY (with-xvfb.sh starts one): a knob dragged with
// real pointer events (xdotool) writes its control port, a note message from the
// plug-in shows the key pressed until its release message, and a zoom chosen
// in the option menu asks the host through ui:resize.
#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/ui/ui.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FactoryBank.h"
#include "Hosts.h"
#include "Lv2Layout.h"
#include "Messages.h"
#include "SettingsHome.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace {

struct PortWrite {
    uint32_t port, format;
    std::vector<uint8_t> bytes;
};

// The panels keep their settings (the zoom) in a folder of this test's, gone at the end.
const std::string kSettingsHome = testsupport::ownSettingsHome("tarvik-lv2-ui-settings");

class PanelHost : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(kSettingsHome + "/tarvik");
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X display";
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 450, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);

        const std::string path = std::string(TARVIK_LV2_INSTALLED_BUNDLE) + "Tarvik-lv2-ui.so";
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
        ASSERT_STREQ(descriptor->URI, lv2layout::kUiUri);
        idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idle, nullptr);

        msg.map(urids.mapFeature());
        LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(static_cast<uintptr_t>(parent))};
        LV2_Feature mapFeature{LV2_URID__map, urids.mapFeature()};
        resize.handle = this;
        resize.ui_resize = [](LV2UI_Feature_Handle h, int width, int height) {
            auto* host = static_cast<PanelHost*>(h);
            if (host->refusesResize) return 1;
            host->size = {width, height};
            XResizeWindow(host->display, host->parent, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
            XSync(host->display, False);
            return 0;
        };
        LV2_Feature resizeFeature{LV2_UI__resize, &resize};
        touch.handle = this;
        touch.touch = [](LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
            auto* host = static_cast<PanelHost*>(h);
            host->touches.push_back({port, grabbed, host->writes.size()});
        };
        LV2_Feature touchFeature{LV2_UI__touch, &touch};
        const LV2_Feature* features[] = {&parentFeature, &mapFeature, &resizeFeature, &touchFeature, nullptr};
        ui = descriptor->instantiate(descriptor, lv2layout::kPluginUri, TARVIK_LV2_INSTALLED_BUNDLE,
                                     &PanelHost::write, this, &widget, features);
        ASSERT_NE(ui, nullptr);
        EXPECT_NE(widget, nullptr);
        runIdle(300);
    }
    void TearDown() override {
        std::filesystem::remove_all(kSettingsHome + "/tarvik");
        if (ui != nullptr) descriptor->cleanup(ui);
        if (library != nullptr) dlclose(library);
        if (display != nullptr) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    static void write(LV2UI_Controller host, uint32_t port, uint32_t size, uint32_t format,
                      const void* data) {
        const auto* p = static_cast<const uint8_t*>(data);
        static_cast<PanelHost*>(host)->writes.push_back({port, format, std::vector<uint8_t>(p, p + size)});
    }

    void runIdle(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            idle->idle(ui);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Real pointer events, made by xdotool on the test's display.
    void xdotool(const std::string& command) {
        ASSERT_EQ(std::system(("xdotool " + command).c_str()), 0) << "xdotool " << command;
        runIdle(30);
    }
    void pointerTo(int x, int y) { xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)); }
    void button(bool down) { xdotool(down ? "mousedown 1" : "mouseup 1"); }
    void fromPlugin(const std::function<bool(LV2_Atom_Forge&)>& writeMessage) {
        const std::vector<uint8_t> atom = messageAtom(urids, writeMessage);
        ASSERT_FALSE(atom.empty());
        descriptor->port_event(ui, lv2layout::kNotifyPort, static_cast<uint32_t>(atom.size()),
                               msg.atomEventTransfer, atom.data());
    }
    std::vector<uint32_t> pixels(int left, int top, int width, int height) {
        XImage* image = XGetImage(display, parent, left, top, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        std::vector<uint32_t> out;
        if (image == nullptr) return out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)));
        XDestroyImage(image);
        return out;
    }

    Display* display = nullptr;
    Window parent = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;
    LV2UI_Resize resize{};
    LV2UI_Touch touch{};
    struct Touch {
        uint32_t port;
        bool grabbed;
        size_t writesBefore;  // port writes made before it
    };
    std::vector<Touch> touches;
    bool refusesResize = false;
    std::pair<int, int> size{0, 0};
    UridTable urids;
    messages::Urids msg;
    std::vector<PortWrite> writes;
};

TEST_F(PanelHost, OpensAtThePanelSizeAndAsksForTheState) {
    EXPECT_EQ(size, std::make_pair(748, 398));
    ASSERT_FALSE(writes.empty());
    const PortWrite& hello = writes.front();
    EXPECT_EQ(hello.port, lv2layout::kEventsPort);
    EXPECT_EQ(hello.format, msg.atomEventTransfer);
    messages::Message m;
    ASSERT_TRUE(messages::read(msg, reinterpret_cast<const LV2_Atom*>(hello.bytes.data()),
                               static_cast<uint32_t>(hello.bytes.size()), m));
    EXPECT_EQ(m.type, msg.hello);
}

// OPT, the pointer on "Zoom" (its third entry) opens the submenu to the
// right of the 130-pixel option menu; zoom entries are 18 rows apart there.
TEST_F(PanelHost, AZoomChosenInTheMenuResizesThePanelWhereTheHostAgrees) {
    auto chooseZoomEntry = [&](int entry) {
        pointerTo(720, 274);
        button(true);
        button(false);
        pointerTo(760, 331);
        runIdle(100);
        pointerTo(900, 322 + 18 * entry + 9);  // the submenu, right of the 173-pixel option menu
        runIdle(100);
        button(true);
        button(false);
        runIdle(200);
    };
    auto widgetSize = [&] {
        XWindowAttributes a{};
        XGetWindowAttributes(display, static_cast<Window>(reinterpret_cast<uintptr_t>(widget)), &a);
        return std::make_pair(a.width, a.height);
    };
    refusesResize = true;  // the host cannot: the panel keeps its size until it opens again
    auto saved = [&] {
        std::ifstream in(kSettingsHome + "/tarvik/settings");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    chooseZoomEntry(2);
    EXPECT_EQ(saved(), "zoom=200\n");  // the choice was made, and kept for the next open
    EXPECT_EQ(size, std::make_pair(748, 398));
    EXPECT_EQ(widgetSize(), std::make_pair(748, 398));

    refusesResize = false;
    chooseZoomEntry(1);
    EXPECT_EQ(saved(), "zoom=150\n");
    EXPECT_EQ(size, std::make_pair(1122, 597));
    // The widget the host was given is the panel's window still, at the new size.
    EXPECT_EQ(widgetSize(), std::make_pair(1122, 597));
}

TEST_F(PanelHost, ADraggedKnobWritesItsControlPort) {
    constexpr int kCutoff = 20, kX = 529, kY = 61;  // Flt-Frq's knob centre
    writes.clear();
    touches.clear();
    Window child;
    int originX = 0, originY = 0;
    XTranslateCoordinates(display, parent, DefaultRootWindow(display), 0, 0, &originX, &originY, &child);
    pointerTo(originX + kX, originY + kY);
    button(true);
    for (int dy = 4; dy <= 40; dy += 4) pointerTo(originX + kX, originY + kY - dy);
    button(false);
    runIdle(100);
    float last = -1.0f;
    for (const PortWrite& w : writes)
        if (w.port == kCutoff && w.format == 0 && w.bytes.size() == sizeof(float))
            std::memcpy(&last, w.bytes.data(), 4);
    ASSERT_GE(last, 0.0f) << "no write on the Flt-Frq port";
    EXPECT_GT(last, factoryBank()[0].values[kCutoff]);
    EXPECT_LE(last, 1.0f);
    // The host offered ui:touch: the port is grabbed before its writes and let go after them.
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].port, static_cast<uint32_t>(kCutoff));
    EXPECT_TRUE(touches[0].grabbed);
    EXPECT_EQ(touches[0].writesBefore, 0u);
    EXPECT_EQ(touches[1].port, static_cast<uint32_t>(kCutoff));
    EXPECT_FALSE(touches[1].grabbed);
    EXPECT_EQ(touches[1].writesBefore, writes.size());
}

TEST_F(PanelHost, ANoteFromThePluginShowsItsKeyPressed) {
    constexpr int kLeft = 93, kTop = 296, kWidth = 722 - 93, kHeight = 387 - 296;  // the keyboard
    const auto released = pixels(kLeft, kTop, kWidth, kHeight);
    ASSERT_FALSE(released.empty());
    fromPlugin([&](LV2_Atom_Forge& f) { return messages::writeNote(f, msg, 60, 127); });
    runIdle(100);
    EXPECT_NE(pixels(kLeft, kTop, kWidth, kHeight), released);
    fromPlugin([&](LV2_Atom_Forge& f) { return messages::writeNote(f, msg, 60, 0); });
    runIdle(100);
    EXPECT_EQ(pixels(kLeft, kTop, kWidth, kHeight), released);
}

// The programs the panel asked for, in order.
std::vector<int32_t> programsAsked(const std::vector<PortWrite>& writes, const messages::Urids& msg) {
    std::vector<int32_t> out;
    for (const PortWrite& w : writes) {
        messages::Message m;
        if (w.port == lv2layout::kEventsPort && w.format == msg.atomEventTransfer &&
            messages::read(msg, reinterpret_cast<const LV2_Atom*>(w.bytes.data()),
                           static_cast<uint32_t>(w.bytes.size()), m) &&
            m.type == msg.program)
            out.push_back(m.number);
    }
    return out;
}

TEST_F(PanelHost, TheRockerAsksForProgramsAndAProgramFromThePluginIsShown) {
    constexpr int kRockerX = 699, kUpperY = 268, kLowerY = 282;
    constexpr int kMenuLeft = 553, kMenuTop = 264, kMenuWidth = 688 - 553, kMenuHeight = 285 - 264;
    Window child;
    int originX = 0, originY = 0;
    XTranslateCoordinates(display, parent, DefaultRootWindow(display), 0, 0, &originX, &originY, &child);
    writes.clear();
    for (int y : {kUpperY, kLowerY}) {
        pointerTo(originX + kRockerX, originY + y);
        button(true);
        button(false);
    }
    runIdle(100);
    // The upper half steps on to program 1, the lower one back to 0.
    EXPECT_EQ(programsAsked(writes, msg), (std::vector<int32_t>{1, 0}));

    const auto shown = pixels(kMenuLeft, kMenuTop, kMenuWidth, kMenuHeight);
    fromPlugin([&](LV2_Atom_Forge& f) { return messages::writeProgram(f, msg, 7); });
    runIdle(100);
    EXPECT_NE(pixels(kMenuLeft, kMenuTop, kMenuWidth, kMenuHeight), shown);
}

}  // namespace
