// The panel as an LV2 X11 UI. It reaches the plug-in only through the host:
// the control ports for the 59 parameters, messages on the events input for
// the keyboard, the program menu and the option menu's settings; the
// plug-in's messages on its notify output move the panel. Host UI thread.
#include <lv2/atom/forge.h>
#include <lv2/ui/ui.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "EditorLink.h"
#include "FactoryBank.h"
#include "Lv2Layout.h"
#include "Messages.h"
#include "PanelEditor.h"
#include "Parameters.h"
#include "TuningFiles.h"

// Last: Xlib's macros would clash with the kit's headers.
#include <X11/Xlib.h>

namespace {

constexpr int kStoreValues = param::kBendRange + 1;  // store indices 0..66

// The plug-in as the panel sees it: what the host and the plug-in last said.
class Lv2Link final : public EditorLink {
public:
    Lv2Link(LV2UI_Write_Function write, LV2UI_Controller controller, LV2_URID_Map* map)
        : write(write), controller(controller) {
        urids.map(map);
        lv2_atom_forge_init(&forge, map);
        for (int p = 0; p < kNumPrograms; ++p) std::memcpy(names[p], factoryBank()[p].name, kTextSize);
        for (int i = 0; i < kHostParamCount; ++i) values[i] = factoryBank()[0].values[i];
        values[kPitchWheelIndex] = 0.5f;
        values[kPolyphonyIndex] = 0.16f;
        values[kBendRangeIndex] = 0.02f;
    }

    void setParameter(int32_t index, float value) override {
        if (index < 0 || index >= kStoreValues) return;
        if (index < kHostParamCount) {
            values[index] = value;
            write(controller, lv2layout::kFirstControlPort + static_cast<uint32_t>(index), sizeof value, 0,
                  &value);
        } else if (index >= kPitchWheelIndex) {
            values[index] = value;
            send([&] { return messages::writeValue(forge, urids, index, value); });
        }
    }
    float getParameter(int32_t index) override {
        return index >= 0 && index < kStoreValues ? values[index] : 0.0f;
    }
    void getParameterName(int32_t index, char* text) override {
        std::snprintf(text, kTextSize, "%s",
                      index >= 0 && index < kParamTableSize ? param::kRows[index].name : "");
    }
    void setProgram(int32_t number) override {
        if (number < 0 || number >= kNumPrograms) return;
        program = number;
        send([&] { return messages::writeProgram(forge, urids, number); });
    }
    void previousProgram() override {
        if (program > 0) setProgram(program - 1);
    }
    void nextProgram() override {
        if (program < kNumPrograms - 1) setProgram(program + 1);
    }
    int32_t getProgram() override { return program; }
    bool getProgramName(int32_t number, char* name) override {
        if (number < 0 || number >= kNumPrograms) return false;
        std::memcpy(name, names[number], kTextSize);
        return true;
    }
    void playNote(int32_t note, int32_t velocity) override {
        send([&] { return messages::writeNote(forge, urids, note, velocity); });
    }
    void revertProgram() override {
        send([&] { return messages::writeRevert(forge, urids, false); });
    }
    void revertBank() override {
        send([&] { return messages::writeRevert(forge, urids, true); });
    }
    int32_t getPolyphony() override { return polyphony; }
    int32_t getBendRange() override { return bendRange; }
    // A gesture on a parameter: the host's ui:touch, where it offers one,
    // grabs and releases its control port around the writes.
    void beginEdit(int32_t index) override { touchPort(index, true); }
    void endEdit(int32_t index) override { touchPort(index, false); }
    void updateDisplay() override {}
    // A new zoom: the host's ui:resize, where it offers one (0 is its yes).
    bool resizeWindow(int32_t width, int32_t height) override {
        return resize != nullptr && resize->ui_resize(resize->handle, width, height) == 0;
    }

    // MIDI learn and the pedal option travel as messages; the plug-in's
    // Playing message tells what it holds. Which controller a parameter was
    // taught is the plug-in's alone (-2: not known here).
    void learnController(int32_t index) override { sendIndexed(urids.learn, index); }
    void cancelLearn() override { sendIndexed(urids.cancelLearn, -1); }
    void forgetController(int32_t index) override { sendIndexed(urids.forget, index); }
    void resetControllerMap() override { sendIndexed(urids.forget, -1); }
    int32_t learnedController(int32_t) override { return -2; }
    int32_t learningParameter() override { return learning; }
    bool sustainPedalOn() override { return pedalOn; }
    void setSustainPedalOn(bool on) override {
        pedalOn = on;
        sendIndexed(urids.pedal, on ? 1 : 0);
    }
    // Read here; the plug-in takes it on the host's worker thread.
    bool loadTuning(const std::string& scalePath, const std::string& mapPath, std::string& message) override {
        const tuning::Parsed<tuning::Tuning> tuned = readTuningFiles(scalePath, mapPath);
        message = tuned.error;
        if (tuned.ok())
            send([&] {
                return messages::writeTuning(forge, urids, &tuned.value.pitches, tuned.value.name.c_str());
            });
        return tuned.ok();
    }
    void resetTuning() override {
        send([&] { return messages::writeTuning(forge, urids, nullptr, ""); });
    }
    std::string tuningName() override { return tuning; }

    void sayHello() {
        send([&] { return messages::writeHello(forge, urids); });
    }

    messages::Urids urids;
    float values[kStoreValues] = {};
    int32_t program = 0;
    char names[kNumPrograms][kTextSize] = {};
    int32_t polyphony = 16, bendRange = 2;
    bool pedalOn = true;
    int32_t learning = -1;
    std::string tuning;  // the plug-in's tuning's name; empty: 12-TET
    const LV2UI_Resize* resize = nullptr;
    const LV2UI_Touch* touch = nullptr;

private:
    void sendIndexed(LV2_URID type, int32_t index) {
        send([&] { return messages::writeIndexed(forge, urids, type, index); });
    }
    void touchPort(int32_t index, bool grabbed) {
        if (touch != nullptr && touch->touch != nullptr && index >= 0 && index < kHostParamCount)
            touch->touch(touch->handle, lv2layout::kFirstControlPort + static_cast<uint32_t>(index), grabbed);
    }

    template <typename Writer>
    void send(Writer writeMessage) {
        alignas(8) uint8_t buffer[1024];  // the largest message is a tuning
        lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
        if (!writeMessage()) return;
        const auto* atom = reinterpret_cast<const LV2_Atom*>(buffer);
        write(controller, lv2layout::kEventsPort, static_cast<uint32_t>(sizeof(LV2_Atom)) + atom->size,
              urids.atomEventTransfer, buffer);
    }

    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    LV2_Atom_Forge forge;
};

struct Panel {
    Panel(LV2UI_Write_Function write, LV2UI_Controller controller, LV2_URID_Map* map)
        : link(write, controller, map), editor(link) {}
    Lv2Link link;
    PanelEditor editor;
};

const void* findFeature(const LV2_Feature* const* features, const char* uri) {
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i)
        if (std::strcmp(features[i]->URI, uri) == 0) return features[i]->data;
    return nullptr;
}

// The window the editor made inside the parent: its newest child.
LV2UI_Widget childOf(void* parent) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return parent;
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    LV2UI_Widget found = parent;
    if (XQueryTree(display, static_cast<Window>(reinterpret_cast<uintptr_t>(parent)), &root, &up, &children,
                   &count) &&
        count > 0)
        found = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(children[count - 1]));
    if (children != nullptr) XFree(children);
    XCloseDisplay(display);
    return found;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features) {
    void* parent = const_cast<void*>(findFeature(features, LV2_UI__parent));
    auto* map = static_cast<LV2_URID_Map*>(const_cast<void*>(findFeature(features, LV2_URID__map)));
    if (parent == nullptr || map == nullptr || write == nullptr) {
        std::fprintf(stderr, "Tarvik: the host offers no %s; the panel does not open.\n",
                     parent == nullptr ? "parent window (ui:parent)" : "urid:map");
        return nullptr;
    }
    try {
        auto* panel = new Panel(write, controller, map);
        const auto* resize = static_cast<const LV2UI_Resize*>(findFeature(features, LV2_UI__resize));
        panel->link.resize = resize;
        panel->link.touch = static_cast<const LV2UI_Touch*>(findFeature(features, LV2_UI__touch));
        if (!panel->editor.open(parent)) {
            delete panel;
            std::fprintf(stderr, "Tarvik: the panel's window could not be made.\n");
            return nullptr;
        }
        // The panel's size at the zoom it opened at; a later zoom asks through the link.
        const VSTGUI::CRect& size = panel->editor.getRect();
        if (resize)
            resize->ui_resize(resize->handle, static_cast<int>(size.width()),
                              static_cast<int>(size.height()));
        *widget = childOf(parent);
        panel->link.sayHello();
        return panel;
    } catch (...) {
        return nullptr;
    }
}

void cleanup(LV2UI_Handle handle) {
    auto* panel = static_cast<Panel*>(handle);
    panel->editor.close();
    delete panel;
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    auto* panel = static_cast<Panel*>(handle);
    Lv2Link& link = panel->link;
    PanelEditor& editor = panel->editor;
    if (port < lv2layout::kEventsPort && format == 0 && size == sizeof(float)) {
        const int32_t index = static_cast<int32_t>(port - lv2layout::kFirstControlPort);
        std::memcpy(&link.values[index], buffer, sizeof(float));
        editor.setParameter(index, link.values[index]);
        return;
    }
    if (port != lv2layout::kNotifyPort || format != link.urids.atomEventTransfer) return;
    messages::Message m;
    if (!messages::read(link.urids, static_cast<const LV2_Atom*>(buffer), size, m)) return;
    const messages::Urids& u = link.urids;
    if (m.type == u.note && m.key >= 0 && m.key < 128) {
        editor.noteDisplay(m.key, m.velocity > 0);
    } else if (m.type == u.program && m.number >= 0 && m.number < kNumPrograms) {
        link.program = m.number;
        editor.programChanged(m.number);
    } else if (m.type == u.value && m.index >= 0 && m.index < kStoreValues) {
        link.values[m.index] = m.value;
        editor.setParameter(m.index, m.value);
    } else if (m.type == u.settings) {
        if (m.polyphony >= 0) link.polyphony = m.polyphony;
        if (m.bendRange >= 0) link.bendRange = m.bendRange;
        link.values[EditorLink::kPolyphonyIndex] = static_cast<float>(link.polyphony) * 0.01f;
        link.values[EditorLink::kBendRangeIndex] = static_cast<float>(link.bendRange) * 0.01f;
        editor.setParameter(EditorLink::kPolyphonyIndex, link.values[EditorLink::kPolyphonyIndex]);
        editor.setParameter(EditorLink::kBendRangeIndex, link.values[EditorLink::kBendRangeIndex]);
    } else if (m.type == u.playing) {
        link.pedalOn = m.number != 0;
        link.learning = m.index;
        link.tuning = m.name != nullptr ? std::string(m.name, m.nameLength) : std::string();
        editor.programChanged(link.program);  // the menus show it
    } else if (m.type == u.programName && m.number >= 0 && m.number < kNumPrograms && m.name != nullptr) {
        const uint32_t n =
            m.nameLength < EditorLink::kTextSize - 1 ? m.nameLength : EditorLink::kTextSize - 1;
        std::memset(link.names[m.number], 0, EditorLink::kTextSize);
        std::memcpy(link.names[m.number], m.name, n);
        editor.programChanged(link.program);
    }
}

int idle(LV2UI_Handle handle) {
    static_cast<Panel*>(handle)->editor.idle();
    return 0;
}

const void* extensionData(const char* uri) {
    static const LV2UI_Idle_Interface idleInterface = {idle};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor = {lv2layout::kUiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
