#include "PluginGUIEditor.h"

PluginGUIEditor::PluginGUIEditor(AudioEffect* effect, GUIEditor* editor)
    : AEffEditor(effect), editor(editor) {}

PluginGUIEditor::~PluginGUIEditor() { delete editor; }

bool PluginGUIEditor::getRect(ERect** r) {
    if (!r) return false;
    const VSTGUI::CRect& size = editor->getRect();
    rect.top = static_cast<int16_t>(size.top);
    rect.left = static_cast<int16_t>(size.left);
    rect.bottom = static_cast<int16_t>(size.bottom);
    rect.right = static_cast<int16_t>(size.right);
    *r = &rect;
    return true;
}

bool PluginGUIEditor::open(void* parentWindow) {
    systemWindow = parentWindow;
    opener.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return editor->open(parentWindow);
}

void PluginGUIEditor::close() {
    editor->close();
    systemWindow = nullptr;
}

void PluginGUIEditor::idle() {
    if (std::this_thread::get_id() == opener.load(std::memory_order_relaxed)) editor->idle();
}

bool PluginGUIEditor::setKnobMode(VstInt32 mode) {
    editor->setKnobMode(mode);
    return true;
}
