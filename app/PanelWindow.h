// The plug-in's own editor in a top-level X11 window, as a host shows it:
// its size from effEditGetRect, effEditOpen with the window as parent,
// effEditIdle on the main loop's timer, effEditClose before the window goes.
// Main thread only.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "PluginInstance.h"

namespace app {

class PanelWindow {
public:
    PanelWindow() = default;
    ~PanelWindow() { close(); }
    PanelWindow(const PanelWindow&) = delete;
    PanelWindow& operator=(const PanelWindow&) = delete;

    // False with a one-line `error` when there is no display.
    bool connect(std::string& error);
    // Opens the window with the editor in it.
    bool open(hostkit::PluginInstance& plugin, const std::string& title, std::string& error);
    void setTitle(const std::string& utf8);
    // The window made width x height, as the panel asks when its zoom
    // changes; false without a window.
    bool resize(int width, int height);
    // The X connection, readable when events wait.
    int fd() const;
    // Handles the window's events; false once the user has closed it.
    bool handleEvents();
    void idle();
    void close();

private:
    void fixSize(int width, int height);

    Display* display = nullptr;
    Window window = 0;
    Atom deleteWindow = 0, netWmName = 0, utf8String = 0;
    hostkit::PluginInstance* editorOf = nullptr;
};

// "Tarvik – NAME", with an en dash; "Tarvik" without a name.
std::string windowTitle(const std::string& programName);

}  // namespace app
