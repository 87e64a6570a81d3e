// Where the editor places its controls (window pixels, left/top corner) and
// what the panel prints beside them. The editor's own table places the
// controls; the artwork follows the same positions.
#pragma once

namespace panelart {

struct KnobLabel {
    int left, top;
    const char* label;
};

// Every knob: 21 x 17 at left, top.
constexpr KnobLabel kKnobs[] = {
    {20, 53, "Semi"},      {58, 53, "Fine"},      {96, 53, "Mix"},      {134, 53, "Level"},
    {172, 53, "Pan"},      {20, 147, "Semi"},     {58, 147, "Fine"},    {96, 147, "Mix"},
    {134, 147, "Level"},   {172, 147, "Pan"},     {266, 53, "Attack"},  {304, 53, "Decay"},
    {342, 53, "Break"},    {380, 53, "Slope"},    {418, 53, "Sustain"}, {456, 53, "Release"},
    {266, 147, "Attack"},  {304, 147, "Decay"},   {342, 147, "Break"},  {380, 147, "Slope"},
    {418, 147, "Sustain"}, {456, 147, "Release"}, {519, 53, "Cutoff"},  {557, 53, "Reso"},
    {595, 53, "KeyTrk"},   {633, 53, "Velo"},     {671, 53, "EG Amt"},  {709, 53, "ModWhl"},
    {519, 147, "Attack"},  {557, 147, "Decay"},   {595, 147, "Break"},  {633, 147, "Slope"},
    {671, 147, "Sustain"}, {709, 147, "Release"}, {19, 241, "Noise"},   {57, 241, "Mix"},
    {95, 241, "Delay"},    {133, 241, "Fdbk"},    {171, 241, "Mod"},    {209, 241, "Volume"},
    {266, 241, "Rate"},    {304, 241, "Delay"},   {342, 241, "Slope"},  {380, 241, "DCO"},
    {418, 241, "VCF"},     {456, 241, "Velo"},
};
constexpr int kKnobWidth = 21, kKnobHeight = 17;

// On/off buttons: 14 x 8 at left, top; label to the right.
constexpr KnobLabel kSwitches[] = {
    {206, 49, "2'"},       {206, 60, "4'"},       {206, 71, "8'"},    {206, 82, "16'"},
    {206, 143, "2'"},      {206, 154, "4'"},      {206, 165, "8'"},   {206, 176, "16'"},
    {687, 209, "Trigger"}, {687, 220, "Flt Inv"}, {687, 232, "Dual"},
};
constexpr int kSwitchWidth = 14, kSwitchHeight = 8;

struct Box {
    int left, top, right, bottom;
};
constexpr Box kPitchWheel{21, 304, 36, 377};
constexpr Box kModWheel{54, 304, 69, 377};
constexpr Box kKeyboard{93, 296, 722, 387};
constexpr Box kProgramMenu{553, 264, 688, 285};
constexpr Box kRocker{689, 264, 710, 286};
constexpr Box kOptionButton{708, 264, 732, 285};
constexpr Box kAboutArea{500, 206, 677, 253};

}  // namespace panelart
