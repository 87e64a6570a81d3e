// Tarvik.clap's panel embedded in a real X11 window under Xvfb, in a host
// that offers timer-support, and in one that also offers posix-fd-support and
// pumps the panel only when its X connection has input: a knob dragged with
// real pointer events (XTest) reaches the host as a gesture begin, values and
// a gesture end, at the zoom the host's scale picks. Skips without Xvfb or XTest.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ClapInstance.h"
#include "SettingsHome.h"
#include "VirtualDisplay.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <poll.h>

#include "X11HostWindow.h"

namespace {

const std::string kSettingsHome = testsupport::ownSettingsHome("tarvik-clap-x11-settings");

struct HostKind {
    const char* name;
    bool fdSupport;  // also posix-fd-support; the panel is then pumped by its descriptor alone
    double scale;
    int zoom;
};

class ClapPanel : public ::testing::TestWithParam<HostKind> {
protected:
    ClapPanel() : server("1600x900x24") {}
    void SetUp() override {
        const int zoom = GetParam().zoom;
        const std::string skip = screen.open(server.name, 800u * zoom / 100, 450u * zoom / 100);
        if (!skip.empty()) GTEST_SKIP() << skip;
        display = screen.display;
        parent = screen.parent;
        hostkit::ClapOffers offers;
        offers.posixFdSupport = GetParam().fdSupport;
        ASSERT_EQ(clap.load(TARVIK_CLAP_PATH, offers), "");
        gui = clap.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
        ASSERT_NE(gui, nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(kSettingsHome + "/tarvik"); }

    // The host's user-interface loop for a while: its requests, and the timers or the descriptors.
    void runHost(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            clap.serveRequests();
            if (!GetParam().fdSupport) {
                clap.runTimers(false);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            std::vector<pollfd> watched;
            for (const auto& d : clap.descriptors()) watched.push_back({d.fd, POLLIN, 0});
            if (poll(watched.data(), watched.size(), 5) <= 0) continue;
            for (const pollfd& p : watched)
                if (p.revents != 0) clap.fdReady(p.fd, CLAP_POSIX_FD_READ);
        }
    }
    void pointerTo(int x, int y) {
        screen.movePointer(originX + x, originY + y);
        runHost(30);
    }
    void button(bool down) {
        screen.pressButton(down);
        runHost(30);
    }

    testsupport::VirtualDisplay server;
    testsupport::X11HostWindow screen;
    hostkit::ClapInstance clap;  // goes first, then the host's window
    Display* display = nullptr;
    Window parent = 0;
    int originX = 0, originY = 0;
    const clap_plugin_gui_t* gui = nullptr;
};

TEST_P(ClapPanel, KnobDragArrivesAsGestureBeginValuesAndEnd) {
    const HostKind& host = GetParam();
    const clap_plugin_t* plugin = clap.handle();
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(gui->set_scale(plugin, host.scale));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->get_size(plugin, &width, &height));
    EXPECT_EQ(width, 748u * host.zoom / 100);
    EXPECT_EQ(height, 398u * host.zoom / 100);
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;
    ASSERT_TRUE(gui->set_parent(plugin, &window));
    ASSERT_TRUE(gui->show(plugin));
    EXPECT_EQ(clap.descriptors().size(), host.fdSupport ? 1u : 0u);
    runHost(200);
    Window child;
    XTranslateCoordinates(display, parent, DefaultRootWindow(display), 0, 0, &originX, &originY, &child);

    // The cutoff knob (519, 53 units), dragged 60 units up: its value rises by 60/200.
    const double before = clap.paramValue(20);
    const int x = 529 * host.zoom / 100, y = 61 * host.zoom / 100, step = 10 * host.zoom / 100;
    pointerTo(x, y + 10 * step);
    pointerTo(x, y);
    button(true);
    for (int dy = step; dy <= 6 * step; dy += step) pointerTo(x, y - dy);
    button(false);
    runHost(100);
    EXPECT_NEAR(clap.paramValue(20), before + 60.0 / 200.0, 1e-5);

    const auto& out = clap.outputEvents().received();
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(out.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    double last = before;
    for (size_t i = 1; i + 1 < out.size(); ++i) {
        EXPECT_EQ(out[i].type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_GT(out[i].value, last);  // each value higher, as the knob went up
        last = out[i].value;
    }
    for (const auto& e : out) EXPECT_EQ(e.paramId, 20u);
    EXPECT_NEAR(last, before + 60.0 / 200.0, 1e-5);
    EXPECT_EQ(clap.requests().wrongThread, 0);

    gui->destroy(plugin);
    EXPECT_TRUE(clap.timers().empty());
    EXPECT_TRUE(clap.descriptors().empty());
}

INSTANTIATE_TEST_SUITE_P(Hosts, ClapPanel,
                         ::testing::Values(HostKind{"timers", false, 1.0, 100},
                                           HostKind{"descriptors", true, 2.0, 200}),
                         [](const ::testing::TestParamInfo<HostKind>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
