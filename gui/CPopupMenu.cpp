#include "CPopupMenu.h"

#include <cstring>

#include "COptionMenu.h"

namespace VSTGUI {

namespace {
constexpr CCoord kCheckArea = 18;  // left margin holding the check mark
constexpr CCoord kArrowArea = 18;  // right margin holding the submenu arrow
constexpr CColor kMenuBack{246, 246, 246, 255};
constexpr CColor kMenuText{20, 20, 20, 255};
constexpr CColor kMenuBorder{120, 120, 120, 255};
constexpr CColor kHighlightBack{46, 104, 178, 255};
constexpr CColor kHighlightText{255, 255, 255, 255};
constexpr CColor kSeparator{200, 200, 200, 255};

bool isSeparator(const char* text) { return text && text[0] == '-' && text[1] == 0; }
}  // namespace

CPopupMenu::CPopupMenu(COptionMenu* root, const CPoint& where, int zoom) : zoom(zoom) {
    openLevel(root, where);
}

void CPopupMenu::openLevel(COptionMenu* menu, const CPoint& where) {
    int count = menu->getNbEntries();
    int rows = menu->getNbItemsPerColumn() > 0 ? menu->getNbItemsPerColumn() : count;
    rows = std::max(1, std::min(rows, std::max(count, 1)));
    int columns = std::max(1, (count + rows - 1) / rows);
    CDrawContext measure(1, 1, zoom);
    measure.setFont(kNormalFont);
    CCoord textWidth = 40;
    for (int i = 0; i < count; ++i)
        textWidth = std::max(textWidth, measure.getStringWidth(menu->getEntry(i)));
    Level level{menu, CRect(), rows, kCheckArea + textWidth + kArrowArea, -1};
    level.rect =
        CRect(where.h, where.v, where.h + columns * level.columnWidth + 2, where.v + rows * kItemHeight + 2);
    levels.push_back(level);
}

CRect CPopupMenu::entryRect(int level, int index) const {
    const Level& l = getLevel(level);
    CCoord x = l.rect.left + 1 + (index / l.rows) * l.columnWidth;
    CCoord y = l.rect.top + 1 + (index % l.rows) * kItemHeight;
    return CRect(x, y, x + l.columnWidth, y + kItemHeight);
}

int CPopupMenu::levelAt(const CPoint& where) const {
    for (int i = getLevelCount() - 1; i >= 0; --i)
        if (getLevel(i).rect.pointInside(where)) return i;
    return -1;
}

int CPopupMenu::entryAt(int level, const CPoint& where) const {
    if (level < 0 || level >= getLevelCount()) return -1;
    const Level& l = getLevel(level);
    for (int i = 0; i < l.menu->getNbEntries(); ++i)
        if (entryRect(level, i).pointInside(where)) return i;
    return -1;
}

void CPopupMenu::drawLevel(int levelIndex, CDrawContext& context) const {
    const Level& l = getLevel(levelIndex);
    CPoint origin(l.rect.left, l.rect.top);
    context.resetClipRect();
    context.setFillColor(kMenuBack);
    context.setFrameColor(kMenuBorder);
    context.drawRect(CRect(0, 0, l.rect.width(), l.rect.height()), kDrawFilledAndStroked);
    context.setFont(kNormalFont);
    const COptionMenu* menu = l.menu;
    for (int i = 0; i < menu->getNbEntries(); ++i) {
        CRect r = entryRect(levelIndex, i).offset(-origin.h, -origin.v);
        const char* text = menu->getEntry(i);
        if (isSeparator(text)) {
            context.setFillColor(kSeparator);
            context.fillRect(
                CRect(r.left + 4, r.top + r.height() / 2, r.right - 4, r.top + r.height() / 2 + 1));
            continue;
        }
        bool lit = i == l.highlighted;
        if (lit) {
            context.setFillColor(kHighlightBack);
            context.fillRect(r);
        }
        CColor ink = lit ? kHighlightText : kMenuText;
        context.setFontColor(ink);
        context.drawString(text, CRect(r.left + kCheckArea, r.top, r.right - kArrowArea, r.bottom),
                           kLeftText);
        context.setFrameColor(ink);
        CCoord cy = r.top + r.height() / 2;
        if (menu->isEntryShownChecked(i)) {
            // A tick: short stroke down-right, long stroke up-right, 2 px thick.
            for (CCoord t = 0; t < 2; ++t) {
                context.drawLine(CPoint(r.left + 5, cy - 1 + t), CPoint(r.left + 8, cy + 2 + t));
                context.drawLine(CPoint(r.left + 8, cy + 2 + t), CPoint(r.left + 13, cy - 4 + t));
            }
        }
        if (menu->getSubMenu(i)) {
            context.setFillColor(ink);
            for (CCoord dx = 0; dx < 4; ++dx)
                context.fillRect(CRect(r.right - 12 + dx, cy - 4 + dx, r.right - 11 + dx, cy + 5 - dx));
        }
    }
}

bool CPopupMenu::hover(const CPoint& where) {
    int level = levelAt(where);
    if (level < 0) return false;
    int index = entryAt(level, where);
    Level& l = levels[static_cast<size_t>(level)];
    if (index >= 0 && isSeparator(l.menu->getEntry(index))) index = -1;
    bool changed = false;
    if (getLevelCount() > level + 1 && index >= 0 && index != l.highlighted) {
        levels.resize(static_cast<size_t>(level) + 1);  // leave a submenu for another entry
        changed = true;
    }
    if (l.highlighted != index) {
        l.highlighted = index;
        changed = true;
    }
    if (index >= 0 && getLevelCount() == level + 1) {
        if (COptionMenu* sub = l.menu->getSubMenu(index)) {
            CRect r = entryRect(level, index);
            openLevel(sub, CPoint(r.right, r.top - 1));
            changed = true;
        }
    }
    return changed;
}

bool CPopupMenu::activate(int level, int index, bool& close, Choice& choice) {
    Level& l = levels[static_cast<size_t>(level)];
    if (index < 0 || index >= l.menu->getNbEntries() || isSeparator(l.menu->getEntry(index))) return false;
    levels.resize(static_cast<size_t>(level) + 1);
    l.highlighted = index;
    if (COptionMenu* sub = l.menu->getSubMenu(index)) {
        CRect r = entryRect(level, index);
        openLevel(sub, CPoint(r.right, r.top - 1));
        close = false;
        return true;
    }
    choice.menu = l.menu;
    choice.index = index;
    close = true;
    return true;
}

bool CPopupMenu::press(const CPoint& where, Choice& choice) {
    int level = levelAt(where);
    if (level < 0) return true;  // outside every level: dismiss
    bool close = false;
    activate(level, entryAt(level, where), close, choice);
    return close;
}

bool CPopupMenu::select(int index, bool& close, Choice& choice) {
    return activate(getLevelCount() - 1, index, close, choice);
}

}  // namespace VSTGUI
