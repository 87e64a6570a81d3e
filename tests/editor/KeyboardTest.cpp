// The on-screen keyboard and the two wheels, as a mouse plays them and as
// MIDI moves them.
#include "CKeyboardWheel.h"
#include "EditorFixture.h"

using namespace editortest;

namespace {

constexpr CCoord kX0 = 93, kY0 = 296;  // the keyboard's top-left corner

class Keyboard : public EditorTest {
protected:
    void SetUp() override { openEditor(); }
    std::vector<std::string> takeNotes() {
        std::vector<std::string> n;
        n.swap(synth->notes);
        return n;
    }
};

TEST_F(Keyboard, PressPlaysTheKeyUnderThePointer) {
    const struct {
        CCoord dx, dy;
        int note;
    } cases[] = {
        {0, 0, 24},     // top-left corner: the lowest C
        {628, 90, 83},  // right edge: the highest B
        {11, 0, 25},    // C sharp from its left edge
        {20, 0, 25},    // to its right edge
        {21, 0, 26},    // then D
        {15, 55, 25},   // the black key's last row of its hit area
        {15, 56, 24},   // below it the white key, though the black key is drawn there
        {15, 57, 24},
        {126 + 105, 30, 46},  // A sharp of the second octave
        {126 + 114, 30, 46},
        {126 + 115, 30, 47},     // B
        {4 * 126 + 64, 20, 77},  // F of the top octave, next to F sharp
        {4 * 126 + 65, 20, 78},
    };
    for (const auto& c : cases) {
        for (int32_t buttons :
             {int32_t{kLButton}, int32_t{kRButton}, kMButton | kShift, kLButton | kControl | kAlt}) {
            click(kX0 + c.dx, kY0 + c.dy, buttons);
            const std::string note = std::to_string(c.note);
            EXPECT_EQ(takeNotes(), (std::vector<std::string>{"on " + note + " 127", "off " + note}))
                << c.dx << "," << c.dy << " buttons " << buttons;
        }
    }
}

TEST_F(Keyboard, DraggingToAnotherKeyKeepsTheFirstNote) {
    press(kX0 + 5, kY0 + 80);
    move(kX0 + 300, kY0 + 80);
    move(kX0 + 300, kY0 - 100);  // off the keyboard altogether
    release(kX0 + 300, kY0 - 100);
    EXPECT_EQ(takeNotes(), (std::vector<std::string>{"on 24 127", "off 24"}));
}

TEST_F(Keyboard, ASecondButtonReleasesTheFirstKey) {
    press(kX0 + 5, kY0 + 80);
    press(kX0 + 23, kY0 + 80, kLButton | kRButton);
    release(kX0 + 23, kY0 + 80);
    EXPECT_EQ(takeNotes(), (std::vector<std::string>{"on 24 127", "off 24", "on 26 127", "off 26"}));
}

TEST_F(Keyboard, PressedKeysAreDrawnFromTheOctaveImages) {
    const CBitmap* whiteDown = editor().getBitmap(editorlayout::kWhitePressed);
    const CBitmap* blackDown = editor().getBitmap(editorlayout::kBlackPressed);
    const CBitmap* panel = editor().getBitmap(editorlayout::kBackground);
    // E of the second octave: upper part 42..52, lower part 36..52.
    const CCoord ex = kX0 + 126, ey = kY0;
    press(ex + 45, ey + 70);
    EXPECT_TRUE(editor().isKeyPressed(16));
    for (CPoint p : {CPoint(45, 10), CPoint(37, 70), CPoint(52, 90)})
        EXPECT_EQ(pixel(ex + p.h, ey + p.v), whiteDown->getPixel(p.h, p.v)) << p.h << "," << p.v;
    release(ex + 45, ey + 70);
    idle();
    EXPECT_FALSE(editor().isKeyPressed(16));
    EXPECT_EQ(pixel(ex + 45, ey + 10), panel->getPixel(ex + 45, ey + 10));

    // A black key: its 10 x 58 image, bottom rows included.
    press(ex + 70, ey + 10);  // F sharp
    for (CPoint p : {CPoint(65, 0), CPoint(74, 57), CPoint(69, 30)})
        EXPECT_EQ(pixel(ex + p.h, ey + p.v), blackDown->getPixel(p.h, p.v)) << p.h << "," << p.v;
    release(ex + 70, ey + 10);
}

TEST_F(Keyboard, MidiNotesAreShownAndCleared) {
    midi({{0x90, 23, 100}, {0x90, 24, 100}, {0x91, 60, 1}, {0x9F, 83, 127}, {0x90, 84, 100}});
    idle();
    for (int k = 0; k < PanelEditor::kKeyCount; ++k)
        EXPECT_EQ(editor().isKeyPressed(k), k == 0 || k == 36 || k == 59) << k;
    const CBitmap* whiteDown = editor().getBitmap(editorlayout::kWhitePressed);
    EXPECT_EQ(pixel(kX0 + 4 * 126 + 120, kY0 + 80), whiteDown->getPixel(120, 80));  // note 83, B

    midi({{0x80, 24, 0}, {0x90, 60, 0}, {0x80, 23, 0}});
    idle();
    for (int k = 0; k < PanelEditor::kKeyCount; ++k) EXPECT_EQ(editor().isKeyPressed(k), k == 59) << k;
    const CBitmap* panel = editor().getBitmap(editorlayout::kBackground);
    EXPECT_EQ(pixel(kX0 + 4, kY0 + 80), panel->getPixel(kX0 + 4, kY0 + 80));
}

class Wheels : public EditorTest {
protected:
    void SetUp() override { openEditor(); }
    static constexpr CCoord kPitchX = 28, kModX = 61, kY = 340;
};

TEST_F(Wheels, PitchWheelBendsAndSpringsBackToNoBend) {
    EXPECT_EQ(control(64)->getValue(), 0.5f);
    press(kPitchX, kY);
    move(kPitchX, kY - 50);
    EXPECT_NEAR(synth->getParameter(param::kPitchWheel), 0.75f, 1e-6f);
    EXPECT_GT(synth->engine.pitchBend(), 0.0f);
    move(kPitchX, kY + 300);
    EXPECT_EQ(synth->getParameter(param::kPitchWheel), 0.0f);
    EXPECT_EQ(synth->engine.pitchBend(), -256.0f);  // full range down at 2 semitones
    release(kPitchX + 200, kY + 300);               // anywhere
    EXPECT_EQ(control(64)->getValue(), 0.5f);
    EXPECT_EQ(synth->getParameter(param::kPitchWheel), 0.5f);
    EXPECT_EQ(synth->engine.pitchBend(), 0.0f);
    idle();
    EXPECT_EQ(control(64)->getValue(), 0.5f);
}

TEST_F(Wheels, ModWheelSendsItsValueAgainOnRelease) {
    hostSets(54, 0.0f);
    press(kModX, kY);
    move(kModX, kY - 100);
    hostSets(54, 0.2f);  // a controller moves it meanwhile
    release(kModX, kY - 100);
    EXPECT_EQ(synth->getParameter(param::kModwheel), 0.2f);  // the release reports what the wheel shows
    EXPECT_EQ(control(54)->getValue(), 0.2f);
}

TEST_F(Wheels, MidiBendAndControllersMoveTheWheels) {
    midi({{0xE0, 0, 127}, {0xB0, 1, 127}});
    idle();
    EXPECT_EQ(control(64)->getValue(), 1.0f);
    EXPECT_EQ(control(54)->getValue(), 1.0f);
    midi({{0xE0, 0, 64}});
    idle();
    EXPECT_NEAR(control(64)->getValue(), 64.0f / 127.0f, 1e-6f);
}

TEST_F(Wheels, FramesTopForOneBottomForZero) {
    EXPECT_EQ(CKeyboardWheel::frameFor(1.0f), 90);
    EXPECT_EQ(CKeyboardWheel::frameFor(0.5f), 45);
    EXPECT_EQ(CKeyboardWheel::frameFor(0.0f), 0);
    const CBitmap* strip = editor().getBitmap(editorlayout::kWheelStrip);
    for (float value : {1.0f, 0.5f, 0.0f}) {
        hostSets(54, value);
        const CCoord top = (90 - CKeyboardWheel::frameFor(value)) * 74;
        for (CCoord y : {0, 36, 72})
            EXPECT_EQ(pixel(54 + 5, 304 + y), strip->getPixel(5, top + y)) << value << " row " << y;
    }
}

TEST_F(Wheels, MouseWheelStepsAWheel) {
    hostSets(54, 0.5f);
    wheel(kModX, kY, 1.0f);
    EXPECT_NEAR(synth->getParameter(param::kModwheel), 0.6f, 1e-6f);
    wheel(kModX, kY, -1.0f, kShift);
    EXPECT_NEAR(synth->getParameter(param::kModwheel), 0.59f, 1e-6f);
}

}  // namespace
