// On/off buttons and the three-state rocker, as a mouse and wheel drive them.
#include <gtest/gtest.h>

#include "CSwitches.h"
#include "GuiTestSupport.h"

using namespace guitest;

namespace {

struct SwitchFixture : ::testing::Test {
    std::unique_ptr<CFrame> frame = std::make_unique<CFrame>(CRect(0, 0, 748, 398), nullptr, nullptr);
    RecordingListener listener;
};

using OnOffButtonTest = SwitchFixture;

TEST_F(OnOffButtonTest, LeftClickTogglesAndRedrawsAtOnce) {
    auto strip = makeStrip(13, 2, 9);
    auto* button = new COnOffButton(CRect(206, 49, 220, 57), &listener, 32, strip.get());
    frame->addView(button);
    frame->idle();
    EXPECT_EQ(frameAt(*frame, 206, 49), 0);
    click(*frame, 210, 52);
    EXPECT_FLOAT_EQ(button->getValue(), 1.0f);
    EXPECT_EQ(frameAt(*frame, 206, 49), 1);  // drawn without waiting for idle
    EXPECT_EQ(frameAt(*frame, 218, 56), 1);
    click(*frame, 210, 52);
    EXPECT_FLOAT_EQ(button->getValue(), 0.0f);
    EXPECT_EQ(frameAt(*frame, 206, 49), 0);
    click(*frame, 210, 52, kRButton);  // other buttons do nothing
    EXPECT_FLOAT_EQ(button->getValue(), 0.0f);
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(listener.reports[0].tag, 32);
    EXPECT_FLOAT_EQ(listener.reports[0].value, 1.0f);
    EXPECT_FLOAT_EQ(listener.reports[1].value, 0.0f);
}

class RockerTest : public SwitchFixture {
protected:
    void SetUp() override {
        strip = makeStrip(16, 3, 21);
        rocker =
            new CRockerSwitch(CRect(689, 264, 710, 286), &listener, 62, 21, strip.get(), CPoint(), kVertical);
        frame->addView(rocker);
        frame->idle();
    }
    std::vector<float> reportedValues() const {
        std::vector<float> v;
        for (const Report& r : listener.reports) v.push_back(r.value);
        return v;
    }
    std::unique_ptr<CBitmap> strip;
    CRockerSwitch* rocker;
};

TEST_F(RockerTest, HalvesSetMinusOneAndPlusOneEdgesIncluded) {
    struct Case {
        CCoord y;
        float value;
    };
    for (Case c : {Case{264, -1.0f}, Case{275, -1.0f}, Case{276, 1.0f}, Case{285, 1.0f}}) {
        press(*frame, 700, c.y, kLButton);
        EXPECT_FLOAT_EQ(rocker->getValue(), c.value) << c.y;
        release(*frame, 700, c.y, kLButton);
    }
    press(*frame, 689, 270, kLButton);
    move(*frame, 710, 286, kLButton);  // bottom-right edge still inside: lower half
    EXPECT_FLOAT_EQ(rocker->getValue(), 1.0f);
    move(*frame, 711, 286, kLButton);  // outside: back to the value at the press
    EXPECT_FLOAT_EQ(rocker->getValue(), 0.0f);
    move(*frame, 700, 264, kLButton);
    EXPECT_FLOAT_EQ(rocker->getValue(), -1.0f);
}

TEST_F(RockerTest, ShowsOneFramePerStateAndReleasesToRestWithoutReport) {
    press(*frame, 700, 266, kLButton);
    EXPECT_EQ(frameAt(*frame, 690, 265), 0);
    move(*frame, 700, 280, kLButton);
    EXPECT_EQ(frameAt(*frame, 690, 265), 2);
    release(*frame, 700, 280, kLButton);
    EXPECT_FLOAT_EQ(rocker->getValue(), 0.0f);
    EXPECT_EQ(frameAt(*frame, 690, 265), 1);
    EXPECT_EQ(reportedValues(), (std::vector<float>{-1.0f, 1.0f}));
}

TEST_F(RockerTest, WheelReportsADirectionThenRest) {
    frame->onWheel(CPoint(700, 270), 1.0f, 0);
    frame->onWheel(CPoint(700, 270), -1.0f, 0);
    frame->onWheel(CPoint(700, 270), 0.0f, 0);
    EXPECT_EQ(reportedValues(), (std::vector<float>{-1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(rocker->getValue(), 0.0f);
}

}  // namespace
