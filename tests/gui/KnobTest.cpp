// Knob input as a mouse drives it, and the film strip it shows.
#include <gtest/gtest.h>

#include "CKnob.h"
#include "GuiTestSupport.h"

using namespace guitest;

namespace {

constexpr CCoord kLeft = 20, kTop = 53;

class KnobTest : public ::testing::Test {
protected:
    void SetUp() override {
        setKnobMode(kLinearMode);
        strip = makeStrip(20, 63, 18);
        frame = std::make_unique<CFrame>(CRect(0, 0, 748, 398), nullptr, nullptr);
        knob = new CAnimKnob(CRect(kLeft, kTop, kLeft + 21, kTop + 17), &listener, 7, 63, 18, strip.get());
        frame->addView(knob);
        frame->idle();
    }
    void TearDown() override { setKnobMode(kLinearMode); }

    // Left-button drag from the knob's centre by dy pixels upward.
    void dragUp(CCoord dy, int32_t buttons = kLButton) {
        press(*frame, cx, cy, buttons);
        move(*frame, cx, cy - dy, buttons);
    }

    const CCoord cx = kLeft + 10, cy = kTop + 8;
    std::unique_ptr<CBitmap> strip;
    std::unique_ptr<CFrame> frame;
    RecordingListener listener;
    CAnimKnob* knob;
};

TEST_F(KnobTest, LinearDragCoversTheRangeIn200Pixels) {
    knob->setValue(0.0f);
    dragUp(100);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    move(*frame, cx, cy - 200, kLButton);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    move(*frame, cx, cy - 260, kLButton);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    move(*frame, cx, cy + 20, kLButton);  // 20 px below the press point
    EXPECT_FLOAT_EQ(knob->getValue(), 0.0f);
    move(*frame, cx + 50, cy - 10, kLButton);  // horizontal movement does not count
    EXPECT_FLOAT_EQ(knob->getValue(), 0.05f);
    release(*frame, cx, cy, kLButton);
    ASSERT_FALSE(listener.reports.empty());
    EXPECT_EQ(listener.reports.back().tag, 7);
    EXPECT_FLOAT_EQ(listener.reports.back().value, 0.05f);
}

TEST_F(KnobTest, ShiftDragIsSlowerByTheZoomFactor) {
    struct Case {
        float zoom;
        CCoord fullRange;
    };
    for (Case c : {Case{4.0f, 800}, Case{1.5f, 300}}) {
        knob->setZoomFactor(c.zoom);
        knob->setValue(0.0f);
        dragUp(c.fullRange / 2, kLButton | kShift);
        EXPECT_NEAR(knob->getValue(), 0.5f, 1e-6f) << c.zoom;
        move(*frame, cx, cy - c.fullRange, kLButton | kShift);
        EXPECT_FLOAT_EQ(knob->getValue(), 1.0f) << c.zoom;
        release(*frame, cx, cy, kLButton | kShift);
    }
}

TEST_F(KnobTest, ShiftPressedOrReleasedMidDragChangesRateWithoutJump) {
    knob->setZoomFactor(4.0f);
    knob->setValue(0.0f);
    dragUp(100);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    move(*frame, cx, cy - 101, kLButton | kShift);  // Shift now held: one more pixel, fine rate
    EXPECT_NEAR(knob->getValue(), 0.505f, 1e-6f);
    move(*frame, cx, cy - 181, kLButton | kShift);
    EXPECT_NEAR(knob->getValue(), 0.505f + 80.0f / 800.0f, 1e-5f);
    // Shift released: the pixels up to this move still count fine, later ones at full rate.
    move(*frame, cx, cy - 191, kLButton);
    EXPECT_NEAR(knob->getValue(), 0.605f + 10.0f / 800.0f, 1e-5f);
    move(*frame, cx, cy - 201, kLButton);
    EXPECT_NEAR(knob->getValue(), 0.6175f + 10.0f / 200.0f, 1e-5f);
}

TEST_F(KnobTest, ControlClickSetsTheDefaultOnceAndEndsThePress) {
    knob->setValue(0.2f);
    frame->idle();
    press(*frame, cx, cy, kLButton | kControl);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_FLOAT_EQ(listener.reports[0].value, 0.5f);
    move(*frame, cx, cy - 50, kLButton | kControl);  // no moves reach the knob after it
    release(*frame, cx, cy - 50, kLButton | kControl);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    EXPECT_EQ(listener.reports.size(), 1u);
    press(*frame, cx, cy, kLButton | kControl);  // already at the default: no report
    EXPECT_EQ(listener.reports.size(), 1u);
}

TEST_F(KnobTest, RightButtonChangesNothing) {
    knob->setValue(0.3f);
    press(*frame, cx, cy, kRButton);
    move(*frame, cx, cy - 80, kRButton);
    release(*frame, cx, cy - 80, kRButton);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.3f);
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(KnobTest, WheelStepsByATenthOrAHundredthWithShift) {
    knob->setValue(0.5f);
    frame->onWheel(CPoint(cx, cy), 1.0f, 0);
    EXPECT_NEAR(knob->getValue(), 0.6f, 1e-6f);
    frame->onWheel(CPoint(cx, cy), -2.0f, kShift);
    EXPECT_NEAR(knob->getValue(), 0.58f, 1e-6f);
    EXPECT_EQ(listener.reports.size(), 2u);
    knob->setValue(1.0f);
    frame->onWheel(CPoint(cx, cy), 3.0f, 0);  // already at the top: no change, no report
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    EXPECT_EQ(listener.reports.size(), 2u);
}

TEST_F(KnobTest, FilmStripFrameFollowsTheValue) {
    struct Case {
        float value;
        int frame;
    };
    for (Case c : {Case{0.0f, 0}, Case{0.5f, 31}, Case{1.0f, 62}, Case{0.0161f, 0}, Case{0.0162f, 1},
                   Case{1.7f, 62}, Case{-0.2f, 0}}) {
        knob->setValue(c.value);
        frame->idle();
        EXPECT_EQ(frameAt(*frame, kLeft, kTop), c.frame) << c.value;
        EXPECT_EQ(frameAt(*frame, kLeft + 19, kTop + 16), c.frame) << c.value;
    }
    EXPECT_EQ(knob->frameTop(0.5f), 31 * 18);
}

TEST_F(KnobTest, CircularModeFollowsTheAngleAndHoldsAtTheEnds) {
    setKnobMode(kCircularMode);
    knob->setValue(0.5f);
    // Centre of the 21 x 17 rectangle is (30.5, 61.5): straight above it is the arc's middle.
    press(*frame, 30, 53, kLButton);
    EXPECT_NEAR(knob->getValue(), 0.5f, 0.02f);
    move(*frame, 80, 61, kLButton);  // 3 o'clock
    EXPECT_NEAR(knob->getValue(), 3.927f / 4.712f, 0.01f);
    move(*frame, 35, 120, kLButton);  // below, just right of the gap's middle: the top end
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    move(*frame, -20, 90, kLButton);  // lower left would jump to the bottom: held at the top
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    release(*frame, 0, 0, kLButton);
}

TEST_F(KnobTest, AltSelectsTheOtherMode) {
    knob->setValue(0.5f);
    press(*frame, 40, 61, kLButton | kAlt);  // linear mode set: Alt makes this circular
    EXPECT_NEAR(knob->getValue(), 3.927f / 4.712f, 0.015f);
    release(*frame, 40, 61, kLButton | kAlt);

    setKnobMode(kRelativCircularMode);
    knob->setValue(0.5f);
    press(*frame, 40, 61, kLButton | kAlt);  // circular set: Alt makes this linear
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    move(*frame, 40, 41, kLButton | kAlt);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.6f);
}

}  // namespace
