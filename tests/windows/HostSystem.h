// What the host-habits suite needs of the system it runs on: top-level
// windows of the host's for editors to open in, and the process's memory.
// One implementation per system: Win32 windows, X11 windows on a display
// connection of the host's own, or none (no display: the editors then open on
// this build's own plug-in with the offscreen backend and no parent).
#pragma once

#include <memory>
#include <string>

class HostWindow {
public:
    virtual ~HostWindow() = default;
    // What effEditOpen gets; null on the offscreen backend.
    virtual void* handle() const = 0;
    // The host's window goes, whatever the editor inside it does.
    virtual void destroy() = 0;
    // The host's share of the user-interface loop: pending window-system events.
    virtual void pump() = 0;
    // How many windows of the plug-in's are inside it; -1 when the system cannot tell.
    virtual int pluginWindows() const = 0;
};

// Whether editors open in real windows of the system here.
bool hostHasWindows();
// The window system's name as CLAP names it ("win32", "x11").
const char* hostWindowApi();
// A new window, shown; null with error set when there is none to be had.
std::unique_ptr<HostWindow> openHostWindow(std::string& error);
// The process's resident memory in KiB, or -1 when unknown.
long residentKiB();
