// The film strips of the moving parts and the keyboard octaves.
#include <algorithm>
#include <cmath>

#include "Artwork.h"
#include "PanelLayout.h"

namespace panelart {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kStart = 3.927f, kSweep = 4.712f;  // the knob's arc, clockwise from lower left

// Distance to an arc of the ring around (cx, cy) from the start angle over
// `span` radians clockwise, with round ends.
float arcDist(float x, float y, float cx, float cy, float r, float halfWidth, float span) {
    float a = std::atan2(cy - y, x - cx);
    float t = std::fmod(kStart - a + 4 * kPi, 2 * kPi);
    if (t <= span) return std::fabs(std::hypot(x - cx, y - cy) - r) - halfWidth;
    auto endDist = [&](float angle) {
        return std::hypot(x - (cx + r * std::cos(angle)), y - (cy - r * std::sin(angle))) - halfWidth;
    };
    return std::min(endDist(kStart), endDist(kStart - span));
}

void knobFrame(Image& img, float top, float v) {
    const float cx = 10.0f, cy = top + 8.5f;
    const float ringR = 7.45f, ringHalf = 0.95f;
    auto box = [&](Image& i, const Distance& d, Color c) {
        fillSolid(i, d, c, cx - 9, cy - 9, cx + 9, cy + 9);
    };
    box(
        img, [&](float x, float y) { return arcDist(x, y, cx, cy, ringR, ringHalf, kSweep); }, rgb(0x131416));
    if (v > 0.002f)
        box(
            img, [&](float x, float y) { return arcDist(x, y, cx, cy, ringR, ringHalf * 0.85f, kSweep * v); },
            palette::accent);
    // Body: a soft shadow, the cap with light from above, a dark rim.
    fillCircle(img, cx, cy + 0.6f, 5.9f, rgb(0x121315), 0.8f);
    fill(
        img, [&](float x, float y) { return circleDist(x, y, cx, cy, 5.5f); },
        [&](float, float y) {
            return mix(rgb(0x6e7480), rgb(0x2c2f35), std::clamp((y - (cy - 5.5f)) / 11.0f, 0.f, 1.f));
        },
        1, cx - 6, cy - 6, cx + 6, cy + 6);
    fillSolid(
        img, [&](float x, float y) { return std::fabs(circleDist(x, y, cx, cy, 5.1f)) - 0.45f; },
        rgb(0x1a1b1e), cx - 6, cy - 6, cx + 6, cy + 6, 0.7f);
    float a = kStart - v * kSweep;
    float ux = std::cos(a), uy = -std::sin(a);
    drawLine(img, cx + ux * 1.2f, cy + uy * 1.2f, cx + ux * 4.6f, cy + uy * 4.6f, 1.55f, rgb(0xffffff));
}

// A strip of frames, each `rows` panel units tall: frame f starts at pixel
// row f * px(rows), given here in panel units.
Image strip(int width, int rows, int frames, float k, Color fill) {
    Image img(px(float(width), k), frames * px(float(rows), k), fill);
    img.k = k;
    return img;
}
float frameTop(int f, int rows, float k) { return f * px(float(rows), k) / k; }

}  // namespace

Image knobStrip(float k) {
    Image img = strip(20, 18, 63, k, palette::plate);
    for (int f = 0; f < 63; ++f) knobFrame(img, frameTop(f, 18, k), f / 62.0f);
    return img;
}

Image switchStrip(float k) {
    Image img = strip(13, 9, 2, k, palette::plate);
    for (int f = 0; f < 2; ++f) {
        float top = frameTop(f, 9, k);
        fillRoundRect(img, 0, top, 13, top + 8, 2.0f, rgb(0x101113));
        fillRoundRectGradient(img, 0.8f, top + 0.8f, 12.2f, top + 7.2f, 1.5f, rgb(0x50555e), rgb(0x33363c));
        if (f == 1) {
            fillRoundRect(img, 2.5f, top + 2.3f, 10.5f, top + 5.7f, 1.0f, rgb(0xffc870));
            fillRoundRect(img, 3.5f, top + 3.0f, 9.5f, top + 4.2f, 0.6f, rgb(0xfff1d0), 0.8f);
        } else {
            fillRoundRect(img, 2.5f, top + 2.3f, 10.5f, top + 5.7f, 1.0f, rgb(0x1d1a16));
        }
    }
    return img;
}

Image rockerStrip(float k) {
    Image img = strip(16, 21, 3, k, palette::plate);
    for (int f = 0; f < 3; ++f) {
        float top = frameTop(f, 21, k);
        for (int half = 0; half < 2; ++half) {
            bool lit = (f == 0 && half == 0) || (f == 2 && half == 1);
            float y0 = top + 1 + half * 9.5f, y1 = y0 + 9;
            fillRoundRect(img, 0.5f, y0, 15.5f, y1, 2.0f, rgb(0x101113));
            fillRoundRectGradient(img, 1.3f, y0 + 0.8f, 14.7f, y1 - 0.8f, 1.5f,
                                  lit ? rgb(0x5a5f69) : rgb(0x484c55), lit ? rgb(0x3a3d44) : rgb(0x303339));
            Color ink = lit ? palette::accent : rgb(0xaab0ba);
            float cy = (y0 + y1) * 0.5f;
            if (half == 0)
                fillTriangle(img, 8, cy - 2.3f, 11.5f, cy + 1.9f, 4.5f, cy + 1.9f, ink);
            else
                fillTriangle(img, 8, cy + 2.3f, 4.5f, cy - 1.9f, 11.5f, cy - 1.9f, ink);
        }
    }
    return img;
}

Image wheelStrip(float k) {
    const int frames = 91, rows = px(74, k);
    const float cy = 36.5f, radius = 37.0f;
    Image img = strip(12, 74, frames, k, palette::well);
    for (int f = 0; f < frames; ++f) {
        float v = (frames - 1 - f) / 90.0f;  // top frame is value 1
        float turn = v * 2.2f;               // surface angle turned, radians
        for (int y = 0; y < rows; ++y) {
            float u = ((y + 0.5f) / k - cy) / radius;
            if (std::fabs(u) >= 1) continue;
            float s = std::asin(u);
            float light = 0.25f + 0.75f * std::cos(s) * (0.85f + 0.15f * -u);
            // Ridges every 0.14 rad of surface, moving up as the value grows.
            float phase = (s + turn) / 0.14f;
            float ridge =
                std::fabs(phase - std::round(phase)) * 0.14f * radius * std::cos(s);  // pixels to the ridge
            float groove = std::clamp((1.2f - ridge) * k, 0.0f, 1.0f);
            // The marker: a light band at the surface angle that is centred at value 0.5.
            float mark = std::fabs(s + turn - 1.1f) * radius * std::cos(s);
            float marker = std::clamp((1.6f - mark) * k, 0.0f, 1.0f);
            for (int x = 0; x < img.width; ++x) {
                float edge = 1.0f - 0.45f * std::pow(std::fabs((x + 0.5f) / k - 6.0f) / 6.0f, 3.0f);
                Color c = scale(rgb(0x6a707b), light * edge);
                c = mix(c, scale(rgb(0x202226), edge), groove * 0.8f);
                c = mix(c, scale(rgb(0xf4f4f0), 0.4f + 0.6f * light), marker);
                img.at(x, f * rows + y) = c;
            }
        }
    }
    return img;
}

Image octave(bool whitePressed, bool blackPressed, float k) {
    Image img = Image::scaled(126, 92, k, rgb(0x3a3a38));  // the gaps between keys
    // Columns as they fall on the keyboard, whose octaves start at the same
    // fraction of a pixel: key edges meet the editor's, which it places in
    // panel coordinates. Rows start on a whole pixel at every scale.
    auto P = [k](int units) { return px(float(kKeyboard.left + units), k) - px(float(kKeyboard.left), k); };
    auto R = [k](int units) { return px(float(units), k); };
    struct Part {
        int left, top, right, bottom;
    };
    static const Part upper[7] = {{0, 0, 10, 55},  {20, 0, 32, 55},  {42, 0, 53, 55},  {54, 0, 64, 55},
                                  {74, 0, 84, 55}, {94, 0, 105, 55}, {114, 0, 125, 55}};
    static const Part lower[7] = {{0, 55, 17, 91},  {18, 55, 35, 91},  {36, 55, 53, 91},  {54, 55, 71, 91},
                                  {72, 55, 89, 91}, {90, 55, 107, 91}, {108, 55, 125, 91}};
    static const int blackLeft[5] = {11, 33, 65, 85, 105};
    Color top = whitePressed ? rgb(0xd9cfc0) : rgb(0xf6f5f1);
    Color bottom = whitePressed ? rgb(0xe9c98f) : rgb(0xe4e2dc);
    for (int k7 = 0; k7 < 7; ++k7) {
        for (const Part* p : {&upper[k7], &lower[k7]})
            for (int y = R(p->top); y < R(p->bottom); ++y)
                for (int x = P(p->left); x < P(p->right); ++x) img.at(x, y) = mix(top, bottom, y / k / 90.0f);
        // The key's front edge; a pressed key shows less of it and a shadow at the top.
        int frontRows = whitePressed ? 2 : 4;
        for (int y = R(91) - R(frontRows); y < R(91); ++y)
            for (int x = P(lower[k7].left); x < P(lower[k7].right); ++x)
                img.at(x, y) = scale(img.at(x, y), 0.82f);
        if (whitePressed)
            for (int y = 0; y < R(6); ++y)
                for (int x = P(lower[k7].left); x < P(lower[k7].right); ++x)
                    if (x >= P(upper[k7].left) && x < P(upper[k7].right))
                        img.at(x, y) = scale(img.at(x, y), 0.8f + 0.033f * (y / k));
    }
    for (int y = 0; y < img.height; ++y)
        for (int x = P(125); x < img.width; ++x) img.at(x, y) = rgb(0x3a3a38);
    for (int y = R(91); y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) img.at(x, y) = rgb(0x151515);
    for (int b : blackLeft) {
        // 10 x 58; rows 55..57 are the same in both states, since white keys
        // drawn later copy them from the released pictures.
        for (int y = 0; y < R(58); ++y)
            for (int x = P(b); x < P(b + 10); ++x) {
                float t = y / k / 57.0f;
                Color c = blackPressed ? mix(rgb(0x3c3326), rgb(0x1f1a14), t)
                                       : mix(rgb(0x2c2e33), rgb(0x121315), t);
                if (x < P(b + 1) || x >= P(b + 9)) c = scale(c, 0.6f);
                img.at(x, y) = c;
            }
        // The key's front, a little lighter; shorter when pressed.
        int frontTop = blackPressed ? 52 : 49;
        for (int y = R(frontTop); y < R(55); ++y)
            for (int x = P(b + 1); x < P(b + 9); ++x)
                img.at(x, y) = mix(blackPressed ? rgb(0x3a3329) : rgb(0x3a3d43), rgb(0x1c1d20),
                                   (y / k - frontTop) / 6.0f);
        for (int y = R(55); y < R(58); ++y)
            for (int x = P(b); x < P(b + 10); ++x) img.at(x, y) = rgb(0x0c0c0d);
    }
    return img;
}

}  // namespace panelart
