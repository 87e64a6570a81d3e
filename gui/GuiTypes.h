// Geometry, colours, mouse-button flags and event results shared by the kit.
// Coordinates are window pixels, y downward; rectangles exclude right/bottom.
#pragma once

#include <algorithm>
#include <cstdint>

namespace VSTGUI {

using CCoord = int32_t;

struct CPoint {
    CCoord h = 0;
    CCoord v = 0;
    CPoint() = default;
    CPoint(CCoord h, CCoord v) : h(h), v(v) {}
    CPoint& offset(CCoord dh, CCoord dv) {
        h += dh;
        v += dv;
        return *this;
    }
    bool operator==(const CPoint& other) const { return h == other.h && v == other.v; }
    bool operator!=(const CPoint& other) const { return !(*this == other); }
};

struct CRect {
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;
    CRect() = default;
    CRect(CCoord left, CCoord top, CCoord right, CCoord bottom)
        : left(left), top(top), right(right), bottom(bottom) {}
    CCoord width() const { return right - left; }
    CCoord height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    CRect& offset(CCoord dh, CCoord dv) {
        left += dh;
        right += dh;
        top += dv;
        bottom += dv;
        return *this;
    }
    // Right and bottom edges excluded.
    bool pointInside(const CPoint& p) const {
        return p.h >= left && p.h < right && p.v >= top && p.v < bottom;
    }
    bool rectOverlap(const CRect& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    CRect intersected(const CRect& other) const {
        CRect r(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom));
        return r.isEmpty() ? CRect() : r;
    }
    // Smallest rectangle holding both; an empty side is ignored.
    CRect united(const CRect& other) const {
        if (isEmpty()) return other;
        if (other.isEmpty()) return *this;
        return CRect(std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                     std::max(bottom, other.bottom));
    }
    bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct CColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;
};

constexpr CColor kBlackCColor{0, 0, 0, 255};
constexpr CColor kWhiteCColor{255, 255, 255, 255};
constexpr CColor kRedCColor{255, 0, 0, 255};

// Mouse buttons and modifier keys, as separate bits of one flag word.
enum CButton : int32_t {
    kLButton = 1 << 0,
    kMButton = 1 << 1,
    kRButton = 1 << 2,
    kShift = 1 << 3,
    kControl = 1 << 4,
    kAlt = 1 << 5,
    kDoubleClick = 1 << 6,
};
constexpr int32_t kAnyMouseButton = kLButton | kMButton | kRButton;
constexpr int32_t kEscapeKey = 27;  // the keys the frame passes on

enum CMouseEventResult {
    kMouseEventNotHandled = 0,
    kMouseEventHandled,
    // Handled, and the view wants neither moves nor the release of this press.
    kMouseDownEventHandledButDontNeedMovedOrUpEvents,
};

enum CHoriTxtAlign { kLeftText = 0, kCenterText, kRightText };

// A font as the kit names it; size is the em height in pixels.
struct CFontDesc {
    const char* name;
    int size;
};
using CFontRef = const CFontDesc*;
extern const CFontRef kNormalFontBig;        // Arial 14
extern const CFontRef kNormalFont;           // Arial 12
extern const CFontRef kNormalFontSmall;      // Arial 11
extern const CFontRef kNormalFontVerySmall;  // Arial 9

}  // namespace VSTGUI
