// Option menus: entries, submenus, current and checked entries, and the popup
// a click opens, picked programmatically and with the mouse.
#include <gtest/gtest.h>

#include <string>

#include "COptionMenu.h"
#include "CPopupMenu.h"
#include "GuiTestSupport.h"

using namespace guitest;

namespace {

class OptionMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        menu = new COptionMenu(CRect(553, 264, 688, 285), &listener, 60, nullptr, nullptr, kCheckStyle);
        frame->addView(menu);
    }
    void fill(int count) {
        menu->removeAllEntry();
        for (int i = 0; i < count; ++i) menu->addEntry(("Program " + std::to_string(i)).c_str());
    }
    std::unique_ptr<CFrame> frame = std::make_unique<CFrame>(CRect(0, 0, 748, 398), nullptr, nullptr);
    RecordingListener listener;
    COptionMenu* menu;
};

TEST_F(OptionMenuTest, EntriesCurrentAndCheckRefuseIndicesOutside) {
    fill(3);
    EXPECT_TRUE(menu->addEntry("First", 0));
    EXPECT_FALSE(menu->addEntry("Far", 9));
    ASSERT_EQ(menu->getNbEntries(), 4);
    EXPECT_STREQ(menu->getEntry(0), "First");
    EXPECT_STREQ(menu->getEntry(3), "Program 2");
    EXPECT_EQ(menu->getEntry(4), nullptr);
    EXPECT_EQ(menu->getEntry(-1), nullptr);

    EXPECT_TRUE(menu->setCurrent(2));
    EXPECT_EQ(menu->getCurrent(), 2);
    EXPECT_FLOAT_EQ(menu->getValue(), 2.0f);
    for (int bad : {-1, 4, 1000}) {
        EXPECT_FALSE(menu->setCurrent(bad)) << bad;
        EXPECT_FALSE(menu->checkEntryAlone(bad)) << bad;
    }
    EXPECT_EQ(menu->getCurrent(), 2);

    EXPECT_TRUE(menu->checkEntry(0, true));
    EXPECT_TRUE(menu->checkEntryAlone(3));
    EXPECT_FALSE(menu->isCheckEntry(0));
    EXPECT_TRUE(menu->isCheckEntry(3));
    EXPECT_TRUE(menu->isEntryShownChecked(2));  // check style: the current entry
    EXPECT_FALSE(menu->isEntryShownChecked(3));
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(OptionMenuTest, ClickOpensPopupBelowInColumnsAndChoosingReports) {
    fill(96);
    menu->setNbItemsPerColumn(24);
    menu->setCurrent(5);
    click(*frame, 600, 270, kMButton);
    EXPECT_EQ(frame->getOpenPopup(), nullptr);
    click(*frame, 600, 270, kRButton);
    ASSERT_NE(frame->getOpenPopup(), nullptr);
    const CPopupMenu::Level& level = frame->getOpenPopup()->getLevel(0);
    EXPECT_EQ(level.rect.left, 553);
    EXPECT_EQ(level.rect.top, 285);
    EXPECT_EQ(level.rows, 24);
    EXPECT_EQ(level.rect.width(), 4 * level.columnWidth + 2);
    // Entry 30 is in the second column, seventh row.
    CRect r = frame->getOpenPopup()->entryRect(0, 30);
    EXPECT_EQ(r.left, 553 + 1 + level.columnWidth);
    EXPECT_EQ(r.top, 285 + 1 + 6 * CPopupMenu::kItemHeight);

    EXPECT_FALSE(frame->selectPopupEntry(96));
    EXPECT_TRUE(frame->selectPopupEntry(30));
    EXPECT_EQ(frame->getOpenPopup(), nullptr);
    EXPECT_EQ(menu->getCurrent(), 30);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].tag, 60);
    EXPECT_FLOAT_EQ(listener.reports[0].value, 30.0f);
}

TEST_F(OptionMenuTest, MouseOnThePopupChoosesOrDismisses) {
    fill(10);
    menu->setCurrent(0);
    click(*frame, 600, 270);
    CRect r = frame->getOpenPopup()->entryRect(0, 4);
    frame->popupMouseMoved(CPoint(r.left + 5, r.top + 5));
    EXPECT_EQ(frame->getOpenPopup()->getLevel(0).highlighted, 4);
    press(*frame, r.left + 5, r.top + 5, kLButton);
    EXPECT_EQ(frame->getOpenPopup(), nullptr);
    EXPECT_EQ(menu->getCurrent(), 4);

    click(*frame, 600, 270);
    press(*frame, 5, 5, kLButton);  // outside the popup: dismissed, nothing chosen
    EXPECT_EQ(frame->getOpenPopup(), nullptr);
    EXPECT_EQ(menu->getCurrent(), 4);
    EXPECT_EQ(listener.reports.size(), 1u);
}

TEST_F(OptionMenuTest, SubmenuEntriesReportUnderTheSubmenusTag) {
    auto* bend = new COptionMenu(CRect(), &listener, 100, nullptr, nullptr, kCheckStyle);
    auto* voices = new COptionMenu(CRect(), &listener, 101, nullptr, nullptr, kCheckStyle);
    for (int n = 1; n <= 12; ++n) bend->addEntry((std::to_string(n) + " semitones").c_str());
    for (int n = 1; n <= 20; ++n) voices->addEntry((std::to_string(n) + " voices").c_str());
    EXPECT_TRUE(voices->setCurrent(15));
    menu->addEntry(bend, "Pitchbend Range");
    menu->addEntry(voices, "Polyphony");
    EXPECT_EQ(menu->getSubMenu(1), voices);
    EXPECT_EQ(menu->getSubMenu(2), nullptr);

    click(*frame, 600, 270);
    EXPECT_TRUE(frame->selectPopupEntry(1));  // opens the submenu
    ASSERT_EQ(frame->getOpenPopup()->getLevelCount(), 2);
    EXPECT_EQ(frame->getOpenPopup()->getLevel(1).menu, voices);
    EXPECT_TRUE(frame->selectPopupEntry(19));
    EXPECT_EQ(frame->getOpenPopup(), nullptr);
    EXPECT_EQ(voices->getCurrent(), 19);
    EXPECT_EQ(menu->getCurrent(), -1);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].tag, 101);
    EXPECT_FLOAT_EQ(listener.reports[0].value, 19.0f);

    // Hovering opens a submenu; moving to the other entry swaps it.
    click(*frame, 600, 270);
    CRect first = frame->getOpenPopup()->entryRect(0, 0);
    frame->popupMouseMoved(CPoint(first.left + 3, first.top + 3));
    EXPECT_EQ(frame->getOpenPopup()->getLevel(1).menu, bend);
    CRect second = frame->getOpenPopup()->entryRect(0, 1);
    frame->popupMouseMoved(CPoint(second.left + 3, second.top + 3));
    EXPECT_EQ(frame->getOpenPopup()->getLevel(1).menu, voices);
    frame->dismissPopup();
    EXPECT_EQ(listener.reports.size(), 1u);
}

// A listener that refills the menu while it is being told of a choice.
class RefillingListener : public CControlListener {
public:
    void valueChanged(CControl* control) override {
        auto* m = static_cast<COptionMenu*>(control);
        int chosen = m->getCurrent();
        m->removeAllEntry();
        for (int i = 0; i < 5; ++i) m->addEntry("again");
        m->setCurrent(chosen);
    }
};

TEST_F(OptionMenuTest, ListenerMayRefillTheMenuWhenTold) {
    RefillingListener refill;
    menu->setListener(&refill);
    fill(5);
    click(*frame, 600, 270);
    EXPECT_TRUE(frame->selectPopupEntry(3));
    EXPECT_EQ(menu->getNbEntries(), 5);
    EXPECT_EQ(menu->getCurrent(), 3);
}

}  // namespace
