// The panel editor on a link of its own with no plug-in behind it, as another
// plug-in format drives it: what the controls ask for reaches the link, in
// the order the gestures make it, and the window shows what the link holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CFrame.h"
#include "COptionMenu.h"
#include "EditorFixture.h"
#include "PanelEditor.h"

namespace {

using namespace VSTGUI;

class RecordingLink final : public EditorLink {
public:
    void setParameter(int32_t index, float value) override {
        values[index] = value;
        calls.push_back("set " + std::to_string(index) + " " + std::to_string(value));
    }
    float getParameter(int32_t index) override { return index >= 0 && index < 67 ? values[index] : 0.0f; }
    void getParameterName(int32_t, char* text) override { text[0] = 0; }
    void setProgram(int32_t program) override { calls.push_back("program " + std::to_string(program)); }
    void previousProgram() override { calls.push_back("previous"); }
    void nextProgram() override { calls.push_back("next"); }
    int32_t getProgram() override { return 7; }
    bool getProgramName(int32_t program, char* name) override {
        if (program < 0 || program >= 96) return false;
        std::snprintf(name, kTextSize, "Sound %d", static_cast<int>(program));
        return true;
    }
    void playNote(int32_t note, int32_t velocity) override {
        calls.push_back("note " + std::to_string(note) + " " + std::to_string(velocity));
    }
    void revertProgram() override { calls.push_back("revert program"); }
    void revertBank() override { calls.push_back("revert bank"); }
    int32_t getPolyphony() override { return 6; }
    int32_t getBendRange() override { return 3; }
    void learnController(int32_t index) override {
        learning = index;
        calls.push_back("learn " + std::to_string(index));
    }
    void cancelLearn() override {
        learning = -1;
        calls.push_back("cancel");
    }
    void forgetController(int32_t index) override { calls.push_back("forget " + std::to_string(index)); }
    void resetControllerMap() override { calls.push_back("reset"); }
    int32_t learningParameter() override { return learning; }
    void setSustainPedalOn(bool on) override { calls.push_back(on ? "pedal on" : "pedal ignored"); }
    bool loadTuning(const std::string& scale, const std::string& map, std::string& message) override {
        calls.push_back("tuning " + std::filesystem::path(scale).filename().string() + " " +
                        (map.empty() ? "-" : std::filesystem::path(map).filename().string()));
        message = "b.scl: line 2: the number of notes is missing";
        return scale.find("a.scl") != std::string::npos;
    }
    void beginEdit(int32_t index) override { calls.push_back("begin " + std::to_string(index)); }
    void endEdit(int32_t index) override { calls.push_back("end " + std::to_string(index)); }
    void updateDisplay() override { calls.push_back("display"); }

    float values[67] = {};
    int32_t learning = -1;
    std::vector<std::string> calls;
};

class EditorOnALink : public ::testing::Test {
protected:
    void SetUp() override {
        link.values[20] = 0.25f;
        ASSERT_TRUE(editor.open(nullptr));
        editor.idle();
    }
    void TearDown() override { editor.close(); }
    CFrame& frame() { return *editor.getFrame(); }
    void press(CCoord x, CCoord y) {
        CPoint p(x, y);
        frame().onMouseDown(p, kLButton);
    }
    void move(CCoord x, CCoord y) {
        CPoint p(x, y);
        frame().onMouseMoved(p, kLButton);
    }
    void release(CCoord x, CCoord y) {
        CPoint p(x, y);
        frame().onMouseUp(p, kLButton);
    }

    RecordingLink link;
    PanelEditor editor{link};
};

TEST_F(EditorOnALink, ShowsWhatTheLinkHolds) {
    EXPECT_EQ(editor.getControl(20)->getValue(), 0.25f);
    auto* programs = static_cast<COptionMenu*>(editor.getControl(60));
    EXPECT_EQ(programs->getNbEntries(), 96);
    EXPECT_STREQ(programs->getEntry(95), "Sound 95");
    EXPECT_EQ(programs->getCurrent(), 7);
    EXPECT_EQ(editor.getPolyphonyMenu()->getCurrent(), 5);  // "6 voices"
    EXPECT_EQ(editor.getBendRangeMenu()->getCurrent(), 2);  // "3 semitones"
    EXPECT_TRUE(link.calls.empty());                        // opening changes nothing

    editor.programChanged(3);  // the plug-in's hook
    editor.idle();
    EXPECT_EQ(link.calls, std::vector<std::string>{"display"});
}

TEST_F(EditorOnALink, GesturesReachTheLinkInOrder) {
    press(529, 61);  // the cutoff knob, dragged 50 pixels up
    move(529, 11);
    release(529, 11);
    press(699, 264);  // the rocker's upper half, then its lower half
    release(699, 264);
    press(699, 280);
    release(699, 280);
    press(98, 376);  // the lowest key
    release(98, 376);
    frame().openPopup(static_cast<COptionMenu*>(editor.getControl(60)), CPoint(553, 285));
    ASSERT_TRUE(frame().selectPopupEntry(40));
    const std::vector<std::string> expected = {"begin 20",  "set 20 " + std::to_string(0.5f),
                                               "end 20",    "next",
                                               "previous",  "note 24 127",
                                               "note 24 0", "program 40"};
    EXPECT_EQ(link.calls, expected);
}

// A wheel step, a Ctrl-click back to the default and a switch's click are
// each one gesture, as a drag is: a host records them between begin and end.
TEST_F(EditorOnALink, WheelStepsCtrlClicksAndSwitchClicksAreGestures) {
    const struct {
        const char* what;
        int32_t tag;
        CPoint at;
    } cases[] = {{"wheel", 20, {529, 61}}, {"ctrl-click", 20, {529, 61}}, {"switch", 40, {694, 213}}};
    for (const auto& c : cases) {
        link.calls.clear();
        CPoint at = c.at;
        if (std::string(c.what) == "wheel")
            frame().onWheel(at, 1.0f, 0);
        else
            frame().onMouseDown(at, std::string(c.what) == "ctrl-click" ? (kLButton | kControl) : kLButton);
        const std::string tag = std::to_string(c.tag);
        ASSERT_EQ(link.calls.size(), 3u) << c.what;
        EXPECT_EQ(link.calls[0], "begin " + tag) << c.what;
        EXPECT_EQ(link.calls[1].rfind("set " + tag + " ", 0), 0u) << c.what;
        EXPECT_EQ(link.calls[2], "end " + tag) << c.what;
    }
}

// A right-click on a control opens its learn menu; Escape drops the request.
TEST_F(EditorOnALink, RightClickTeachesAndForgetsAControlsController) {
    CPoint cutoff(529, 61);
    for (int entry : {0, 1, 2}) {
        frame().onMouseDown(cutoff, kRButton);
        ASSERT_NE(frame().getOpenPopup(), nullptr) << entry;
        ASSERT_TRUE(frame().selectPopupEntry(entry)) << entry;
        if (entry == 0) {
            EXPECT_FALSE(frame().onKeyDown(kEscapeKey + 1));
            EXPECT_TRUE(frame().onKeyDown(kEscapeKey));
            EXPECT_FALSE(frame().onKeyDown(kEscapeKey));  // nothing left to cancel
        }
    }
    EXPECT_EQ(link.calls, (std::vector<std::string>{"learn 20", "cancel", "forget 20", "reset"}));
}

// The tuning menu lists the scales of the tunings folder, each with the map
// of its name when there is one, and says why a refused one did not load.
TEST_F(EditorOnALink, TheMenusSetThePedalAndLoadTheFoldersScales) {
    const std::filesystem::path folder =
        std::filesystem::path(editortest::kSettingsHome) / "tarvik" / "tunings";
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.scl", "a.kbm", "b.scl", "notes.txt"}) std::ofstream(folder / name) << "x\n";
    editor.fillPlayingMenus();
    COptionMenu* tunings = editor.getTuningMenu();
    ASSERT_NE(tunings, nullptr);
    ASSERT_EQ(tunings->getNbEntries(), 4);
    EXPECT_STREQ(tunings->getEntry(0), "12-TET");
    EXPECT_TRUE(tunings->isEntryShownChecked(0));
    EXPECT_STREQ(tunings->getEntry(1), "a.scl with its .kbm");
    EXPECT_STREQ(tunings->getEntry(2), "b.scl");
    tunings->takeChoice(1);
    tunings = editor.getTuningMenu();
    tunings->takeChoice(2);
    EXPECT_STREQ(tunings->getEntry(tunings->getNbEntries() - 1),
                 "Not loaded: b.scl: line 2: the number of notes is missing");
    editor.getPedalMenu()->takeChoice(1);
    EXPECT_EQ(link.calls,
              (std::vector<std::string>{"tuning a.scl a.kbm", "tuning b.scl -", "pedal ignored"}));
    std::filesystem::remove_all(folder);
}

}  // namespace
