// The editor base of the kit, free of any plug-in format: holds the frame,
// the editor's rectangle and the parent window, and passes idle calls to
// the frame. A format's bridge (vst/PluginGUIEditor.h for VST) drives it.
// User-interface thread only.
#pragma once

#include "CFrame.h"
#include "FrameListener.h"

class GUIEditor : public VSTGUI::FrameListener {
public:
    GUIEditor() = default;
    ~GUIEditor() override;
    GUIEditor(const GUIEditor&) = delete;
    GUIEditor& operator=(const GUIEditor&) = delete;

    // The window's size in pixels; its top-left corner is 0, 0. An editor
    // whose size depends on its zoom settles it here while closed.
    virtual const VSTGUI::CRect& getRect() { return rect; }
    // Records the parent window; the derived editor then builds its frame.
    virtual bool open(void* parentWindow);
    // Destroys the frame with all its views.
    virtual void close();
    virtual void idle();
    // The kit's process-wide knob mode.
    void setKnobMode(int32_t mode);

    // FrameListener: edit gestures reach no one; a timer tick is an idle call.
    void beginEdit(int32_t /*tag*/) override {}
    void endEdit(int32_t /*tag*/) override {}
    void idleTick() override { idle(); }

    VSTGUI::CFrame* getFrame() const { return frame; }
    void* getSystemWindow() const { return systemWindow; }
    // Milliseconds of the last idle call (steady clock).
    uint32_t getLastIdleTicks() const { return lastTicks; }

protected:
    VSTGUI::CRect rect;
    VSTGUI::CFrame* frame = nullptr;
    void* systemWindow = nullptr;
    uint32_t lastTicks = 0;
};
