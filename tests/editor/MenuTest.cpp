// The program menu and rocker, and the option menu's two submenus.
#include "CPopupMenu.h"
#include "EditorFixture.h"
#include "FactoryBank.h"

using namespace editortest;

namespace {

class Menus : public EditorTest {
protected:
    void SetUp() override { openEditor(); }
    COptionMenu& programMenu() const { return *static_cast<COptionMenu*>(control(60)); }
    VstInt32 program() const { return synth->getProgram(); }
    void selectProgram(VstInt32 p) {
        host.dispatch(effSetProgram, 0, p);
        idle();
    }
};

TEST_F(Menus, ProgramMenuListsTheBankAndSelects) {
    ASSERT_EQ(programMenu().getNbEntries(), 96);
    EXPECT_STREQ(programMenu().getEntry(95), "Off the Wall");
    EXPECT_EQ(programMenu().getCurrent(), 0);

    click(600, 270, kRButton);  // either button opens it, below the box
    ASSERT_NE(frame().getOpenPopup(), nullptr);
    EXPECT_EQ(frame().getOpenPopup()->getLevel(0).rect.left, 553);
    EXPECT_EQ(frame().getOpenPopup()->getLevel(0).rect.top, 285);
    EXPECT_EQ(frame().getOpenPopup()->getLevel(0).rows, 24);
    const int displays = answers.updateDisplays;
    ASSERT_TRUE(frame().selectPopupEntry(5));
    EXPECT_EQ(program(), 5);
    EXPECT_EQ(synth->getParameter(param::kOsc1Semi), 0.0f);  // "Pushy Bass" stores 0 for "Osc1-Semi"
    idle();
    EXPECT_EQ(answers.updateDisplays, displays + 1);
    EXPECT_EQ(programMenu().getCurrent(), 5);
    EXPECT_STREQ(programMenu().getEntry(programMenu().getCurrent()), "Pushy Bass");
    EXPECT_EQ(control(0)->getValue(), 0.0f);
    EXPECT_EQ(control(12)->getValue(), 0.995f);

    click(600, 270);
    frame().dismissPopup();
    EXPECT_EQ(program(), 5);
}

TEST_F(Menus, RenamingShowsAtTheNextProgramChange) {
    char name[] = "Renamed";
    host.dispatch(effSetProgramName, 0, 0, name);
    idle();
    EXPECT_STREQ(programMenu().getEntry(0), "Progressive Stab");
    selectProgram(0);
    EXPECT_STREQ(programMenu().getEntry(0), "Renamed");
}

TEST_F(Menus, RockerStepsWithoutWrapping) {
    const CCoord x = 699, upper = 264, lowerTop = 276, bottom = 286;
    click(x, upper);
    EXPECT_EQ(program(), 1);
    click(x, lowerTop);
    EXPECT_EQ(program(), 0);
    click(x, bottom);  // edges count as inside
    EXPECT_EQ(program(), 0);
    click(x, 275);  // the middle row belongs to the upper half
    EXPECT_EQ(program(), 1);

    // One press dragged from the upper half into the lower one: next, then previous.
    selectProgram(10);
    press(x, upper + 2);
    EXPECT_EQ(program(), 11);
    move(x, bottom - 2);
    EXPECT_EQ(program(), 10);
    release(x, bottom - 2);
    EXPECT_EQ(control(62)->getValue(), 0.0f);

    wheel(x, 270, 1.0f);
    EXPECT_EQ(program(), 11);
    wheel(x, 270, -1.0f);
    EXPECT_EQ(program(), 10);

    selectProgram(95);
    click(x, upper);
    EXPECT_EQ(program(), 95);
}

TEST_F(Menus, OptionSubmenusSendBendRangeAndPolyphony) {
    auto choose = [&](int submenu, int entry) {
        click(720, 270);
        ASSERT_NE(frame().getOpenPopup(), nullptr);
        ASSERT_TRUE(frame().selectPopupEntry(submenu));  // opens the submenu
        ASSERT_TRUE(frame().selectPopupEntry(entry));
        EXPECT_EQ(frame().getOpenPopup(), nullptr);
        idle();
    };
    COptionMenu& bend = *editor().getBendRangeMenu();
    COptionMenu& voices = *editor().getPolyphonyMenu();
    ASSERT_EQ(bend.getNbEntries(), 12);
    ASSERT_EQ(voices.getNbEntries(), 20);
    EXPECT_STREQ(bend.getEntry(0), "1 semitone");
    EXPECT_STREQ(bend.getEntry(1), "2 semitones");
    EXPECT_STREQ(voices.getEntry(0), "1 voice");
    EXPECT_STREQ(voices.getEntry(19), "20 voices");
    EXPECT_EQ(bend.getCurrent(), 1);     // 2 semitones at start
    EXPECT_EQ(voices.getCurrent(), 15);  // 16 voices

    choose(0, 2);
    EXPECT_EQ(synth->getParameter(param::kBendRange), 3 * 0.01f);
    EXPECT_EQ(synth->getBendRange(), 3);
    EXPECT_EQ(bend.getCurrent(), 2);
    choose(1, 19);
    EXPECT_EQ(synth->getParameter(param::kPolyphony), 20 * 0.01f);
    EXPECT_EQ(synth->getPolyphony(), 20);
    EXPECT_TRUE(voices.isCheckEntry(19));

    // From the host: n x 0.01 makes entry n - 1 current; a count past the entries is held to the last.
    hostSets(65, 0.05f);
    EXPECT_EQ(voices.getCurrent(), 4);
    hostSets(65, 0.3f);
    EXPECT_EQ(voices.getCurrent(), 19);
    hostSets(66, 0.12f);
    EXPECT_EQ(bend.getCurrent(), 11);
}

// The option menu's last two entries bring back the factory's sound, never checked.
TEST_F(Menus, OptionMenuRevertsTheProgramOrTheBankToTheFactory) {
    auto choose = [&](int entry) {
        click(720, 270);
        ASSERT_NE(frame().getOpenPopup(), nullptr);
        ASSERT_TRUE(frame().selectPopupEntry(entry));
        EXPECT_EQ(frame().getOpenPopup(), nullptr);
        idle();
    };
    auto& option = *static_cast<COptionMenu*>(control(param::kOptionMenu));
    ASSERT_EQ(option.getNbEntries(), 8);
    EXPECT_STREQ(option.getEntry(6), "Revert program to factory");
    EXPECT_STREQ(option.getEntry(7), "Revert bank to factory");
    const float factoryCutoff = synth->getParameter(param::kFltFrq);
    selectProgram(1);
    char renamed[] = "Mine";
    host.dispatch(effSetProgramName, 0, 0, renamed);
    selectProgram(0);
    hostSets(param::kFltFrq, 0.9f);

    choose(6);
    EXPECT_EQ(program(), 0);
    EXPECT_EQ(synth->getParameter(param::kFltFrq), factoryCutoff);
    EXPECT_EQ(control(param::kFltFrq)->getValue(), factoryCutoff) << "the knob follows";
    EXPECT_EQ(host.text(effGetProgramNameIndexed, 1), "Mine");
    EXPECT_FALSE(option.isEntryShownChecked(6));

    choose(7);
    EXPECT_EQ(program(), 0);
    EXPECT_EQ(host.text(effGetProgramNameIndexed, 1), std::string(factoryBank()[1].name));
    EXPECT_EQ(programMenu().getEntry(1), std::string(factoryBank()[1].name));
    EXPECT_FALSE(option.isEntryShownChecked(7));
}

TEST_F(Menus, OptionButtonShowsOnlyThePanel) {
    const CBitmap* panel = editor().getBitmap(editorlayout::kBackground);
    click(720, 270);
    frame().dismissPopup();
    frame().invalid();
    idle();
    for (CCoord y = 264; y < 285; ++y)
        for (CCoord x = 708; x < 732; ++x) ASSERT_EQ(pixel(x, y), panel->getPixel(x, y)) << x << "," << y;
}

}  // namespace
