#include "Vst3View.h"

#include <cmath>
#include <cstring>

#include "Vst3Com.h"
#include "Vst3Synth.h"
#include "Zoom.h"

namespace {

using vst3::vtableOf;

constexpr uint64_t kIdleMs = 30;  // how often the run loop idles the panel

const v3_run_loop& loopCalls(v3_run_loop** l) { return vtableOf<v3_run_loop_cpp>(l).loop; }

}  // namespace

Vst3View::Vst3View(Vst3Synth& owner) : synth(owner) {
    viewSlot = {&vst3com::viewTable, this};
    scaleSlot = {&vst3com::scaleTable, this};
    timerSlot = {&vst3com::timerTable, this};
    eventSlot = {&vst3com::eventTable, this};
    synth.addReference();
}

Vst3View::~Vst3View() {
    if (isAttached) removed();
    setFrame(nullptr);
    synth.dropReference();
}

uint32_t Vst3View::dropReference() {
    const uint32_t left = --references;
    if (left == 0) delete this;
    return left;
}

void* Vst3View::query(const v3_tuid iid) {
    void* found = nullptr;
    if (vst3::sameIid(iid, v3_funknown_iid) || vst3::sameIid(iid, v3_plugin_view_iid))
        found = &viewSlot;
    else if (vst3::sameIid(iid, v3_plugin_view_content_scale_iid))
        found = &scaleSlot;
    else if (vst3::sameIid(iid, v3_timer_handler_iid))
        found = &timerSlot;
    else if (vst3::sameIid(iid, v3_event_handler_iid))
        found = &eventSlot;
    if (found != nullptr) addReference();
    return found;
}

v3_result Vst3View::platformSupported(const char* type) const {
    return type != nullptr && std::strcmp(type, V3_VIEW_PLATFORM_TYPE_NATIVE) == 0 ? vst3::kOk : vst3::kFalse;
}

v3_result Vst3View::attached(void* parent, const char* type) {
    if (parent == nullptr || platformSupported(type) != V3_OK || isAttached) return V3_FALSE;
    // An X11 panel is idled by the host's run loop only: without one it would never draw.
    const bool needsLoop = std::strcmp(type, V3_VIEW_PLATFORM_TYPE_X11) == 0;
    if (needsLoop && frame != nullptr) loop = vst3::query<v3_run_loop>(frame, v3_run_loop_iid);
    if (needsLoop && loop == nullptr) return V3_FALSE;
    if (!synth.panel->open(parent)) {
        stopLoop();
        return V3_FALSE;
    }
    isAttached = true;
    windowThread = std::this_thread::get_id();
    synth.viewOpened(this);
    if (loop != nullptr) {
        loopCalls(loop).register_timer(loop, reinterpret_cast<v3_timer_handler**>(&timerSlot), kIdleMs);
        descriptor = synth.panel->getFrame() != nullptr ? synth.panel->getFrame()->eventDescriptor() : -1;
        if (descriptor >= 0)
            loopCalls(loop).register_event_handler(loop, reinterpret_cast<v3_event_handler**>(&eventSlot),
                                                   descriptor);
    }
    return V3_OK;
}

void Vst3View::stopLoop() {
    if (loop == nullptr) return;
    loopCalls(loop).unregister_timer(loop, reinterpret_cast<v3_timer_handler**>(&timerSlot));
    if (descriptor >= 0)
        loopCalls(loop).unregister_event_handler(loop, reinterpret_cast<v3_event_handler**>(&eventSlot));
    descriptor = -1;
    vst3::release(loop);
    loop = nullptr;
}

v3_result Vst3View::removed() {
    if (!isAttached) return V3_FALSE;
    stopLoop();
    synth.panel->close();
    synth.viewClosed(this);
    isAttached = false;
    return V3_OK;
}

v3_result Vst3View::size(v3_view_rect* rect) {
    if (rect == nullptr) return vst3::kInvalidArgument;
    const VSTGUI::CRect& r = synth.panel->getRect();
    *rect = {0, 0, static_cast<int32_t>(r.width()), static_cast<int32_t>(r.height())};
    return V3_OK;
}

v3_result Vst3View::onSize(const v3_view_rect* rect) {
    if (rect == nullptr) return vst3::kInvalidArgument;
    v3_view_rect mine{};
    size(&mine);
    return rect->right - rect->left == mine.right && rect->bottom - rect->top == mine.bottom ? vst3::kOk
                                                                                             : vst3::kFalse;
}

v3_result Vst3View::checkSize(v3_view_rect* rect) {
    if (rect == nullptr) return vst3::kInvalidArgument;
    v3_view_rect mine{};
    size(&mine);
    rect->right = rect->left + mine.right;
    rect->bottom = rect->top + mine.bottom;
    return V3_OK;
}

v3_result Vst3View::setFrame(v3_plugin_frame** newFrame) {
    if (newFrame != nullptr) vtableOf<v3_funknown>(newFrame).ref(newFrame);
    vst3::release(frame);
    frame = newFrame;
    return V3_OK;
}

v3_result Vst3View::setContentScale(float factor) {
    if (!std::isfinite(factor) || factor <= 0.0f) return V3_FALSE;
    synth.panel->setHostZoom(VSTGUI::zoomsetting::nearestLevel(factor * 100.0f));
    return V3_OK;
}

void Vst3View::idle() {
    if (isAttached && std::this_thread::get_id() == windowThread) synth.panel->idle();
}

bool Vst3View::requestSize(int32_t width, int32_t height) {
    if (frame == nullptr) return false;
    v3_view_rect rect{0, 0, width, height};
    return vtableOf<v3_plugin_frame_cpp>(frame).frame.resize_view(
               frame, reinterpret_cast<v3_plugin_view**>(&viewSlot), &rect) == V3_OK;
}
