// tarvik-iconart OUTPUT_DIR SIZE...
// Draws the application's icon with the panel's own palette and knob, larger:
// a section plate with a knob at about seven o'clock past its start, the
// amber value arc and the white pointer, written as OUTPUT_DIR/tarvik-SIZE.png
// with clear corners.
#include "Artwork.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace panelart;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kStart = 3.927f, kSweep = 4.712f;  // the panel knob's arc, clockwise from lower left
constexpr float kValue = 0.7f;

float arcDist(float x, float y, float cx, float cy, float r, float halfWidth, float span) {
    const float a = std::atan2(cy - y, x - cx);
    const float t = std::fmod(kStart - a + 4 * kPi, 2 * kPi);
    if (t <= span) return std::fabs(std::hypot(x - cx, y - cy) - r) - halfWidth;
    auto endDist = [&](float angle) {
        return std::hypot(x - (cx + r * std::cos(angle)), y - (cy - r * std::sin(angle))) - halfWidth;
    };
    return std::min(endDist(kStart), endDist(kStart - span));
}

// The panel's knob frame (20 x 18 pixels there) drawn at `size` pixels.
Image icon(int size) {
    const float s = size / 20.0f;  // panel pixels to icon pixels
    Image img(size, size, Color{0, 0, 0});
    fillRoundRect(img, 0, 0, size, size, 3.0f * s, palette::base);
    fillRoundRect(img, 0.6f * s, 0.6f * s, size - 0.6f * s, size - 0.6f * s, 2.6f * s, palette::plate);
    const float cx = size / 2.0f, cy = size / 2.0f + 0.4f * s;
    const float ringR = 7.45f * s, ringHalf = 0.95f * s;
    auto box = [&](const Distance& d, Color c) { fillSolid(img, d, c, 0, 0, size, size); };
    box([&](float x, float y) { return arcDist(x, y, cx, cy, ringR, ringHalf, kSweep); }, rgb(0x131416));
    box([&](float x, float y) { return arcDist(x, y, cx, cy, ringR, ringHalf * 0.85f, kSweep * kValue); },
        palette::accent);
    fillCircle(img, cx, cy + 0.6f * s, 5.9f * s, rgb(0x121315), 0.8f);
    fill(
        img, [&](float x, float y) { return circleDist(x, y, cx, cy, 5.5f * s); },
        [&](float, float y) {
            return mix(rgb(0x6e7480), rgb(0x2c2f35),
                       std::clamp((y - (cy - 5.5f * s)) / (11.0f * s), 0.f, 1.f));
        },
        1, 0, 0, size, size);
    fillSolid(
        img, [&](float x, float y) { return std::fabs(circleDist(x, y, cx, cy, 5.1f * s)) - 0.45f * s; },
        rgb(0x1a1b1e), 0, 0, size, size, 0.7f);
    const float a = kStart - kValue * kSweep, ux = std::cos(a), uy = -std::sin(a);
    drawLine(img, cx + ux * 1.2f * s, cy + uy * 1.2f * s, cx + ux * 4.6f * s, cy + uy * 4.6f * s, 1.55f * s,
             rgb(0xffffff));
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tarvik-iconart OUTPUT_DIR SIZE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "tarvik-iconart: size %s is not from 16 to 1024\n", argv[i]);
            return 2;
        }
        const Image image = icon(size);
        const std::string path = std::string(argv[1]) + "/tarvik-" + argv[i] + ".png";
        const std::vector<unsigned char> rgb = image.rgbBytes();
        // Clear outside the plate's rounded corners, by the same coverage the shapes are drawn with.
        std::vector<unsigned char> rgba;
        const float radius = 3.0f * size / 20.0f;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const size_t at = 3 * (static_cast<size_t>(y) * size + x);
                rgba.insert(rgba.end(), {rgb[at], rgb[at + 1], rgb[at + 2]});
                const float d = roundRectDist(x + 0.5f, y + 0.5f, 0, 0, float(size), float(size), radius);
                rgba.push_back(static_cast<unsigned char>(255.0f * std::clamp(0.5f - d, 0.0f, 1.0f)));
            }
        if (!stbi_write_png(path.c_str(), size, size, 4, rgba.data(), size * 4)) {
            std::fprintf(stderr, "tarvik-iconart: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
