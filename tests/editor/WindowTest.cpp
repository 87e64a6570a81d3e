// The window's life: rectangle, open and close, what opening shows and
// leaves alone, changes made while it is closed, the about image, and the
// audio thread reporting while the window comes and goes.
#include <atomic>
#include <cmath>
#include <thread>

#include "CSplashScreen.h"
#include "EditorFixture.h"
#include "PanelLayout.h"

using namespace editortest;

namespace {

float peak(const std::vector<float>& samples) {
    float p = 0.0f;
    for (float s : samples) p = std::max(p, std::fabs(s));
    return p;
}

TEST(EditorBinding, TheEditorRaisesTheFlagAndGivesItsRectangleBeforeOpening) {
    TestHost host(&editorSynthEntry, nullptr, 44100.0f);
    EXPECT_NE(host.effect->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 398);
    EXPECT_EQ(rect->right, 748);
    EXPECT_EQ(host.dispatch(effEditIdle), 0);  // idle with no window does nothing
}

TEST(EditorBinding, ControlsSitWhereThePanelArtworkDrawsThem) {
    // The artwork keeps its own copy of the positions; they must agree.
    using editorlayout::kControlRects;
    int knobs = 0;
    for (int tag = 0; tag < editorlayout::kTagCount; ++tag) {
        const editorlayout::Rect& r = kControlRects[tag];
        const int32_t kind = param::kRows[tag].kind;
        if (kind == kKindKnob) {
            ++knobs;
            bool found = false;
            for (const auto& k : panelart::kKnobs) found |= k.left == r.left && k.top == r.top;
            EXPECT_TRUE(found) << "knob " << tag;
        } else if (kind == kKindOnOff) {
            bool found = false;
            for (const auto& s : panelart::kSwitches) found |= s.left == r.left && s.top == r.top;
            EXPECT_TRUE(found) << "switch " << tag;
        }
    }
    EXPECT_EQ(knobs, 46);
    auto same = [](const editorlayout::Rect& a, const panelart::Box& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    EXPECT_TRUE(same(kControlRects[63], panelart::kKeyboard));
    EXPECT_TRUE(same(kControlRects[64], panelart::kPitchWheel));
    EXPECT_TRUE(same(kControlRects[54], panelart::kModWheel));
    EXPECT_TRUE(same(kControlRects[60], panelart::kProgramMenu));
    EXPECT_TRUE(same(kControlRects[62], panelart::kRocker));
    EXPECT_TRUE(same(kControlRects[59], panelart::kOptionButton));
    EXPECT_TRUE(same(kControlRects[61], panelart::kAboutArea));
}

class Window : public EditorTest {};

TEST_F(Window, OpeningShowsTheLiveStateAndChangesNothing) {
    host.dispatch(effSetProgram, 0, 7);
    hostSets(20, 0.9f);  // a tweak since the program was chosen
    hostSets(64, 0.25f);
    midi({{0x90, 60, 100}});
    std::vector<float> left(256), right(256);
    host.render(left, right);
    ASSERT_GT(peak(left), 0.0f);
    const int voices = synth->activeVoices();
    ASSERT_GT(voices, 0);

    openEditor();
    EXPECT_EQ(synth->getProgram(), 7);
    EXPECT_EQ(synth->getParameter(param::kFltFrq), 0.9f);
    EXPECT_EQ(control(20)->getValue(), 0.9f);
    EXPECT_EQ(control(64)->getValue(), 0.25f);
    for (int tag = 0; tag < 59; ++tag) {
        if (control(tag)) {
            EXPECT_EQ(control(tag)->getValue(), synth->getParameter(tag)) << tag;
        }
    }
    EXPECT_EQ(static_cast<COptionMenu*>(control(60))->getCurrent(), 7);
    EXPECT_TRUE(editor().isKeyPressed(36));
    EXPECT_EQ(synth->activeVoices(), voices);  // nothing was reset
    host.render(left, right);
    EXPECT_GT(peak(left), 0.0f);
}

TEST_F(Window, TagsAndIndicesWithoutAControlAreIgnored) {
    openEditor();
    EXPECT_EQ(control(43), nullptr);
    EXPECT_EQ(control(65), nullptr);
    EXPECT_EQ(control(-1), nullptr);
    const float before = control(20)->getValue();
    for (VstInt32 index : {-1, 43, 59, 60, 61, 62, 63, 67, 128, 129, 100000})
        editor().setParameter(index, 0.7f);
    editor().noteDisplay(-5, true);
    editor().noteDisplay(200, true);
    idle();
    EXPECT_EQ(control(20)->getValue(), before);
}

TEST_F(Window, ChangesWhileClosedShowAtTheNextOpen) {
    openEditor();
    closeEditor();
    EXPECT_EQ(editor().getFrame(), nullptr);
    EXPECT_EQ(control(20), nullptr);
    idle();
    hostSets(20, 0.125f);
    host.dispatch(effSetProgram, 0, 3);
    hostSets(1, 0.875f);
    hostSets(65, 0.08f);
    midi({{0x90, 30, 100}, {0xB0, 1, 0}});
    midi({{0x80, 30, 0}});

    openEditor();
    EXPECT_EQ(control(1)->getValue(), 0.875f);
    EXPECT_EQ(control(54)->getValue(), 0.0f);
    EXPECT_EQ(static_cast<COptionMenu*>(control(60))->getCurrent(), 3);
    EXPECT_EQ(editor().getPolyphonyMenu()->getCurrent(), 7);
    EXPECT_FALSE(editor().isKeyPressed(6));  // released while closed: not left shown pressed
}

TEST_F(Window, ReopeningMakesFreshControls) {
    openEditor();
    click(720, 270);  // a popup open when the host closes the window
    closeEditor();
    hostSets(66, 0.05f);
    openEditor();
    ASSERT_NE(control(20), nullptr);
    EXPECT_EQ(frame().getOpenPopup(), nullptr);
    EXPECT_EQ(editor().getBendRangeMenu()->getCurrent(), 4);
    EXPECT_EQ(frame().getNbViews(), 65);  // 64 controls and the value display
    // Opening twice without closing keeps one window.
    ASSERT_EQ(host.dispatch(effEditOpen), 1);
    EXPECT_EQ(frame().getNbViews(), 65);
}

TEST_F(Window, ClosingDuringAPressStopsTheNoteAndTheBend) {
    openEditor();
    press(100, 370);  // a key
    closeEditor();
    ASSERT_EQ(synth->notes.size(), 2u);
    EXPECT_EQ(synth->notes[1], "off 24");
    EXPECT_FALSE(editor().isKeyPressed(0));

    openEditor();
    press(28, 340);
    move(28, 300);
    EXPECT_GT(synth->getParameter(param::kPitchWheel), 0.5f);
    closeEditor();
    EXPECT_EQ(synth->getParameter(param::kPitchWheel), 0.5f);
    EXPECT_EQ(synth->engine.pitchBend(), 0.0f);
}

TEST_F(Window, AboutImageComesAndGoesChangingNothing) {
    openEditor();
    const float value = synth->getParameter(param::kFltFrq);
    click(550, 220);
    ASSERT_NE(frame().getModalView(), nullptr);
    idle();
    const CBitmap* about = editor().getBitmap(editorlayout::kAboutImage);
    EXPECT_EQ(pixel(30, 60), about->getPixel(30, 60));  // over the knobs
    click(530, 61);                                     // on a knob: the click only removes the image
    EXPECT_EQ(frame().getModalView(), nullptr);
    EXPECT_EQ(synth->getParameter(param::kFltFrq), value);
    EXPECT_EQ(synth->getProgram(), 0);
    idle();
    const CBitmap* panel = editor().getBitmap(editorlayout::kBackground);
    EXPECT_EQ(pixel(5, 5), panel->getPixel(5, 5));
}

// The audio thread plays notes, moves controllers and changes programs while
// the user-interface thread opens, uses and closes the window.
TEST_F(Window, AudioThreadReportsWhileTheWindowComesAndGoes) {
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> left(64), right(64);
        for (int block = 0; !stop.load() || block < 200; ++block) {
            const auto note = static_cast<unsigned char>(24 + block % 60);
            host.sendMidi(
                {{0x90, note, 100},
                 {0x80, static_cast<unsigned char>(24 + (block + 30) % 60), 0},
                 {0xB0, static_cast<unsigned char>(16 + block % 59), static_cast<unsigned char>(block % 128)},
                 {0xE0, 0, static_cast<unsigned char>(block % 128)}});
            if (block % 17 == 0) host.sendMidi({{0xC0, static_cast<unsigned char>(block % 96), 0}});
            host.render(left, right);
        }
    });
    for (int round = 0; round < 40; ++round) {
        ASSERT_EQ(host.dispatch(effEditOpen), 1);
        for (int i = 0; i < 3; ++i) idle();
        click(100 + 10 * (round % 50), 370);
        press(529, 61);
        move(529, 61 - round);
        idle();
        release(529, 61 - round);
        if (round % 2) closeEditor();
    }
    stop = true;
    audio.join();
    closeEditor();
    openEditor();
    for (int tag = 0; tag < 59; ++tag) {
        if (control(tag)) {
            EXPECT_EQ(control(tag)->getValue(), synth->getParameter(tag)) << tag;
        }
    }
}

}  // namespace
