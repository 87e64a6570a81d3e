// The panel as a CLAP host shows it: the same panel the VST 2.4 face embeds,
// opened as a child of the host's X11 or Win32 window, pumped by the host's
// timer (and, where the host offers posix-fd-support, also when the X
// connection has input). The plug-in has no thread of its own. Main thread
// only (the host's user-interface thread), as CLAP's gui calls are.
#pragma once

#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>

#include <cstdint>
#include <memory>

#include "ClapExtensions.h"

class PanelEditor;
class Instrument;

namespace clapface {

class ClapSynth;

class ClapPanel {
public:
    static constexpr uint32_t kTimerPeriodMs = 30;

    // The editor is made with the plug-in, so that the core's hooks are set before any audio call.
    ClapPanel(ClapSynth& synth, Instrument& instrument);
    ~ClapPanel();
    ClapPanel(const ClapPanel&) = delete;
    ClapPanel& operator=(const ClapPanel&) = delete;

    static bool isApiSupported(const char* api, bool floating);
    // False, and nothing made, for a floating window, an api of another system or a host
    // without timer-support (nothing would pump the panel).
    bool create(const char* api, bool floating);
    void destroy();
    bool created() const { return isCreated; }
    // The host's scale (1 = 100 %) picks the zoom level nearest to it; false for no finite positive scale.
    bool setScale(double scale);
    bool getSize(uint32_t& width, uint32_t& height);
    // The panel keeps its size; a size is accepted only when it is the panel's own.
    bool adjustSize(uint32_t& width, uint32_t& height);
    bool setSize(uint32_t width, uint32_t height);
    bool setParent(const clap_window_t* window);
    bool show();
    bool hide();

    void onTimer(clap_id timer);
    void onFd(int fd, clap_posix_fd_flags_t flags);

    // The panel's own zoom change asks the host for room; true when the host grants it.
    bool requestSize(int32_t width, int32_t height);

    PanelEditor& editor() { return *panel; }

private:
    void unregister();

    ClapSynth& synth;
    std::unique_ptr<PanelEditor> panel;
    bool isCreated = false;
    bool isOpen = false;
    bool timerRegistered = false;
    clap_id timerId = CLAP_INVALID_ID;
    int registeredFd = -1;
};

}  // namespace clapface
