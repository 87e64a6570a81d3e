// Where the panel's controls sit, and the panel bitmaps by resource number.
// The control kind of each tag comes from the plug-in's parameter table; the
// rectangles are the editor's own (window pixels, right and bottom excluded).
#pragma once

#include <cstdint>

#include "Parameters.h"

namespace editorlayout {

struct Rect {
    int32_t left, top, right, bottom;
};

constexpr int kTagCount = kParamTableSize;  // a tag is a parameter table entry

// In tag order. Knobs are 21 x 17 at left, top.
// clang-format off
constexpr Rect kControlRects[kTagCount] = {
    {20, 53, 41, 70},    {58, 53, 79, 70},    {96, 53, 117, 70},   {134, 53, 155, 70},   // 0..3 oscillator 1
    {20, 147, 41, 164},  {58, 147, 79, 164},  {96, 147, 117, 164}, {134, 147, 155, 164}, // 4..7 oscillator 2
    {266, 53, 287, 70},  {304, 53, 325, 70},  {342, 53, 363, 70},  {380, 53, 401, 70},   // 8..13 EG1
    {418, 53, 439, 70},  {456, 53, 477, 70},
    {266, 147, 287, 164}, {304, 147, 325, 164}, {342, 147, 363, 164}, {380, 147, 401, 164}, // 14..19 EG2
    {418, 147, 439, 164}, {456, 147, 477, 164},
    {519, 53, 540, 70},  {557, 53, 578, 70},  {595, 53, 616, 70},  {633, 53, 654, 70},   // 20..25 filter
    {671, 53, 692, 70},  {709, 53, 730, 70},
    {519, 147, 540, 164}, {557, 147, 578, 164}, {595, 147, 616, 164}, {633, 147, 654, 164}, // 26..31 EG3
    {671, 147, 692, 164}, {709, 147, 730, 164},
    {206, 49, 220, 57},  {206, 60, 220, 68},  {206, 71, 220, 79},  {206, 82, 220, 90},   // 32..35 osc 1 feet
    {206, 143, 220, 151}, {206, 154, 220, 162}, {206, 165, 220, 173}, {206, 176, 220, 184}, // 36..39 osc 2 feet
    {687, 209, 701, 217}, {687, 220, 701, 228}, {687, 232, 701, 240},                    // 40..42 switches
    {0, 0, 0, 0},                                                                        // 43 no control
    {19, 241, 40, 258},  {57, 241, 78, 258},  {95, 241, 116, 258}, {209, 241, 230, 258}, // 44..47
    {266, 241, 287, 258}, {304, 241, 325, 258}, {342, 241, 363, 258}, {380, 241, 401, 258}, // 48..53 modulation
    {418, 241, 439, 258}, {456, 241, 477, 258},
    {54, 304, 69, 377},                                                                  // 54 modulation wheel
    {172, 53, 193, 70},  {172, 147, 193, 164}, {133, 241, 154, 258}, {171, 241, 192, 258}, // 55..58
    {708, 264, 732, 285},                                                                // 59 option menu
    {553, 264, 688, 285},                                                                // 60 program menu
    {500, 206, 677, 253},                                                                // 61 about area
    {689, 264, 710, 286},                                                                // 62 program rocker
    {93, 296, 722, 387},                                                                 // 63 keyboard
    {21, 304, 36, 377},                                                                  // 64 pitch wheel
};
// clang-format on

constexpr int32_t kKnobWidth = 21, kKnobHeight = 17;

// Editor-only tags, and the option menu's two submenus.
constexpr int32_t kTagOptionMenu = param::kOptionMenu;
constexpr int32_t kTagProgramMenu = param::kProgramMenu;
constexpr int32_t kTagAbout = param::kAbout;
constexpr int32_t kTagProgramRocker = param::kProgramRocker;
constexpr int32_t kTagKeyboard = param::kKeyboard;
constexpr int32_t kTagPitchWheel = param::kPitchWheel;
constexpr int32_t kTagBendRangeMenu = 100;
constexpr int32_t kTagPolyphonyMenu = 101;

// Panel bitmaps, in the order the editor loads them.
enum BitmapSlot {
    kBackground,     // 114: 748 x 398 panel, also the program menu's plate
    kKnobStrip,      // 104: 63 frames of 18 rows
    kSwitchStrip,    // 106: off above on, 9 rows each
    kRockerStrip,    // 107: 3 frames of 21 rows
    kBlackPressed,   // 110: one octave
    kBlackReleased,  // 111
    kWhiteReleased,  // 113
    kWhitePressed,   // 112
    kAboutImage,     // 118: 748 x 293
    kWheelStrip,     // 109: 91 frames of 74 rows, top = value 1
    kBitmapCount
};
constexpr int kBitmapIds[kBitmapCount] = {114, 104, 106, 107, 110, 111, 113, 112, 118, 109};

}  // namespace editorlayout
