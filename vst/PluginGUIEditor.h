// The VST editor interface bridged to the kit: the host's open, close,
// getRect, idle and knob-mode calls reach a format-free GUIEditor, which
// this bridge owns. Host user-interface thread only; an idle call from a
// thread other than the one that opened the editor is ignored (the window and
// its events belong to that thread; on Win32 the window's own timer idles it).
#pragma once

#include <atomic>
#include <thread>

#include "AudioEffect.h"
#include "GUIEditor.h"

class PluginGUIEditor : public AEffEditor {
public:
    // editor: owned, deleted with the bridge (without a close: the plug-in is going away).
    PluginGUIEditor(AudioEffect* effect, GUIEditor* editor);
    ~PluginGUIEditor() override;
    PluginGUIEditor(const PluginGUIEditor&) = delete;
    PluginGUIEditor& operator=(const PluginGUIEditor&) = delete;

    bool getRect(ERect** rect) override;
    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;
    bool setKnobMode(VstInt32 mode) override;

    GUIEditor* getEditor() const { return editor; }
    VSTGUI::CFrame* getFrame() const { return editor->getFrame(); }

private:
    GUIEditor* editor;
    ERect rect{};
    std::atomic<std::thread::id> opener{};
};
