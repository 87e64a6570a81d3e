// Shared pieces of the kit's tests: a listener that records reports, film
// strips whose frames can be told apart by colour, and mouse gestures fed to
// a frame of the offscreen backend the way a user's mouse would send them.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "CFrame.h"
#include "CView.h"

namespace guitest {

using namespace VSTGUI;

struct Report {
    int32_t tag;
    float value;
};

class RecordingListener : public CControlListener {
public:
    void valueChanged(CControl* control) override {
        reports.push_back({control->getTag(), control->getValue()});
    }
    std::vector<Report> reports;
};

// A width x (frames * rows) strip; every pixel of frame i is (i, 100, 200).
inline std::unique_ptr<CBitmap> makeStrip(CCoord width, int frames, CCoord rows) {
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * frames * rows * 3);
    for (int f = 0; f < frames; ++f)
        for (CCoord y = 0; y < rows; ++y)
            for (CCoord x = 0; x < width; ++x) {
                size_t i = 3 * ((static_cast<size_t>(f) * rows + y) * width + x);
                rgb[i] = static_cast<unsigned char>(f);
                rgb[i + 1] = 100;
                rgb[i + 2] = 200;
            }
    return std::make_unique<CBitmap>(width, frames * rows, rgb.data());
}

inline std::unique_ptr<CBitmap> makeFlat(CCoord width, CCoord height, CColor c) {
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = c.red;
        rgb[i + 1] = c.green;
        rgb[i + 2] = c.blue;
    }
    return std::make_unique<CBitmap>(width, height, rgb.data());
}

// Frame index shown at a pixel of a strip made by makeStrip.
inline int frameAt(CFrame& frame, CCoord x, CCoord y) {
    return static_cast<int>(frame.getBackBuffer().getPixel(x, y) >> 16);
}

inline void press(CFrame& frame, CCoord x, CCoord y, int32_t buttons) {
    CPoint p(x, y);
    frame.onMouseDown(p, buttons);
}
inline void move(CFrame& frame, CCoord x, CCoord y, int32_t buttons) {
    CPoint p(x, y);
    frame.onMouseMoved(p, buttons);
}
inline void release(CFrame& frame, CCoord x, CCoord y, int32_t buttons) {
    CPoint p(x, y);
    frame.onMouseUp(p, buttons);
}
inline void click(CFrame& frame, CCoord x, CCoord y, int32_t buttons = kLButton) {
    press(frame, x, y, buttons);
    release(frame, x, y, buttons);
}

}  // namespace guitest
