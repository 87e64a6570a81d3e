// The plug-in's panel: one background bitmap with 64 controls laid over it.
//
// Threads. The window (frame, controls, menus) exists between open and close
// and is touched only on the host's user-interface thread. The plug-in's
// hooks (setParameter, programChanged, noteDisplay) may come from the audio
// thread at any moment, also while the window opens or closes: they only
// store into the editor's own atomics (a changed flag per parameter index,
// a program flag, the key states), which idle turns into control values.
// idle reads the values through the link's getParameter, so a late report
// of an older change never moves a control back. Everything the editor asks
// of the plug-in (values, programs, the keyboard's notes) goes through its
// EditorLink, never to the engine directly.
//
// Zoom. The layout and every control work in panel units; the frame shows
// them at the panel's zoom (100, 150 or 200 %, gui/Zoom.h) with artwork
// drawn for it. The zoom comes from the user's settings file, else from the
// desktop, and is settled whenever the host asks the closed panel's size;
// the option menu's "Zoom" changes it, saved for every instance.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CBitmap.h"
#include "COptionMenu.h"
#include "EditorHooks.h"
#include "EditorLayout.h"
#include "EditorLink.h"
#include "GUIEditor.h"
#include "Parameters.h"
#include "ScaleFolder.h"

class CKeyboardCtrl;
class CKeyboardWheel;
class ValueReadout;

struct PanelBitmapSet;

class PanelEditor : public GUIEditor, public VSTGUI::CControlListener, public EditorHooks {
public:
    static constexpr int kKeyCount = 60;                // keys 0..59 play notes 24..83
    static constexpr int32_t kTagZoomMenu = 102;        // the option menu's third submenu
    static constexpr int32_t kTagPedalMenu = 103;       // then "Sustain pedal",
    static constexpr int32_t kTagTuningMenu = 104;      // "Tuning",
    static constexpr int32_t kTagControllerMenu = 105;  // "MIDI learn"
    static constexpr int32_t kTagLearnMenu = 106;       // a control's right-click menu
    // The option menu's own entries, after its six submenus.
    static constexpr int32_t kRevertProgramEntry = 6;
    static constexpr int32_t kRevertBankEntry = 7;
    static constexpr int kLowestNote = 24;
    static constexpr int kWatchedIndices = param::kBendRange + 1;  // store indices 0..66

    // link: not owned; outlives the editor.
    explicit PanelEditor(EditorLink& link);
    ~PanelEditor() override;

    // Host user-interface thread.
    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;
    const VSTGUI::CRect& getRect() override;
    void beginEdit(int32_t tag) override;
    void endEdit(int32_t tag) override;
    void valueChanged(VSTGUI::CControl* control) override;
    // A right-click on a control: its learn menu. Escape cancels a pending learn.
    bool contextClick(int32_t tag, const VSTGUI::CPoint& where) override;
    bool keyDown(int32_t key) override;

    // EditorHooks: any thread, lock-free.
    void setParameter(int32_t index, float value) override;
    void programChanged(int32_t program) override;
    void noteDisplay(int32_t note, bool on) override;

    // Keyboard, user-interface thread. playKey: the key index 0..59 under a
    // window point, whose note it starts; -1 (and no note) off the keys.
    int32_t playKey(VSTGUI::CCoord x, VSTGUI::CCoord y);
    void releaseKey(int32_t key);
    // Key states, any thread. markKey: shown pressed or released from now on.
    bool isKeyPressed(int32_t key) const;
    bool isKeyDirty(int32_t key) const;
    void markKey(int32_t key, bool pressed);
    void clearKeyDirty(int32_t key);

    // Menus, user-interface thread, while the window is open.
    void fillProgramMenu();
    void buildOptionMenus(VSTGUI::COptionMenu* optionMenu);
    void fillZoomMenu();
    // The sustain pedal, tuning and MIDI learn menus (EditorPlaying.cpp).
    void buildPlayingMenus(VSTGUI::COptionMenu* optionMenu);
    void fillPlayingMenus();
    VSTGUI::COptionMenu* getPedalMenu() const { return frame ? pedalMenu : nullptr; }
    VSTGUI::COptionMenu* getTuningMenu() const { return frame ? tuningMenu : nullptr; }
    VSTGUI::COptionMenu* getControllerMenu() const { return frame ? controllerMenu : nullptr; }
    VSTGUI::COptionMenu* getLearnMenu() const { return learnMenu.get(); }

    // Zoom, user-interface thread. chooseZoom: the user's choice (one of
    // kZoomLevels), saved for every instance; an open window asks the host
    // for its new size and shows the zoom at the next idle, or, refused,
    // keeps its size until it opens again.
    void chooseZoom(int zoom);
    // The host's display scale as a zoom level (one of kZoomLevels): this
    // instance shows it, over the saved choice and the desktop's, and saves
    // nothing; the user's next choice wins again.
    void setHostZoom(int zoom);
    int getZoom() const { return zoom; }
    // The scale a host gives for its window (percent), standing in for the
    // desktop's when the user chose no zoom; 0 asks the desktop. Takes effect
    // when the closed panel's size is next asked or it next opens.
    void setHostScale(int percent) { hostScale = percent > 0 ? percent : 0; }
    // A choice the host could not make room for, shown from the next open; 0 if none.
    int getRefusedZoom() const { return refusedZoom; }
    // The panel's size in units.
    VSTGUI::CRect getUnitRect() const;

    // The window's parts; null while it is closed (or for tags without a control).
    VSTGUI::CControl* getControl(int32_t tag) const;
    ValueReadout* getValueDisplay() const { return frame ? valueDisplay : nullptr; }
    VSTGUI::COptionMenu* getBendRangeMenu() const { return frame ? bendRangeMenu : nullptr; }
    VSTGUI::COptionMenu* getPolyphonyMenu() const { return frame ? polyphonyMenu : nullptr; }
    VSTGUI::COptionMenu* getZoomMenu() const { return frame ? zoomMenu : nullptr; }
    // The panel's pictures at the current zoom; shared by the process's instances.
    VSTGUI::CBitmap* getBitmap(editorlayout::BitmapSlot slot) const;
    EditorLink& getLink() const { return link; }

private:
    VSTGUI::CControl* makeControl(int32_t tag);
    void applyPendingChanges();
    void showParameter(int32_t index);
    // Takes the pictures and the window size of zoom.
    void applyZoom(int newZoom);
    bool openAt(void* parentWindow, int newZoom);
    // The background and every view, into the frame.
    void addControls();
    void rezoom(int newZoom);
    // An open window asks the host for zoom's size; a closed one takes it.
    void showZoom(int newZoom);
    void releaseHeldGestures();
    void forgetControls();

    bool choosePlaying(int32_t tag, int32_t entry);
    static bool isLearnable(int32_t tag);

    EditorLink& link;
    VSTGUI::COptionMenu* pedalMenu = nullptr;       // owned by the option menu
    VSTGUI::COptionMenu* tuningMenu = nullptr;      // owned by the option menu
    VSTGUI::COptionMenu* controllerMenu = nullptr;  // owned by the option menu
    std::unique_ptr<VSTGUI::COptionMenu> learnMenu;
    int32_t learnTag = -1;     // the control whose learn menu is open
    int32_t lastTouched = -1;  // the control last moved, for the option menu's learn entries
    std::vector<VSTGUI::scalefolder::ScaleFile> scaleFiles;  // the tuning menu's scales, in its order
    std::string loadedScale, tuningMessage;
    VSTGUI::COptionMenu* bendRangeMenu = nullptr;  // tag 100, owned by the option menu
    VSTGUI::COptionMenu* polyphonyMenu = nullptr;  // tag 101, owned by the option menu
    VSTGUI::COptionMenu* zoomMenu = nullptr;       // tag 102, owned by the option menu
    int zoom = 100;
    int pendingZoom = 0;  // accepted by the host, shown at the next idle
    int refusedZoom = 0;
    int hostScale = 0;      // percent, 0 while the host gave none
    int hostZoom = 0;       // a zoom level the host asked for, 0 while it asked none
    bool sizeTold = false;  // getRect answered since the window last closed
    std::shared_ptr<const PanelBitmapSet> bitmaps;
    std::atomic<uint8_t> keyPressed[kKeyCount];                // 1 while shown pressed
    std::atomic<uint8_t> keyDirty[kKeyCount];                  // 1 until drawn in its current state
    ValueReadout* valueDisplay = nullptr;                      // owned by the frame
    VSTGUI::CControl* controls[editorlayout::kTagCount] = {};  // owned by the frame

    // Written by the hooks (any thread), taken by idle.
    std::atomic<bool> parameterChanged[kWatchedIndices];
    std::atomic<bool> programPending{false};
    std::atomic<bool> keysChanged{false};
};
