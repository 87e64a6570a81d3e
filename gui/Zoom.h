// Zoom: views, layouts and mouse input are in panel units; a frame shown at
// zoom z percent has z/100 pixels to a unit. This is the one mapping between
// the two, and where the zoom a panel opens at comes from. Any thread for
// the mapping; the user-interface thread for the rest.
#pragma once

#include <cstdio>
#include <string>

#include "GuiTypes.h"

namespace VSTGUI {

constexpr int kZoomLevels[] = {100, 150, 200};
bool isZoomLevel(int percent);

// The pixel edge of a unit coordinate, rounded half away from zero (as the
// artwork generator places its edges).
CCoord toPixels(CCoord units, int zoom);
CRect toPixels(const CRect& units, int zoom);
// The unit a pixel lies in: the u with toPixels(u) <= pixel < toPixels(u + 1).
CCoord toUnits(CCoord pixels, int zoom);
CPoint toUnits(const CPoint& pixels, int zoom);

namespace zoomsetting {

// The zoom a settings text keeps ("zoom=150" on a line of its own); 0 when
// it names none or one that is not a level.
int parse(const std::string& text);
// The text with its zoom line set to zoom, every other line kept.
std::string withZoom(const std::string& text, int zoom);
// The level nearest a scale in percent; halfway between two, the smaller.
int nearestLevel(double percent);
// The default: the level nearest the desktop's scale, then smaller until a
// panel of unit size fits the screen (0 = unknown); 100 % at least.
int fitting(int desktopPercent, CCoord screenWidth, CCoord screenHeight, CCoord panelWidth,
            CCoord panelHeight);

// What the desktop says about the screen that shows parentWindow (null: the
// default screen): its scale in percent, its usable size in pixels (0 if
// unknown). Per backend.
struct Desktop {
    int percent = 100;
    CCoord width = 0;
    CCoord height = 0;
};
Desktop desktopOf(void* parentWindow);

// The settings file per user, shared by every instance:
// $XDG_CONFIG_HOME/tarvik/settings (else ~/.config/tarvik/settings),
// %APPDATA%\Tarvik\settings on Windows. Per system.
std::string settingsPath();
// False when there is none or it cannot be read.
bool readSettings(std::string& text);
// Creates the folder as needed and replaces the file whole; false on failure.
bool writeSettings(const std::string& text);
// For the per-system files: all of an open file (a settings file is small:
// past 64 KiB it is not ours), closed; and text written to an open file, closed.
bool readAndClose(std::FILE* file, std::string& text);
bool writeAndClose(std::FILE* file, const std::string& text);

// The zoom a panel of unit size opens at: the saved choice, else the default.
// hostPercent: the scale a host gives for its window, in place of the desktop's (0: the desktop's).
int chosen(void* parentWindow, CCoord panelWidth, CCoord panelHeight, int hostPercent = 0);
// Keeps zoom as the user's choice; false when it cannot be written.
bool save(int zoom);

}  // namespace zoomsetting
}  // namespace VSTGUI
