// The panel background and the about image.
#include <algorithm>
#include <cmath>

#include "Artwork.h"
#include "PanelLayout.h"

namespace panelart {

namespace {

constexpr float kHeadingSize = 9.5f, kHeadingTracking = 1.1f;
constexpr float kLabelSize = 9.0f;
const Color kHeadingBand = rgb(0x222429);
const Color kPlateEdge = rgb(0x3b3f47);
const Color kDivider = rgb(0x3a3e46);

struct Section {
    int left, right, top;
    const char* heading;
};

// Plates 80 rows tall with a 15-row heading band.
constexpr int kPlateHeight = 80, kBandHeight = 15;

void plate(Image& img, int left, int top, int right, int bottom) {
    fillRoundRect(img, left - 1.0f, top, right + 1.0f, bottom + 2.0f, 5, rgb(0x101113), 0.7f);  // shadow
    fillRoundRect(img, left, top, right, bottom, 4, kPlateEdge);
    fillRoundRect(img, left + 1.0f, top + 1.0f, right - 1.0f, bottom - 1.0f, 3, palette::plate);
}

// Narrow bands (a plate split in segments) centre a smaller heading.
void band(Image& img, const Fonts& fonts, int left, int right, int top, const char* heading,
          bool firstOfPlate, bool lastOfPlate, bool narrow = false) {
    float l = left + (firstOfPlate ? 1.0f : 0.0f), r = right - (lastOfPlate ? 1.0f : 0.0f);
    fillRoundRect(img, l, top + 1.0f, r, top + kBandHeight, 3, kHeadingBand);
    fillRect(img, l, top + 6.0f, r, top + kBandHeight, kHeadingBand);  // square lower corners
    fillRect(img, l, top + kBandHeight, r, top + kBandHeight + 1.0f, rgb(0x1c1e22));
    if (narrow)
        fonts.bold.draw(img, heading, (left + right) * 0.5f, top + 11.0f, 8.0f, palette::accent, 0, 0.5f);
    else
        fonts.bold.draw(img, heading, left + 9.0f, top + 11.5f, kHeadingSize, palette::accent, -1,
                        kHeadingTracking);
}

void divider(Image& img, float x, int top, int bottom) { fillRect(img, x, top, x + 1, bottom, kDivider); }

void knobArt(Image& img, const Fonts& fonts, const KnobLabel& k) {
    float cx = k.left + 10.0f;
    fonts.regular.draw(img, k.label, cx, k.top + 26.0f, kLabelSize, palette::label, 0);
}

void wheelWell(Image& img, const Fonts& fonts, const Box& w, const char* label) {
    fillRoundRect(img, w.left - 4.0f, w.top - 5.0f, w.right + 2.0f, w.bottom + 5.0f, 4, rgb(0x2e3138));
    fillRoundRect(img, w.left - 3.0f, w.top - 4.0f, w.right + 1.0f, w.bottom + 4.0f, 3, rgb(0x08090a));
    fillRect(img, w.left - 1.0f, w.top - 2.0f, w.right, w.bottom + 2.0f, palette::well);
    fonts.bold.draw(img, label, (w.left + w.right) * 0.5f - 1, w.bottom + 16.0f, 8.0f, palette::label, 0,
                    0.8f);
}

void keyboard(Image& img) {
    const Box& k = kKeyboard;
    const float z = img.k;
    fillRect(img, k.left - 3.0f, k.top - 3.0f, k.right + 3.0f, k.bottom + 3.0f, rgb(0x060607));
    fillRect(img, k.left - 1.0f, k.top - 2.0f, k.right + 1.0f, k.top, rgb(0x5a1c1c));  // felt
    Image white = octave(false, false, z);
    for (int o = 0; o < 5; ++o) {
        const int left = px(float(k.left + 126 * o), z);
        img.blit(white, left, px(float(k.top), z), 0, 0, std::min(px(126, z), px(float(k.right), z) - left),
                 px(91, z));
    }
}

void programBox(Image& img, const Fonts& fonts) {
    const Box& p = kProgramMenu;
    fonts.bold.draw(img, "PROGRAM", p.left - 6.0f, p.top + 14.0f, 8.5f, palette::label, 1, 0.9f);
    fillRoundRect(img, p.left, p.top, p.right, p.bottom, 3, rgb(0x3d4149));
    fillRoundRect(img, p.left + 1.0f, p.top + 1.0f, p.right - 1.0f, p.bottom - 1.0f, 2, rgb(0x0a0b0d));
    fillRect(img, p.left + 2.0f, p.top + 1.0f, p.right - 2.0f, p.top + 2.0f, rgb(0x000000));
    const Box& o = kOptionButton;
    float l = o.left + 3.0f;
    fillRoundRect(img, l, o.top, o.right, o.bottom, 3, rgb(0x101113));
    fillRoundRectGradient(img, l + 1, o.top + 1.0f, o.right - 1.0f, o.bottom - 1.0f, 2, rgb(0x50555e),
                          rgb(0x33363c));
    fonts.bold.draw(img, "OPT", (l + o.right) * 0.5f, o.top + 14.0f, 8.0f, rgb(0xdfe3e8), 0, 0.6f);
}

void logo(Image& img, const Fonts& fonts) {
    const Box& a = kAboutArea;
    fonts.bold.draw(img, "Tarvik", a.left + 14.0f, a.top + 31.0f, 27.0f, rgb(0xf2f1ec), -1, 0.3f);
    fonts.regular.draw(img, "MORVATH AUDIO", a.left + 16.0f, a.top + 44.0f, 8.5f, palette::accent, -1, 2.0f);
}

}  // namespace

Image background(const Fonts& fonts, float k) {
    Image img = Image::scaled(748, 398, k, palette::base);
    // A faint light from above over the bare panel.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.at(x, y) = scale(palette::base, 1.06f - 0.12f * (y / k) / 398.0f);

    // Header strip.
    fonts.bold.draw(img, "TARVIK", 10, 14, 10.0f, rgb(0xe8e6e0), -1, 2.4f);
    fonts.regular.draw(img, "POLYPHONIC SYNTHESIZER", 10 + fonts.bold.textWidth("TARVIK", 10.0f, 2.4f) + 10,
                       14, 8.0f, rgb(0x80868f), -1, 1.4f);
    fonts.regular.draw(img, "MORVATH AUDIO", 738, 14, 8.0f, palette::accent, 1, 1.8f);

    const int rowTop[3] = {20, 114, 208};
    const int columns[3][2] = {{8, 246}, {254, 491}, {505, 742}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            plate(img, columns[col][0], rowTop[row], columns[col][1], rowTop[row] + kPlateHeight);

    band(img, fonts, 8, 246, 20, "OSCILLATOR 1", true, true);
    band(img, fonts, 8, 246, 114, "OSCILLATOR 2", true, true);
    band(img, fonts, 254, 491, 20, "EG1  \xB7  OSC 1 AMP", true, true);
    band(img, fonts, 254, 491, 114, "EG2  \xB7  OSC 2 AMP", true, true);
    band(img, fonts, 505, 742, 20, "FILTER", true, true);
    band(img, fonts, 505, 742, 114, "EG3  \xB7  FILTER ENVELOPE", true, true);
    band(img, fonts, 254, 491, 208, "MODULATION", true, true);
    band(img, fonts, 8, 51, 208, "NOISE", true, false, true);
    band(img, fonts, 51, 203, 208, "CHORUS", false, false);
    band(img, fonts, 203, 246, 208, "MASTER", false, true, true);
    divider(img, 50, 208 + 1, 208 + kPlateHeight - 1);
    divider(img, 202, 208 + 1, 208 + kPlateHeight - 1);
    for (int rt : {20, 114}) {
        divider(img, 199, rt + kBandHeight + 1, rt + kPlateHeight - 1);
        fonts.regular.draw(img, "FEET", 223, rt + 26.0f, 7.0f, rgb(0x80868f), 0, 0.8f);
    }

    for (const KnobLabel& k : kKnobs) knobArt(img, fonts, k);
    for (const KnobLabel& s : kSwitches)
        fonts.regular.draw(img, s.label, s.left + 18.0f, s.top + 7.0f, kLabelSize, palette::label, -1);

    // Brand and program panel (row 3, right).
    fillRect(img, 681, 214, 682, 252, kDivider);
    fillRect(img, 509, 256, 738, 257, kDivider);
    logo(img, fonts);
    programBox(img, fonts);

    wheelWell(img, fonts, kPitchWheel, "PITCH");
    wheelWell(img, fonts, kModWheel, "MOD");
    keyboard(img);
    return img;
}

Image aboutImage(const Fonts& fonts, float k) {
    Image img = Image::scaled(748, 293, k);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float t = y / k / 292.0f;
            img.at(x, y) = mix(rgb(0x24272d), rgb(0x121316), t);
        }
    fillRect(img, 0, 0, 748, 3, palette::accent);
    // A few cycles of the waves the oscillators mix, drawn faintly behind the text.
    for (int i = 0; i < 3; ++i) {
        float amp = 26 - i * 7.0f, base = 205 + i * 6.0f;
        for (int x = 0; x < 747; ++x) {
            auto f = [&](float px) {
                float ph = px / 748.0f * (4 + 2 * i) * 6.2831853f;
                return base - amp * (std::sin(ph) + 0.3f * std::sin(2 * ph + i));
            };
            drawLine(img, float(x), f(float(x)), x + 1.0f, f(x + 1.0f), 1.3f, palette::accent,
                     0.10f + 0.06f * i);
        }
    }
    fonts.bold.draw(img, "Tarvik", 60, 110, 64.0f, rgb(0xf2f1ec), -1, 0.5f);
    fonts.regular.draw(img, "POLYPHONIC SYNTHESIZER", 66, 138, 12.0f, palette::accent, -1, 3.0f);
    fonts.regular.draw(img, "Morvath Audio", 688, 92, 16.0f, rgb(0xdcdad4), 1);
    fonts.regular.draw(img, "Version 1.0", 688, 112, 10.0f, rgb(0x9aa0a9), 1);
    const char* lines[] = {
        "Two wavetable oscillators per voice, up to 20 voices",
        "Resonant low-pass filter with its own envelope, delayed modulation, stereo chorus",
        "Shift-drag a knob for fine steps, Ctrl-click to reset it"};
    for (int i = 0; i < 3; ++i) fonts.regular.draw(img, lines[i], 66, 172.0f + 15 * i, 10.0f, rgb(0xb4bac3));
    fonts.regular.draw(img, "Click anywhere to close", 374, 278, 9.0f, rgb(0x80868f), 0, 0.8f);
    return img;
}

}  // namespace panelart
