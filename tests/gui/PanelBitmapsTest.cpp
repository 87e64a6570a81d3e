// The compiled-in panel bitmaps: numbers, sizes and frame layouts the editor
// relies on, and knob and wheel frames that all differ from their neighbours.
#include <gtest/gtest.h>

#include <cstring>

#include "PanelBitmaps.h"

namespace {

TEST(PanelBitmapsTest, EveryBitmapHasItsSize) {
    struct Case {
        int id, width, height;
    };
    for (Case c : {Case{104, 20, 1134}, Case{106, 13, 18}, Case{107, 16, 63}, Case{109, 12, 6734},
                   Case{110, 126, 92}, Case{111, 126, 92}, Case{112, 126, 92}, Case{113, 126, 92},
                   Case{114, 748, 398}, Case{118, 748, 293}}) {
        const EmbeddedBitmap* b = findPanelBitmap(c.id);
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_EQ(b->width, c.width) << c.id;
        EXPECT_EQ(b->height, c.height) << c.id;
        EXPECT_NE(b->rgb, nullptr);
    }
    for (int unknown : {0, 105, 108, 115, 119, -1}) EXPECT_EQ(findPanelBitmap(unknown), nullptr) << unknown;
}

// Frames of `rows` rows of a strip; each differs from the one before it.
void expectFramesDiffer(int id, int frames, int rows) {
    const EmbeddedBitmap* b = findPanelBitmap(id);
    ASSERT_NE(b, nullptr);
    size_t frameBytes = static_cast<size_t>(b->width) * rows * 3;
    for (int f = 1; f < frames; ++f)
        EXPECT_NE(std::memcmp(b->rgb + frameBytes * (f - 1), b->rgb + frameBytes * f, frameBytes), 0)
            << id << " " << f;
}

TEST(PanelBitmapsTest, StripFramesAllDiffer) {
    expectFramesDiffer(104, 63, 18);
    expectFramesDiffer(106, 2, 9);
    expectFramesDiffer(107, 3, 21);
    expectFramesDiffer(109, 91, 74);
}

TEST(PanelBitmapsTest, OctavePicturesDifferOnlyWhereTheirKeysAre) {
    const EmbeddedBitmap* released = findPanelBitmap(113);
    const EmbeddedBitmap* blackReleased = findPanelBitmap(111);
    const EmbeddedBitmap* blackPressed = findPanelBitmap(110);
    auto px = [](const EmbeddedBitmap* b, int x, int y) { return b->rgb + 3 * (y * b->width + x); };
    EXPECT_NE(std::memcmp(px(blackPressed, 15, 20), px(blackReleased, 15, 20), 3), 0);  // C sharp
    // The bottom rows of a black key are copied by the white keys' pictures: the same in both states.
    for (int y = 55; y < 58; ++y) EXPECT_EQ(std::memcmp(px(blackPressed, 15, y), px(released, 15, y), 3), 0);
}

}  // namespace
