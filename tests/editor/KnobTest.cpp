// Knobs as a mouse turns them: the plug-in's parameter follows, and the
// shared value display shows the value below the knob while it is dragged.
#include "CKnob.h"
#include "EditorFixture.h"
#include "ValueReadout.h"
#include "ValueText.h"

using namespace editortest;

namespace {

constexpr int32_t kCutoff = param::kFltFrq;  // a knob at 519, 53
constexpr CCoord kX = 529, kY = 61;          // inside it
const CRect kDisplayBelow(504, 94, 555, 110);

class KnobDrag : public EditorTest {
protected:
    void SetUp() override {
        openEditor();
        hostSets(kCutoff, 0.0f);
    }
    float knob() const { return control(kCutoff)->getValue(); }
    float parameter() const { return synth->getParameter(kCutoff); }
    ValueReadout& display() const { return *editor().getValueDisplay(); }
};

TEST_F(KnobDrag, LinearDragSetsTheParameter200PixelsForTheRange) {
    press(kX, kY);
    move(kX, kY - 100);
    EXPECT_NEAR(knob(), 0.5f, 1e-6f);
    EXPECT_EQ(parameter(), knob());
    move(kX, kY - 200);
    EXPECT_EQ(parameter(), 1.0f);
    move(kX, kY - 300);  // beyond the top
    EXPECT_EQ(parameter(), 1.0f);
    move(kX, kY - 190);
    EXPECT_NEAR(parameter(), 0.95f, 1e-6f);
    release(kX, kY - 190);
    EXPECT_NEAR(parameter(), 0.95f, 1e-6f);
    idle();
    EXPECT_NEAR(knob(), 0.95f, 1e-6f);  // the plug-in's report does not move it back
}

TEST_F(KnobDrag, ShiftDragIsFourTimesFinerAndShiftMidDragDoesNotJump) {
    press(kX, kY, kLButton | kShift);
    move(kX, kY - 400, kLButton | kShift);
    EXPECT_NEAR(parameter(), 0.5f, 1e-6f);
    release(kX, kY - 400, kLButton | kShift);

    hostSets(kCutoff, 0.0f);
    press(kX, kY);
    move(kX, kY - 100);
    EXPECT_NEAR(parameter(), 0.5f, 1e-6f);
    // The move that brings Shift still counts at the old rate; no jump.
    move(kX, kY - 101, kLButton | kShift);
    EXPECT_NEAR(parameter(), 0.505f, 1e-5f);
    move(kX, kY - 181, kLButton | kShift);  // 80 more pixels at 1/800
    EXPECT_NEAR(parameter(), 0.605f, 1e-5f);
    move(kX, kY - 182);  // Shift released
    EXPECT_NEAR(parameter(), 0.60625f, 1e-5f);
    move(kX, kY - 202);  // 20 more at 1/200
    EXPECT_NEAR(parameter(), 0.70625f, 1e-5f);
    release(kX, kY - 202);
}

TEST_F(KnobDrag, ControlClickResetsOnceAndLeavesNoDisplay) {
    press(kX, kY, kLButton | kControl);
    EXPECT_EQ(parameter(), 0.5f);
    EXPECT_FALSE(display().isVisible());
    // No drag follows a reset: a move changes nothing.
    move(kX, kY - 50, kLButton);
    EXPECT_EQ(parameter(), 0.5f);
    release(kX, kY - 50);
}

TEST_F(KnobDrag, RightButtonShowsNothingAndChangesNothing) {
    press(kX, kY, kRButton);
    move(kX, kY - 50, kRButton);
    EXPECT_FALSE(display().isVisible());
    release(kX, kY - 50, kRButton);
    EXPECT_EQ(parameter(), 0.0f);
}

TEST_F(KnobDrag, WheelStepsATenthOrAHundredthWithoutDisplay) {
    wheel(kX, kY, 1.0f);
    EXPECT_NEAR(parameter(), 0.1f, 1e-6f);
    wheel(kX, kY, 2.0f);
    EXPECT_NEAR(parameter(), 0.3f, 1e-6f);
    wheel(kX, kY, -1.0f, kShift);
    EXPECT_NEAR(parameter(), 0.29f, 1e-6f);
    EXPECT_FALSE(display().isVisible());
}

TEST_F(KnobDrag, DisplayShowsTheValueTextBelowTheKnobWhileDragging) {
    EXPECT_FALSE(display().isVisible());
    press(kX, kY);
    EXPECT_TRUE(display().isVisible());
    EXPECT_EQ(display().getViewSize(), kDisplayBelow);
    EXPECT_STREQ(display().getText(), "39 Hz");  // the press shows the value at once
    for (CCoord dy : {37, 120, 200}) {
        move(kX, kY - dy);
        char expected[64];
        formatValueText(kCutoff, parameter(), expected, sizeof expected);
        EXPECT_STREQ(display().getText(), expected) << dy;
    }
    EXPECT_STREQ(display().getText(), "18.0 kHz");
    idle();
    // Drawn over the panel: its red plate at the display's left edge.
    EXPECT_EQ(frame().getBackBuffer().getPixelColor(kDisplayBelow.left, kDisplayBelow.top).red,
              0);  // frame line
    EXPECT_GT(frame().getBackBuffer().getPixelColor(kDisplayBelow.left + 2, kDisplayBelow.top + 2).red, 90);
    release(kX, kY - 200);
    EXPECT_FALSE(display().isVisible());
    idle();
    // The panel shows again where the display was.
    const CBitmap* panel = editor().getBitmap(editorlayout::kBackground);
    EXPECT_EQ(pixel(kDisplayBelow.left + 2, kDisplayBelow.top + 2),
              panel->getPixel(kDisplayBelow.left + 2, kDisplayBelow.top + 2));
}

TEST_F(KnobDrag, DisplayFollowsTheKnobPressed) {
    // "Osc1-Semi" at 20, 53.
    press(30, 60);
    EXPECT_EQ(display().getViewSize(), CRect(5, 94, 56, 110));
    move(30, 60 - 300);
    EXPECT_STREQ(display().getText(), "+12");
    release(30, 60 - 300);
}

TEST_F(KnobDrag, FramesFollowTheValue) {
    const CBitmap* strip = editor().getBitmap(editorlayout::kKnobStrip);
    const struct {
        float value;
        int frame;
    } cases[] = {{0.0f, 0}, {0.5f, 31}, {1.0f, 62}};
    for (const auto& c : cases) {
        hostSets(kCutoff, c.value);
        for (CCoord y = 0; y < 17; ++y)
            for (CCoord x = 0; x < 20; ++x)
                ASSERT_EQ(pixel(519 + x, 53 + y), strip->getPixel(x, c.frame * 18 + y))
                    << c.value << " at " << x << "," << y;
    }
}

}  // namespace
