// The frame: redraw at idle of only what changed, paint requests, the modal
// splash view, and text drawing.
#include <gtest/gtest.h>

#include <set>

#include "CFrame.h"
#include "CParamDisplay.h"
#include "CSplashScreen.h"
#include "GuiTestSupport.h"

using namespace guitest;

namespace {

class CountingControl : public CControl {
public:
    using CControl::CControl;
    void draw(CDrawContext* context) override {
        ++draws;
        context->setFillColor(CColor{200, 0, 0, 255});
        context->fillRect(size);
    }
    int draws = 0;
};

TEST(FrameTest, IdleRedrawsOnlyChangedViews) {
    CFrame frame(CRect(0, 0, 100, 50), nullptr, nullptr);
    auto* a = new CountingControl(CRect(0, 0, 10, 10));
    auto* b = new CountingControl(CRect(50, 0, 60, 10));
    frame.addView(a);
    frame.addView(b);
    frame.idle();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 1);
    frame.idle();
    EXPECT_EQ(a->draws, 1);
    b->setValue(0.7f);  // as from another thread: only stored
    EXPECT_EQ(b->draws, 1);
    frame.idle();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 2);
    b->setDirty();
    frame.idle();
    EXPECT_EQ(b->draws, 3);
    frame.idle();
    EXPECT_EQ(b->draws, 3);
}

TEST(FrameTest, RepaintDrawsBackgroundThenViewsInOrderAndHidesInvisibleOnes) {
    auto back = makeFlat(100, 50, CColor{10, 20, 30, 255});
    CFrame frame(CRect(0, 0, 100, 50), nullptr, nullptr);
    frame.setBackground(back.get());
    auto* under = new CountingControl(CRect(0, 0, 20, 20));
    auto* over = new CParamDisplay(CRect(10, 10, 30, 30));
    over->setBackColor(CColor{0, 0, 255, 255});
    over->setStyle(kNoTextStyle);
    frame.addView(under);
    frame.addView(over);
    frame.idle();
    EXPECT_EQ(frame.getBackBuffer().getPixel(5, 5), 0xc80000u);
    EXPECT_EQ(frame.getBackBuffer().getPixel(15, 15), 0x0000ffu);  // later view on top
    EXPECT_EQ(frame.getBackBuffer().getPixel(50, 40), 0x0a141eu);
    over->setVisible(false);
    frame.idle();
    EXPECT_EQ(frame.getBackBuffer().getPixel(15, 15), 0xc80000u);
    EXPECT_EQ(frame.getBackBuffer().getPixel(25, 25), 0x0a141eu);
}

TEST(FrameTest, SplashShowsModalViewUntilTheNextLeftClick) {
    auto back = makeFlat(748, 398, CColor{40, 40, 40, 255});
    auto about = makeFlat(748, 293, CColor{250, 240, 230, 255});
    RecordingListener listener;
    CFrame frame(CRect(0, 0, 748, 398), nullptr, nullptr);
    frame.setBackground(back.get());
    auto* splash =
        new CSplashScreen(CRect(500, 206, 677, 253), &listener, 61, about.get(), CRect(0, 0, 748, 398));
    auto* other = new CountingControl(CRect(0, 0, 40, 40), &listener, 3);
    frame.addView(other);
    frame.addView(splash);
    frame.idle();

    click(frame, 600, 230);
    EXPECT_TRUE(splash->isSplashed());
    EXPECT_EQ(frame.getModalView() != nullptr, true);
    frame.idle();
    EXPECT_EQ(frame.getBackBuffer().getPixel(20, 20), 0xfaf0e6u);    // over the other control
    EXPECT_EQ(frame.getBackBuffer().getPixel(700, 350), 0x282828u);  // below the image: panel
    click(frame, 700, 380, kRButton);                                // only a left click removes it
    EXPECT_TRUE(splash->isSplashed());
    click(frame, 20, 20);
    EXPECT_FALSE(splash->isSplashed());
    EXPECT_EQ(frame.getModalView(), nullptr);
    frame.idle();
    EXPECT_EQ(frame.getBackBuffer().getPixel(20, 20), 0xc80000u);
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(listener.reports[0].tag, 61);
    EXPECT_FLOAT_EQ(listener.reports[0].value, 1.0f);
    EXPECT_FLOAT_EQ(listener.reports[1].value, 0.0f);
}

TEST(FrameTest, ParamDisplayBlendsItsBackColourFramesAndCentresAntiAliasedText) {
    auto back = makeFlat(200, 60, CColor{0, 0, 0, 255});
    CFrame frame(CRect(0, 0, 200, 60), nullptr, nullptr);
    frame.setBackground(back.get());
    auto* display = new CParamDisplay(CRect(20, 10, 71, 26));
    display->setBackColor(CColor{255, 50, 50, 100});
    display->setFontColor(kWhiteCColor);
    frame.addView(display);
    display->setValue(0.25f);  // shown as "0.25"
    frame.idle();
    const CDrawContext& buffer = frame.getBackBuffer();
    EXPECT_EQ(buffer.getPixel(20, 10), 0u);  // frame colour black
    EXPECT_EQ(buffer.getPixel(70, 25), 0u);
    EXPECT_EQ(buffer.getPixel(22, 12), 0x641414u);  // 255 * 100 / 255, 50 * 100 / 255
    std::set<uint32_t> inks;
    CCoord minX = 999, maxX = -1;
    for (CCoord y = 11; y < 25; ++y)
        for (CCoord x = 21; x < 70; ++x)
            if (buffer.getPixel(x, y) != 0x641414u) {
                inks.insert(buffer.getPixel(x, y));
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    EXPECT_GT(inks.size(), 8u);              // many partial coverages between plate and white
    EXPECT_GE(*inks.rbegin() >> 16, 0xe0u);  // stems come near full white
    EXPECT_NEAR((minX + maxX) / 2.0, 45.0, 1.5);
    EXPECT_NEAR(maxX - minX, buffer.getStringWidth("0.25"), 2);
}

}  // namespace
