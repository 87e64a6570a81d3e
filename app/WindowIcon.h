// The application's icon for its window (_NET_WM_ICON), drawn at build time
// by tarvik-iconart: width, height, then ARGB pixels, rows top down.
#pragma once

extern const unsigned long kWindowIcon[];
extern const int kWindowIconLength;
