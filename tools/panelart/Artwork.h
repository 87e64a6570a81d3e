// The ten panel bitmaps, drawn from the layout at scale k (pixels per panel
// unit: 1, 1.5, 2). Sizes below are at k = 1; at k a length l becomes px(l, k)
// and a film strip keeps its frame count with frames px(rows, k) tall.
#pragma once

#include "Raster.h"

namespace panelart {

struct Fonts {
    Font regular;
    Font bold;
};

// Colours shared by the pieces that must meet without a seam.
namespace palette {
const Color base = rgb(0x1a1c20);    // panel between the sections
const Color plate = rgb(0x2b2e34);   // section plates: knobs and switches sit here
const Color well = rgb(0x0d0e10);    // wheel wells
const Color accent = rgb(0xf0a43a);  // amber: headings, value arcs, lit LEDs
const Color label = rgb(0xbcc1ca);
}  // namespace palette

// Knob film strip: 20 x 1134, 63 frames of 18 rows, value 0 at the top.
Image knobStrip(float k);
// On/off button: 13 x 18, off above, on below.
Image switchStrip(float k);
// Program rocker: 16 x 63, frames for -1 (upper lit), 0, +1 (lower lit).
Image rockerStrip(float k);
// Wheel: 12 x 6734, 91 frames of 74 rows, value 1 at the top.
Image wheelStrip(float k);
// One keyboard octave, 126 x 92.
Image octave(bool whitePressed, bool blackPressed, float k);
// The panel, 748 x 398, with the keyboard released and no moving parts.
Image background(const Fonts& fonts, float k);
// The about image, 748 x 293.
Image aboutImage(const Fonts& fonts, float k);

}  // namespace panelart
