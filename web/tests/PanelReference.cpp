// What the browser tests compare the page's panel with: the plug-in's own
// panel on the offscreen backend, opened as a host opens it.
//
//   web-panel-reference pixels ZOOM OUT.rgba   the freshly opened panel's
//       pixels at zoom percent, RGBA rows top down
//   web-panel-reference drag ZOOM X Y STEPS     a press at window pixel X, Y,
//       STEPS moves of one pixel up, a release; prints the value of the
//       parameter under the press before and after, as %.9g
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CFrame.h"
#include "PluginGUIEditor.h"
#include "PluginInstance.h"
#include "VstXSynth.h"
#include "Zoom.h"

using namespace VSTGUI;

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "web-panel-reference: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return fail("usage: web-panel-reference pixels ZOOM OUT.rgba | drag ZOOM X Y STEPS");
    const std::string mode = argv[1];
    const int zoom = std::atoi(argv[2]);
    if (!isZoomLevel(zoom)) return fail("the zoom is 100, 150 or 200");
    // A settings folder of its own holding the zoom asked for.
    char home[] = "/tmp/web-panel-reference-XXXXXX";
    if (mkdtemp(home) == nullptr) return fail("no settings folder");
    setenv("XDG_CONFIG_HOME", home, 1);
    if (!zoomsetting::save(zoom)) return fail("the zoom cannot be saved");

    auto* synth = new VstXSynth(&hostkit::versionCallback, &createTarvikEditor);
    hostkit::PluginInstance plugin;
    plugin.adopt(synth->getAeffect());
    plugin.prepare(48000.0f, 128);
    if (!plugin.openEditor(nullptr)) return fail("the editor did not open");
    auto* editor = dynamic_cast<PluginGUIEditor*>(synth->getEditor());
    CFrame* frame = editor ? editor->getFrame() : nullptr;
    if (frame == nullptr) return fail("the editor opened no frame");
    plugin.idleEditor();

    int status = 0;
    if (mode == "pixels" && argc == 4) {
        const CDrawContext& buffer = frame->getBackBuffer();
        const size_t count = static_cast<size_t>(buffer.getWidth() * buffer.getHeight());
        std::vector<unsigned char> rgba(count * 4);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = buffer.getPixels()[i];
            rgba[4 * i] = static_cast<unsigned char>(p >> 16);
            rgba[4 * i + 1] = static_cast<unsigned char>(p >> 8);
            rgba[4 * i + 2] = static_cast<unsigned char>(p);
            rgba[4 * i + 3] = 255;
        }
        std::FILE* f = std::fopen(argv[3], "wb");
        if (f == nullptr || std::fwrite(rgba.data(), 1, rgba.size(), f) != rgba.size() || std::fclose(f) != 0)
            status = fail("the pixels cannot be written");
        std::printf("%d %d\n", static_cast<int>(buffer.getWidth()), static_cast<int>(buffer.getHeight()));
    } else if (mode == "drag" && argc == 6) {
        const int x = std::atoi(argv[3]), y = std::atoi(argv[4]), steps = std::atoi(argv[5]);
        CPoint at = frame->toFrame(CPoint(x, y));
        CView* view = frame->getViewAt(at);
        auto* control = dynamic_cast<CControl*>(view);
        if (control == nullptr) return fail("no control under the press");
        const int32_t index = control->getTag();
        const float before = plugin.getParameter(index);
        frame->onMouseDown(at, kLButton);
        for (int i = 1; i <= steps; ++i) {
            CPoint to = frame->toFrame(CPoint(x, y - i));
            frame->onMouseMoved(to, kLButton);
        }
        CPoint end = frame->toFrame(CPoint(x, y - steps));
        frame->onMouseUp(end, kLButton);
        plugin.idleEditor();
        std::printf("%d %.9g %.9g\n", index, static_cast<double>(before),
                    static_cast<double>(plugin.getParameter(index)));
    } else {
        status = fail("unknown mode or wrong arguments");
    }
    plugin.closeEditor();
    plugin.close();
    std::remove((std::string(home) + "/tarvik/settings").c_str());
    std::remove((std::string(home) + "/tarvik").c_str());
    std::remove(home);
    return status;
}
