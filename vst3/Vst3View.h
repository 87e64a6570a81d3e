// The panel as a VST 3 view: IPlugView on the host's window (an X11 window
// id or an HWND), idled by the host's run loop where the platform has one
// (a timer, and the window connection's descriptor), never by a thread of
// ours; the host's content scale picks the zoom level. Main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "LinkedPanel.h"
#include "Vst3Abi.h"

class Vst3Synth;

class Vst3View {
public:
    // References synth until the view goes.
    explicit Vst3View(Vst3Synth& synth);
    ~Vst3View();
    Vst3View(const Vst3View&) = delete;
    Vst3View& operator=(const Vst3View&) = delete;

    void* viewInterface() { return &viewSlot; }
    void* query(const v3_tuid iid);
    uint32_t addReference() { return ++references; }
    uint32_t dropReference();

    v3_result platformSupported(const char* type) const;
    // Refused (V3_FALSE) for another platform type, a second window, or an
    // X11 host whose frame offers no run loop.
    v3_result attached(void* parent, const char* type);
    v3_result removed();
    v3_result size(v3_view_rect* rect);
    v3_result onSize(const v3_view_rect* rect);
    v3_result setFrame(v3_plugin_frame** frame);
    v3_result checkSize(v3_view_rect* rect);
    // The host's scale factor, onto the nearest zoom level.
    v3_result setContentScale(float factor);
    // The run loop's calls; ignored from a thread other than the window's.
    void idle();

    // The panel wants width x height pixels: true when the host's frame has resized to it.
    bool requestSize(int32_t width, int32_t height);

    struct Slot {
        const void* vtable;
        Vst3View* owner;
    };

private:
    void stopLoop();

    Slot viewSlot, scaleSlot, timerSlot, eventSlot;
    std::atomic<uint32_t> references{1};
    Vst3Synth& synth;
    v3_plugin_frame** frame = nullptr;
    v3_run_loop** loop = nullptr;
    int descriptor = -1;
    bool isAttached = false;
    std::thread::id windowThread;  // the one that attached: the window's events belong to it
};
