// Helpers of the web backend (PlatformWeb.cpp): the page has one panel
// window, a canvas, and copies what the frame shows from an RGBA mirror of
// the back buffer; each popup level is a canvas of its own over the page.
#pragma once

#include <cstdint>
#include <string>

#include "CFrame.h"

namespace VSTGUI {
namespace web {

// The window: the frame of the panel now open, or null.
CFrame* openFrame();
// The back buffer as RGBA bytes (R, G, B, 255 per pixel, rows top down),
// brought up to date for every area shown so far.
const uint8_t* framePixels();
// The pixels shown since the last call (a union), and forgets them; empty if none.
CRect takeShownArea();

// The open popup's levels, each drawn into RGBA bytes of its own at the
// frame's zoom; 0 when no popup is open. The pixels are valid until the
// popup changes.
int popupLevelCount();
const uint8_t* popupLevelPixels(int level);
// Counts popup changes, so the page redraws the popup only when it moved on.
uint32_t popupGeneration();

// The desktop the page reports: the device pixel ratio in percent and the
// usable screen in device pixels (0 if unknown).
void setDesktop(int percent, int width, int height);

// The settings text (SettingsWeb.cpp), which the page keeps in its storage:
// what the panel last wrote, and what the page read back before opening it.
const std::string& settingsText();
void setSettingsText(const std::string& text);

}  // namespace web
}  // namespace VSTGUI
