// A menu control: shows its current entry over its plate and opens a popup
// below itself on a left or right click. Entries count from 0; an entry may
// open a submenu, which the menu owns. Choosing an entry makes it current and
// reports the entry index as the value, under the owning (sub)menu's tag.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CParamDisplay.h"

namespace VSTGUI {

enum COptionMenuStyle : int32_t {
    kCheckStyle = 1 << 6,  // the current entry carries a check mark
};

class COptionMenu : public CParamDisplay {
public:
    COptionMenu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background = nullptr,
                CBitmap* backgroundWhenClicked = nullptr, int32_t style = 0);

    // index -1 appends; otherwise inserts before index (0..count).
    bool addEntry(const char* text, int32_t index = -1);
    // Takes ownership of the submenu.
    bool addEntry(COptionMenu* subMenu, const char* title);
    bool removeEntry(int32_t index);
    bool removeAllEntry();
    int32_t getNbEntries() const { return static_cast<int32_t>(entries.size()); }
    // nullptr for an index outside the entries.
    const char* getEntry(int32_t index) const;
    COptionMenu* getSubMenu(int32_t index) const;

    // Refuses (false, nothing changed) an index outside the entries.
    bool setCurrent(int32_t index);
    int32_t getCurrent() const { return current; }
    bool checkEntry(int32_t index, bool checked);
    bool checkEntryAlone(int32_t index);
    bool isCheckEntry(int32_t index) const;
    // What the popup shows: with the check style the current entry, else
    // the entries marked checked.
    bool isEntryShownChecked(int32_t index) const;
    void setNbItemsPerColumn(int32_t n) { itemsPerColumn = n; }
    int32_t getNbItemsPerColumn() const { return itemsPerColumn; }
    int32_t getLastResult() const { return lastResult; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    // The popup chose entry index of this menu.
    void takeChoice(int32_t index);

private:
    struct Entry {
        std::string text;
        std::unique_ptr<COptionMenu> subMenu;
        bool checked = false;
    };
    bool validIndex(int32_t index) const { return index >= 0 && index < getNbEntries(); }

    std::vector<Entry> entries;
    int32_t current = -1;
    int32_t itemsPerColumn = -1;
    int32_t lastResult = -1;
};

}  // namespace VSTGUI
