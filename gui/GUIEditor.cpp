#include "GUIEditor.h"

#include <chrono>

#include "CKnob.h"

GUIEditor::~GUIEditor() {
    delete frame;
    frame = nullptr;
}

bool GUIEditor::open(void* parentWindow) {
    systemWindow = parentWindow;
    return true;
}

void GUIEditor::close() {
    delete frame;
    frame = nullptr;
    systemWindow = nullptr;
}

void GUIEditor::idle() {
    using namespace std::chrono;
    lastTicks =
        static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    if (frame) frame->idle();
}

void GUIEditor::setKnobMode(int32_t mode) { VSTGUI::setKnobMode(mode); }
