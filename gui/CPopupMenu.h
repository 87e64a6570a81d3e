// The open popup of an option menu: a stack of levels (the menu, then each
// opened submenu), laid out in columns, drawn by the kit's own drawing and
// shown by the backend, one window per level. Positions are in frame
// coordinates (units) and may lie outside the frame; a level's window is
// toPixels(rect.width()) x toPixels(rect.height()) pixels and a pixel x, y
// in it is the frame point rect.left + toUnits(x), rect.top + toUnits(y).
// User-interface thread.
#pragma once

#include <vector>

#include "CDrawContext.h"

namespace VSTGUI {

class COptionMenu;

class CPopupMenu {
public:
    struct Level {
        COptionMenu* menu;
        CRect rect;          // frame coordinates
        int rows;            // entries per column
        CCoord columnWidth;  // units
        int highlighted;     // entry index or -1
    };
    struct Choice {
        COptionMenu* menu = nullptr;
        int index = -1;
    };
    static constexpr CCoord kItemHeight = 18;

    // zoom: the frame's; levels are sized for text at that zoom.
    CPopupMenu(COptionMenu* root, const CPoint& where, int zoom = 100);
    int getZoom() const { return zoom; }

    int getLevelCount() const { return static_cast<int>(levels.size()); }
    const Level& getLevel(int level) const { return levels[static_cast<size_t>(level)]; }
    COptionMenu* getRoot() const { return levels.front().menu; }

    // Draws a level into a context of the level's size (at the zoom), at its origin.
    void drawLevel(int level, CDrawContext& context) const;
    // Innermost level containing the point, or -1.
    int levelAt(const CPoint& where) const;
    int entryAt(int level, const CPoint& where) const;
    CRect entryRect(int level, int index) const;

    // Highlights the entry under the pointer and opens its submenu. True if
    // the look changed.
    bool hover(const CPoint& where);
    // A press: true when the popup must close; choice set if one was made.
    bool press(const CPoint& where, Choice& choice);
    // Activates an entry of the innermost level (see CFrame::selectPopupEntry).
    // Returns false for an index that is not a selectable entry.
    bool select(int index, bool& close, Choice& choice);

private:
    void openLevel(COptionMenu* menu, const CPoint& where);
    bool activate(int level, int index, bool& close, Choice& choice);

    int zoom;
    std::vector<Level> levels;
};

}  // namespace VSTGUI
