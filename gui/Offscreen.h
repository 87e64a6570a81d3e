// Helpers of the offscreen backend (tests, previews): no window exists, the
// back buffer is the picture.
#pragma once

#include "CDrawContext.h"

namespace VSTGUI {

// Writes the context's pixels as an RGB PNG file; false on failure.
bool writePng(const CDrawContext& context, const char* path);

}  // namespace VSTGUI
