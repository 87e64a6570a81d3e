// The panel at 100, 150 and 200 %: everything a mouse reaches through the
// window's pixels (controls, keys, knob drags, popups, the value display,
// the about image) lands where the zoom puts it; the host's size follows
// the zoom; the settings file keeps the choice and survives damage.
#include <cstdio>
#include <fstream>

#include "CPopupMenu.h"
#include "EditorFixture.h"
#include "Offscreen.h"
#include "PanelBitmaps.h"
#include "ValueReadout.h"
#include "Zoom.h"

using namespace editortest;

namespace {

std::string settingsFile() { return kSettingsHome + "/tarvik/settings"; }

void writeSettings(const std::string& text) {
    std::filesystem::create_directories(kSettingsHome + "/tarvik");
    std::ofstream(settingsFile(), std::ios::binary) << text;
}

std::string readSettingsFile() {
    std::ifstream in(settingsFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The centre pixel of a unit rectangle at zoom.
CPoint centrePixel(const CRect& units, int zoom) {
    const CRect p = toPixels(units, zoom);
    return CPoint((p.left + p.right) / 2, (p.top + p.bottom) / 2);
}

class Zoom : public EditorTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        std::filesystem::remove_all(kSettingsHome + "/tarvik");
        writeSettings("zoom=" + std::to_string(GetParam()) + "\n");
        openEditor();
        ASSERT_EQ(frame().getZoom(), GetParam());
    }
    void TearDown() override { std::filesystem::remove_all(kSettingsHome + "/tarvik"); }
    int zoom() const { return GetParam(); }
    // Mouse input at a window pixel, as the backends pass it on.
    CPoint at(const CPoint& pixel) const { return frame().toFrame(pixel); }
    void pressPixel(CPoint pixel, int32_t buttons = kLButton) {
        CPoint p = at(pixel);
        frame().onMouseDown(p, buttons);
    }
    void movePixel(CPoint pixel, int32_t buttons = kLButton) {
        CPoint p = at(pixel);
        frame().onMouseMoved(p, buttons);
    }
    void releasePixel(CPoint pixel, int32_t buttons = kLButton) {
        CPoint p = at(pixel);
        frame().onMouseUp(p, buttons);
    }
};

TEST_P(Zoom, TheHostIsToldTheScaledSizeAndTheWindowHasIt) {
    ERect* rect = nullptr;
    ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, toPixels(748, zoom()));
    EXPECT_EQ(rect->bottom, toPixels(398, zoom()));
    EXPECT_EQ(frame().getBackBuffer().getWidth(), rect->right);
    EXPECT_EQ(frame().getBackBuffer().getHeight(), rect->bottom);
    EXPECT_EQ(frame().getViewSize().width(), 748);  // the layout keeps its units
    // The background is the artwork drawn for the zoom, pixel for pixel.
    const EmbeddedBitmap* art = findPanelBitmap(panelBitmapId(114, zoom()));
    ASSERT_NE(art, nullptr);
    ASSERT_EQ(art->width, rect->right);
    for (CCoord y : {5, art->height / 3, art->height - 3}) {
        const unsigned char* p = art->rgb + 3 * (static_cast<size_t>(y) * art->width + 7);
        EXPECT_EQ(pixel(7, y), (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]) << "row " << y;
    }
}

TEST_P(Zoom, EveryControlsCentrePixelReachesThatControl) {
    int controls = 0;
    for (int32_t tag = 0; tag < editorlayout::kTagCount; ++tag) {
        CControl* c = control(tag);
        if (!c) continue;
        ++controls;
        EXPECT_EQ(frame().getViewAt(at(centrePixel(c->getViewSize(), zoom()))), c) << "tag " << tag;
    }
    EXPECT_EQ(controls, 64);
}

TEST_P(Zoom, EveryKeysHitAreaPlaysItsNote) {
    // Points inside each key's hit area (units, from the keyboard's corner):
    // black keys 10 wide and 56 tall, white keys 18 wide below them.
    const CRect keyboard = control(editorlayout::kTagKeyboard)->getViewSize();
    struct Black {
        CCoord left;
        int semitone;
    };
    const Black blacks[] = {{11, 1}, {33, 3}, {65, 6}, {85, 8}, {105, 10}};
    const int whites[] = {0, 2, 4, 5, 7, 9, 11};
    std::vector<std::pair<CRect, int>> areas;  // hit area, note
    for (int octave = 0; octave < 5; ++octave) {
        const CCoord o = keyboard.left + 126 * octave;
        for (const Black& b : blacks)
            areas.push_back({CRect(o + b.left, keyboard.top, o + b.left + 10, keyboard.top + 56),
                             24 + 12 * octave + b.semitone});
        for (int w = 0; w < 7; ++w)
            areas.push_back({CRect(o + 18 * w, keyboard.top + 58, std::min(o + 18 * w + 18, keyboard.right),
                                   keyboard.bottom),
                             24 + 12 * octave + whites[w]});
    }
    ASSERT_EQ(areas.size(), 60u);
    for (const auto& [area, note] : areas) {
        // The area's first and last pixels each way, and its centre.
        const CRect p = toPixels(area, zoom());
        for (CPoint pixel :
             {CPoint(p.left, p.top), CPoint(p.right - 1, p.bottom - 1), centrePixel(area, zoom())}) {
            synth->notes.clear();
            pressPixel(pixel);
            releasePixel(pixel);
            const std::vector<std::string> expected{"on " + std::to_string(note) + " 127",
                                                    "off " + std::to_string(note)};
            midi({});
            EXPECT_EQ(synth->notes, expected) << "pixel " << pixel.h << ", " << pixel.v;
        }
    }
}

TEST_P(Zoom, APressedKeyCoversItsKeyExactly) {
    // Keys of the first octave with edges at odd units, which fall between
    // two pixels at 150 %: the pressed picture must meet the panel's.
    const CRect keyboard = control(editorlayout::kTagKeyboard)->getViewSize();
    const struct {
        CPoint press;             // units from the keyboard's corner
        CCoord row, left, right;  // a row of the key and its edges there
    } keys[] = {
        {CPoint(26, 70), 30, 21, 32},  // D: upper part, right of the C sharp
        {CPoint(26, 70), 75, 18, 35},  // D: lower part
        {CPoint(16, 20), 20, 11, 21},  // C sharp
    };
    const CBitmap* panel = editor().getBitmap(editorlayout::kBackground);
    for (const auto& k : keys) {
        const CPoint at(keyboard.left + k.press.h, keyboard.top + k.press.v);
        press(at.h, at.v);
        idle();
        const CCoord y = toPixels(keyboard.top + k.row, zoom());
        const CCoord left = toPixels(keyboard.left + k.left, zoom()),
                     right = toPixels(keyboard.left + k.right, zoom());
        for (CCoord x = left - 3; x < right + 3; ++x)
            EXPECT_EQ(pixel(x, y) != panel->getPixel(x, y), x >= left && x < right)
                << "column " << x << " of " << left << ".." << right;
        release(at.h, at.v);
        idle();
    }
}

TEST_P(Zoom, AKnobDragOf200UnitsCoversTheRange) {
    constexpr int32_t kCutoff = 20;
    hostSets(kCutoff, 0.0f);
    const CPoint start = centrePixel(control(kCutoff)->getViewSize(), zoom());
    pressPixel(start);
    const CCoord unitsUp100 = toPixels(100, zoom()), unitsUp200 = toPixels(200, zoom());
    movePixel(CPoint(start.h, start.v - unitsUp100));
    EXPECT_NEAR(synth->getParameter(kCutoff), 0.5f, 0.01f);
    movePixel(CPoint(start.h, start.v - unitsUp200));
    EXPECT_EQ(synth->getParameter(kCutoff), 1.0f);
    // The value display sits below the knob in units, drawn where the zoom puts it.
    ValueReadout* display = editor().getValueDisplay();
    ASSERT_TRUE(display->isVisible());
    const CRect shown = display->getViewSize();
    EXPECT_EQ(shown, CRect(504, 94, 555, 110));
    idle();
    const CRect p = toPixels(shown, zoom());
    const CBitmap* panel = editor().getBitmap(editorlayout::kBackground);
    auto overlaid = [&](CCoord x, CCoord y) { return pixel(x, y) != panel->getPixel(x, y); };
    EXPECT_TRUE(overlaid(p.left + 1, p.top + 1));
    EXPECT_TRUE(overlaid(p.right - 2, p.bottom - 2));
    EXPECT_FALSE(overlaid(p.left - 1, p.top + 1));
    EXPECT_FALSE(overlaid(p.right, p.bottom - 2));
    releasePixel(CPoint(start.h, start.v - unitsUp200));
}

TEST_P(Zoom, PopupsOpenBelowTheirBoxAndTheirEntriesAreWherePixelsShowThem) {
    const CRect box = control(editorlayout::kTagProgramMenu)->getViewSize();
    const CPoint boxCentre = centrePixel(box, zoom());
    pressPixel(boxCentre);
    releasePixel(boxCentre);
    const CPopupMenu* popup = frame().getOpenPopup();
    ASSERT_NE(popup, nullptr);
    const CRect level = popup->getLevel(0).rect;
    EXPECT_EQ(level.left, box.left);
    EXPECT_EQ(level.top, box.bottom);
    // The level's window as a backend makes it; a pixel in it is a frame point.
    CDrawContext window(toPixels(level.width(), zoom()), toPixels(level.height(), zoom()), zoom());
    popup->drawLevel(0, window);
    const CRect entry = popup->entryRect(0, 29);  // column 2, row 6
    const CRect inWindow = toPixels(CRect(entry).offset(-level.left, -level.top), zoom());
    const CPoint pixel((inWindow.left + inWindow.right) / 2, (inWindow.top + inWindow.bottom) / 2);
    const CPoint where(level.left + toUnits(pixel.h, zoom()), level.top + toUnits(pixel.v, zoom()));
    EXPECT_EQ(popup->entryAt(0, where), 29);
    // Text at the zoom's size: the entry's row holds dark pixels of its name.
    int ink = 0;
    for (CCoord x = inWindow.left; x < inWindow.right; ++x) ink += (window.getPixel(x, pixel.v) & 0xff) < 128;
    EXPECT_GT(ink, zoom() / 50);
    frame().popupMouseDown(where);
    EXPECT_EQ(frame().getOpenPopup(), nullptr);
    EXPECT_EQ(synth->getProgram(), 29);
}

TEST_P(Zoom, TheAboutImageFillsTheScaledWindow) {
    const CPoint about = centrePixel(control(editorlayout::kTagAbout)->getViewSize(), zoom());
    pressPixel(about);
    releasePixel(about);
    idle();
    ASSERT_NE(frame().getModalView(), nullptr);
    const CBitmap* image = editor().getBitmap(editorlayout::kAboutImage);
    ASSERT_EQ(image->getPixelWidth(), toPixels(748, zoom()));
    for (CPoint p : {CPoint(3, 3), CPoint(image->getPixelWidth() - 2, image->getPixelHeight() - 2),
                     CPoint(image->getPixelWidth() / 3, image->getPixelHeight() / 2)})
        EXPECT_EQ(pixel(p.h, p.v), image->getPixel(p.h, p.v));
    pressPixel(CPoint(5, 5));
    EXPECT_EQ(frame().getModalView(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Levels, Zoom, ::testing::Values(100, 150, 200),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param);
                         });

// The choice through the option menu, with a host that resizes its window and one that cannot.
class ZoomChoice : public EditorTest {
protected:
    void SetUp() override {
        std::filesystem::remove_all(kSettingsHome + "/tarvik");
        openEditor();
    }
    void TearDown() override { std::filesystem::remove_all(kSettingsHome + "/tarvik"); }
    // Opens the option menu, its Zoom submenu, and picks entry `index`.
    void chooseFromMenu(int index) {
        click(720, 275);
        ASSERT_NE(frame().getOpenPopup(), nullptr);
        ASSERT_STREQ(static_cast<COptionMenu*>(control(editorlayout::kTagOptionMenu))->getEntry(2), "Zoom");
        ASSERT_TRUE(frame().selectPopupEntry(2));
        ASSERT_TRUE(frame().selectPopupEntry(index));
    }
    ERect size() {
        ERect* rect = nullptr;
        host.dispatch(effEditGetRect, 0, 0, &rect);
        return *rect;
    }
};

TEST_F(ZoomChoice, AHostThatResizesGetsTheNewWindowAtTheNextIdle) {
    answers.acceptsResize = true;
    const CFrame* before = &frame();
    chooseFromMenu(2);
    EXPECT_EQ(answers.resizes, std::vector<std::string>{"1496x796"});
    EXPECT_EQ(size().right, 1496);
    EXPECT_EQ(readSettingsFile(), "zoom=200\n");
    idle();
    ASSERT_EQ(frame().getZoom(), 200);
    EXPECT_EQ(&frame(), before);  // the same window, which a host may hold on to
    EXPECT_EQ(frame().getBackBuffer().getWidth(), 1496);
    EXPECT_EQ(frame().getNbViews(), 65);  // the 64 controls and the value display, made anew
    COptionMenu* zoomMenu = editor().getZoomMenu();
    ASSERT_NE(zoomMenu, nullptr);
    EXPECT_EQ(zoomMenu->getCurrent(), 2);
    EXPECT_STREQ(zoomMenu->getEntry(2), "200 %");
    // Back to 100 %: the same way, and the picture is the 100 % one again.
    chooseFromMenu(0);
    idle();
    EXPECT_EQ(frame().getZoom(), 100);
    EXPECT_EQ(size().right, 748);
    EXPECT_EQ(readSettingsFile(), "zoom=100\n");
}

TEST_F(ZoomChoice, AHostThatCannotResizeGetsTheZoomAtTheNextOpenAndTheMenuSaysSo) {
    chooseFromMenu(1);
    EXPECT_EQ(answers.resizes, std::vector<std::string>{"1122x597"});
    idle();
    EXPECT_EQ(frame().getZoom(), 100);
    EXPECT_EQ(size().right, 748);  // the window the host has
    COptionMenu* zoomMenu = editor().getZoomMenu();
    EXPECT_STREQ(zoomMenu->getEntry(1), "150 % (when the panel reopens)");
    EXPECT_EQ(zoomMenu->getCurrent(), 1);
    closeEditor();
    EXPECT_EQ(size().right, 1122);
    EXPECT_EQ(size().bottom, 597);
    openEditor();
    EXPECT_EQ(frame().getZoom(), 150);
    EXPECT_STREQ(editor().getZoomMenu()->getEntry(1), "150 %");
}

TEST_F(ZoomChoice, EveryInstanceOpensAtTheSavedChoice) {
    answers.acceptsResize = true;
    chooseFromMenu(1);
    TestHost secondHost(&editorSynthEntry, &answers, 44100.0f);
    auto* second = &static_cast<EditorSynth&>(secondHost.face());
    ERect* rect = nullptr;
    ASSERT_EQ(secondHost.dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, 1122);
    // Both show 150 % from pictures made once.
    idle();
    ASSERT_EQ(secondHost.dispatch(effEditOpen), 1);
    auto* secondEditor =
        static_cast<PanelEditor*>(static_cast<PluginGUIEditor*>(second->getEditor())->getEditor());
    EXPECT_EQ(secondEditor->getBitmap(editorlayout::kBackground),
              editor().getBitmap(editorlayout::kBackground));
    secondHost.dispatch(effEditClose);
}

// The settings file: missing, damaged, or holding values out of range
// (another user's or another version's) means the default, 100 % offscreen.
TEST_F(ZoomChoice, MissingDamagedOrOutOfRangeSettingsMeanTheDefault) {
    closeEditor();
    const struct {
        const char* text;
        int zoom;
    } cases[] = {
        {nullptr, 100},  // no file
        {"", 100},
        {"zoom=150\n", 150},
        {"colour=dark\r\nzoom=200\r\n", 200},  // other keys and CRLF lines
        {"zoom=175\n", 100},                   // not a level
        {"zoom=400\n", 100},
        {"zoom=-150\n", 100},
        {"zoom=15O\n", 100},
        {"zoom=150 percent\n", 100},
        {"zoom=99999999999999999999\n", 100},
        {"zoom=\n", 100},
        {"\x7f"
         "ELF\x02\x01\x01\0\0\0zoom",
         100},                           // some binary
        {"zoom=150\nzoom=junk\n", 100},  // the last word counts
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(kSettingsHome + "/tarvik");
        if (c.text) writeSettings(std::string(c.text, c.text[0] == '\x7f' ? 14 : std::strlen(c.text)));
        EXPECT_EQ(size().right, toPixels(748, c.zoom)) << (c.text ? c.text : "(none)");
        ASSERT_EQ(host.dispatch(effEditOpen), 1);
        EXPECT_EQ(frame().getZoom(), c.zoom) << (c.text ? c.text : "(none)");
        closeEditor();
    }
    // A choice keeps the file's other lines.
    writeSettings("colour=dark\nzoom=175\n");
    openEditor();
    answers.acceptsResize = true;
    chooseFromMenu(2);
    EXPECT_EQ(readSettingsFile(), "colour=dark\nzoom=200\n");
}

TEST_F(ZoomChoice, AnUnwritableSettingsFolderStillChangesTheZoom) {
    std::filesystem::create_directories(kSettingsHome + "/tarvik/settings");  // a folder where the file goes
    answers.acceptsResize = true;
    chooseFromMenu(1);
    idle();
    EXPECT_EQ(frame().getZoom(), 150);
}

TEST(ZoomDefault, FollowsTheDesktopWithinTheScreen) {
    const struct {
        int desktop;
        CCoord width, height;
        int zoom;
    } cases[] = {
        {100, 1920, 1080, 100}, {125, 1920, 1080, 100}, {140, 1920, 1080, 150}, {150, 2560, 1440, 150},
        {200, 3840, 2160, 200}, {300, 3840, 2160, 200}, {200, 1366, 768, 150},  {200, 1280, 720, 150},
        {200, 1024, 600, 100},  {150, 1100, 900, 100},  {200, 0, 0, 200},       {50, 800, 600, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zoomsetting::fitting(c.desktop, c.width, c.height, 748, 398), c.zoom)
            << c.desktop << " % on " << c.width << "x" << c.height;
}

TEST(ZoomMapping, EveryPixelLiesInTheUnitWhoseEdgesHoldIt) {
    for (int zoom : kZoomLevels)
        for (CCoord p = -40; p < 1600; ++p) {
            const CCoord u = toUnits(p, zoom);
            EXPECT_LE(toPixels(u, zoom), p);
            EXPECT_GT(toPixels(u + 1, zoom), p);
        }
    EXPECT_EQ(toPixels(93, 150), 140);  // halves away from zero, as the artwork rounds
    EXPECT_EQ(toPixels(-3, 150), -5);
}

#ifdef TARVIK_PICTURE_2X_PATH
// The 2x panel as it opens, for the documentation.
TEST_F(ZoomChoice, PictureOfThePanelAt200) {
    writeSettings("zoom=200\n");
    closeEditor();
    openEditor();
    ASSERT_EQ(frame().getZoom(), 200);
    EXPECT_TRUE(writePng(frame().getBackBuffer(), TARVIK_PICTURE_2X_PATH));
}
#endif

}  // namespace
