// The editor base: holds the frame, the editor rectangle, the effect and the
// host's parent window, and passes the host's idle calls to the frame.
// Host user-interface thread only.
#pragma once

#include "AudioEffect.h"
#include "CFrame.h"

class PluginGUIEditor : public AEffEditor {
public:
    explicit PluginGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}
    ~PluginGUIEditor() override;

    bool getRect(ERect** rect) override;
    // Records the parent window; the derived editor then builds its frame.
    bool open(void* parentWindow) override;
    // Destroys the frame with all its views.
    void close() override;
    void idle() override;
    // The host's edit-knob-mode call: the kit's process-wide knob mode.
    bool setKnobMode(VstInt32 mode) override;
    // Edit gestures of the controls; they reach no one.
    virtual void beginEdit(VstInt32 /*index*/) {}
    virtual void endEdit(VstInt32 /*index*/) {}

    VSTGUI::CFrame* getFrame() const { return frame; }
    void* getSystemWindow() const { return systemWindow; }
    // Milliseconds of the last idle call (steady clock).
    uint32_t getLastIdleTicks() const { return lastTicks; }

protected:
    ERect rect{};
    VSTGUI::CFrame* frame = nullptr;
    uint32_t lastTicks = 0;
};
