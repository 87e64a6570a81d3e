#include "PluginGUIEditor.h"

#include "CKnob.h"

#include <chrono>

PluginGUIEditor::~PluginGUIEditor() {
    delete frame;
    frame = nullptr;
}

bool PluginGUIEditor::getRect(ERect** r) {
    if (!r) return false;
    *r = &rect;
    return true;
}

bool PluginGUIEditor::open(void* parentWindow) {
    systemWindow = parentWindow;
    return true;
}

void PluginGUIEditor::close() {
    delete frame;
    frame = nullptr;
    systemWindow = nullptr;
}

void PluginGUIEditor::idle() {
    using namespace std::chrono;
    lastTicks = static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    if (frame) frame->idle();
}

bool PluginGUIEditor::setKnobMode(VstInt32 mode) {
    VSTGUI::setKnobMode(mode);
    return true;
}
