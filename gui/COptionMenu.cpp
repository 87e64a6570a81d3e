#include "COptionMenu.h"

#include "CFrame.h"

namespace VSTGUI {

COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                         CBitmap* /*backgroundWhenClicked*/, int32_t style)
    : CParamDisplay(size, background, style) {
    setListener(listener);
    setTag(tag);
}

bool COptionMenu::addEntry(const char* text, int32_t index) {
    if (index < -1 || index > getNbEntries()) return false;
    Entry entry;
    entry.text = text ? text : "";
    if (index == -1)
        entries.push_back(std::move(entry));
    else
        entries.insert(entries.begin() + index, std::move(entry));
    return true;
}

bool COptionMenu::addEntry(COptionMenu* subMenu, const char* title) {
    if (!subMenu || subMenu == this) return false;
    Entry entry;
    entry.text = title ? title : "";
    entry.subMenu.reset(subMenu);
    entries.push_back(std::move(entry));
    return true;
}

bool COptionMenu::removeEntry(int32_t index) {
    if (!validIndex(index)) return false;
    entries.erase(entries.begin() + index);
    if (current >= getNbEntries()) current = getNbEntries() - 1;
    return true;
}

bool COptionMenu::removeAllEntry() {
    entries.clear();
    current = -1;
    return true;
}

const char* COptionMenu::getEntry(int32_t index) const {
    return validIndex(index) ? entries[static_cast<size_t>(index)].text.c_str() : nullptr;
}

COptionMenu* COptionMenu::getSubMenu(int32_t index) const {
    return validIndex(index) ? entries[static_cast<size_t>(index)].subMenu.get() : nullptr;
}

bool COptionMenu::setCurrent(int32_t index) {
    if (!validIndex(index)) return false;
    current = index;
    setValue(static_cast<float>(index));
    invalid();
    return true;
}

bool COptionMenu::checkEntry(int32_t index, bool checked) {
    if (!validIndex(index)) return false;
    entries[static_cast<size_t>(index)].checked = checked;
    return true;
}

bool COptionMenu::checkEntryAlone(int32_t index) {
    if (!validIndex(index)) return false;
    for (int32_t i = 0; i < getNbEntries(); ++i) entries[static_cast<size_t>(i)].checked = i == index;
    return true;
}

bool COptionMenu::isCheckEntry(int32_t index) const {
    return validIndex(index) && entries[static_cast<size_t>(index)].checked;
}

bool COptionMenu::isEntryShownChecked(int32_t index) const {
    if (style & kCheckStyle) return validIndex(index) && index == current;
    return isCheckEntry(index);
}

void COptionMenu::draw(CDrawContext* context) {
    drawPlate(context);
    drawText(context, getEntry(current));
}

CMouseEventResult COptionMenu::onMouseDown(CPoint&, const int32_t& buttons) {
    if (!(buttons & (kLButton | kRButton)) || !frame) return kMouseEventNotHandled;
    frame->openPopup(this, CPoint(size.left, size.bottom));
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COptionMenu::takeChoice(int32_t index) {
    if (!setCurrent(index)) return;
    lastResult = index;
    reportValue();
}

}  // namespace VSTGUI
