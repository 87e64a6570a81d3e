// The built bundle's panel in a parent window of a test host that offers an
// X11 run loop, under the X server named by DISPLAY (with-xvfb.sh starts
// one): it opens idled by the loop alone, a knob dragged with real pointer
// events (xdotool) reaches the host as begin, perform and end with the
// values the knob takes, and the host's content scale asks for the zoomed size.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "SettingsHome.h"
#include "Vst3Instance.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>

namespace {

const std::string kSettingsHome = testsupport::ownSettingsHome("tarvik-vst3-x11-settings");
constexpr v3_param_id kCutoff = 20;  // the knob at 519, 53

class PanelHost : public testing::Test {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X display";
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 748, 398, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        ASSERT_TRUE(plugin.open(TARVIK_VST3_BUNDLE)) << plugin.error();
        plugin.setup(44100.0, 512);
        plugin.setActive(true);
        view = plugin.createView();
        ASSERT_NE(view, nullptr);
        calls().set_frame(view, loop.frame());
    }
    void TearDown() override {
        if (view != nullptr) {
            calls().removed(view);
            vst3::release(view);
        }
        if (display != nullptr) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }
    const v3_plugin_view& calls() const { return vst3::vtableOf<v3_plugin_view_cpp>(view).view; }
    // The host's user-interface loop for a while: only the run loop idles the panel.
    void run(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) loop.runOnce(10);
    }
    void xdotool(const std::string& command) {
        ASSERT_EQ(std::system(("xdotool " + command).c_str()), 0) << "xdotool " << command;
        run(40);
    }

    hostkit::Vst3Instance plugin;
    hostkit::Vst3RunLoop loop;
    v3_plugin_view** view = nullptr;
    Display* display = nullptr;
    Window parent = 0;
};

TEST_F(PanelHost, KnobDragReachesTheHostAsOneGesture) {
    ASSERT_EQ(calls().attached(view, reinterpret_cast<void*>(static_cast<uintptr_t>(parent)),
                               V3_VIEW_PLATFORM_TYPE_X11),
              V3_OK);
    EXPECT_EQ(loop.timerCount(), 1u);
    EXPECT_EQ(loop.handlerCount(), 1u);  // the panel's own display connection
    run(200);
    const double before = plugin.parameter(kCutoff);
    plugin.handler.edits.clear();

    xdotool("mousemove 529 71");
    xdotool("mousemove 529 61");
    xdotool("mousedown 1");
    for (int dy = 10; dy <= 60; dy += 10) xdotool("mousemove 529 " + std::to_string(61 - dy));
    xdotool("mouseup 1");
    run(100);

    const auto& edits = plugin.handler.edits;
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().kind, hostkit::Vst3Edit::begin);
    EXPECT_EQ(edits.back().kind, hostkit::Vst3Edit::end);
    double last = before;
    for (size_t i = 0; i < edits.size(); ++i) {
        EXPECT_EQ(edits[i].id, kCutoff);
        if (i == 0 || i + 1 == edits.size()) continue;
        EXPECT_EQ(edits[i].kind, hostkit::Vst3Edit::perform);
        EXPECT_GT(edits[i].value, last);  // the knob only rises
        last = edits[i].value;
    }
    EXPECT_NEAR(last, before + 60.0 / 200.0, 1e-5);
    EXPECT_FLOAT_EQ(static_cast<float>(plugin.parameter(kCutoff)), static_cast<float>(last));
}

TEST_F(PanelHost, HostsScaleAsksForTheZoomedSize) {
    ASSERT_EQ(calls().attached(view, reinterpret_cast<void*>(static_cast<uintptr_t>(parent)),
                               V3_VIEW_PLATFORM_TYPE_X11),
              V3_OK);
    run(100);
    auto** scale = vst3::query<v3_plugin_view_content_scale>(view, v3_plugin_view_content_scale_iid);
    ASSERT_NE(scale, nullptr);
    vst3::vtableOf<v3_plugin_view_content_scale_cpp>(scale).scale.set_content_scale_factor(scale, 2.0f);
    vst3::release(scale);
    run(100);
    EXPECT_EQ(loop.requested.right - loop.requested.left, 1496);
    EXPECT_EQ(loop.requested.bottom - loop.requested.top, 796);
    v3_view_rect now{};
    calls().get_size(view, &now);
    EXPECT_EQ(now.right - now.left, 1496);
}

}  // namespace
