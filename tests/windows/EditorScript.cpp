#include "EditorScript.h"

#include <cmath>
#include <vector>

namespace {

// Panel units; the window has zoom / 100 pixels to a unit.
constexpr int kWidth = 748, kHeight = 398;
constexpr int kCutoff = 20, kResonance = 21;  // knobs at 519, 53 and 557, 53
constexpr int kCutoffX = 529, kCutoffY = 61, kResonanceX = 567, kResonanceY = 61;
constexpr int kKeyX = 100, kKeyY = 370;        // the lowest white key
constexpr int kMenuX = 620, kMenuY = 274;      // the program menu
constexpr int kOptionX = 720, kOptionY = 274;  // the option menu's button
constexpr int kItemHeight = 18;                // a popup entry
constexpr int kBlock = 512;

// Thrown by require(); caught in runEditorScript.
struct ScriptFailed {
    std::string reason;
};

void require(bool condition, const std::string& reason) {
    if (!condition) throw ScriptFailed{reason};
}

std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

Picture keep(EditorWindow& window, const std::string& path, bool popup = false) {
    Picture picture;
    require(popup ? window.capturePopup(picture) : window.capture(picture), "no picture of " + path);
    require(writePictureBmp(picture, path), "cannot write " + path);
    return picture;
}

// Peak of a few blocks rendered as the host's audio thread would.
float renderPeak(const Instance& plugin, int blocks) {
    std::vector<float> left(kBlock), right(kBlock);
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b) {
        plugin.render(left.data(), right.data(), kBlock);
        for (int j = 0; j < kBlock; ++j)
            peak = std::fmax(peak, std::fmax(std::fabs(left[j]), std::fabs(right[j])));
    }
    return peak;
}

// The middle of popup entry `index` of a one-column level, in its window.
int entryPixelY(int index, int zoom) { return (1 + index * kItemHeight + kItemHeight / 2) * zoom / 100; }

std::unique_ptr<EditorWindow> open(const Instance& plugin, int& width, int& height) {
    ERect* rect = nullptr;
    require(plugin.dispatch(effEditGetRect, 0, 0, &rect) == 1 && rect != nullptr, "no editor rectangle");
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    std::string error;
    std::unique_ptr<EditorWindow> window = openEditorWindow(plugin, error);
    require(window != nullptr, error);
    window->run(200);
    return window;
}

void play(const Instance& plugin, const std::string& prefix, std::FILE* report, int zoom) {
    AEffect& e = plugin.aeffect();
    int width = 0, height = 0;
    std::unique_ptr<EditorWindow> window = open(plugin, width, height);
    const int shownZoom = width * 100 / kWidth;
    if (shownZoom != zoom) {
        // OPT, its third entry "Zoom", then the zoom's entry; the test host
        // cannot resize its window, so the zoom shows from the next open.
        const int entry = zoom == 100 ? 0 : zoom == 150 ? 1 : 2;
        window->press(kOptionX * shownZoom / 100, kOptionY * shownZoom / 100);
        window->release(kOptionX * shownZoom / 100, kOptionY * shownZoom / 100);
        window->run(60);
        window->pressInPopup(10, entryPixelY(2, shownZoom));
        window->run(60);
        window->pressInPopup(10, entryPixelY(entry, shownZoom));
        window->run(60);
        window.reset();
        window = open(plugin, width, height);
    }
    require(width == kWidth * zoom / 100 && height == kHeight * zoom / 100,
            "the editor is " + std::to_string(width) + " x " + std::to_string(height) +
                ", not 748 x 398 at " + std::to_string(zoom) + " %");
    auto px = [zoom](int units) { return units * zoom / 100; };

    // A 60-unit upward drag on the cutoff knob: 60/200 of the range.
    e.setParameter(&e, kCutoff, 0.25f);
    window->run(60);
    window->press(px(kCutoffX), px(kCutoffY));
    for (int dy = 10; dy <= 60; dy += 10) window->move(px(kCutoffX), px(kCutoffY - dy));
    window->run(60);
    const float dragged = e.getParameter(&e, kCutoff);
    require(std::fabs(dragged - (0.25f + 60.0f / 200.0f)) < 1e-6f,
            "the drag set the cutoff to " + num(dragged));
    std::fprintf(report, "cutoff after a 60-unit drag: %s\n", num(dragged).c_str());
    keep(*window, prefix + "-drag.bmp");  // the value display is up while the button is held
    window->release(px(kCutoffX), px(kCutoffY - 60));
    window->run(60);
    require(e.getParameter(&e, kCutoff) == dragged, "the release moved the cutoff");

    // Two wheel notches up on the resonance knob.
    e.setParameter(&e, kResonance, 0.5f);
    window->run(60);
    window->wheel(px(kResonanceX), px(kResonanceY), 2);
    window->run(60);
    const float turned = e.getParameter(&e, kResonance);
    require(turned > 0.5f, "the wheel did not raise the resonance");
    std::fprintf(report, "resonance after two wheel notches: %s\n", num(turned).c_str());

    // A key held down sounds, and is drawn pressed.
    renderPeak(plugin, 2);
    window->press(px(kKeyX), px(kKeyY));
    window->run(60);
    const float peak = renderPeak(plugin, 8);
    require(peak > 1e-3f, "the key played no note (peak " + num(peak) + ")");
    std::fprintf(report, "key held: sounding\n");
    const Picture held = keep(*window, prefix + "-key.bmp");
    // Losing the mouse ends the press: the key is let go, not left held.
    window->loseMouse();
    window->run(60);
    require(keep(*window, prefix + "-key-lost.bmp").pixels != held.pixels, "the key stayed pressed");

    // The program menu's popup, and a press on its fourth entry.
    window->press(px(kMenuX), px(kMenuY));
    window->release(px(kMenuX), px(kMenuY));
    window->run(60);
    Picture popup;
    require(window->capturePopup(popup), "the program menu opened no popup");
    keep(*window, prefix + "-popup.bmp", true);
    std::fprintf(report, "program popup: %d x %d\n", popup.width, popup.height);
    window->pressInPopup(px(10), px(3 * kItemHeight + 9));
    window->run(60);
    const VstIntPtr program = plugin.dispatch(effGetProgram);
    require(program != 0, "the popup entry selected no program");
    require(!window->capturePopup(popup), "the popup stayed open");
    std::fprintf(report, "program chosen in the popup: %d\n", static_cast<int>(program));
}

}  // namespace

std::string runEditorScript(PluginEntry entry, const std::string& prefix, std::FILE* report, int zoom) {
    Instance plugin(entry, 44100.0f, kBlock);
    if (!plugin.ok()) return "the entry point gave no plug-in";
    try {
        play(plugin, prefix, report, zoom);
    } catch (const ScriptFailed& failure) {
        return failure.reason;
    }
    return "";
}
