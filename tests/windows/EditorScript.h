// The editor as a user works it: one script of mouse gestures and checks,
// played on the real Win32 window under Windows (window messages, window
// screenshots) and on the offscreen backend natively, so that both builds can
// be compared picture for picture and value for value.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "Host.h"
#include "Picture.h"

// One open editor window, of the size the plug-in's editor rectangle gives.
// Points are window pixels; the left button is the only one pressed. One
// implementation per system.
class EditorWindow {
public:
    virtual ~EditorWindow() = default;
    // The host's user-interface loop for about that long: pending window
    // messages, then the editor's idle call.
    virtual void run(int milliseconds) = 0;
    virtual void press(int x, int y) = 0;
    virtual void move(int x, int y) = 0;  // with the button held
    virtual void release(int x, int y) = 0;
    virtual void wheel(int x, int y, int notches) = 0;
    // Another window takes the mouse while the button is held.
    virtual void loseMouse() = 0;
    // The window's pixels as shown; false when they cannot be read.
    virtual bool capture(Picture& picture) = 0;
    // The first level of the open popup menu, and a press inside its
    // innermost level (the last submenu opened).
    virtual bool capturePopup(Picture& picture) = 0;
    virtual void pressInPopup(int x, int y) = 0;
};

// Opens the plug-in's editor (the window is closed with the object); null
// with error set on failure.
std::unique_ptr<EditorWindow> openEditorWindow(const Instance& plugin, std::string& error);

// The plug-in the native editor run uses: this build's shell with its editor.
AEffect* VSTCALLBACK builtInPlugin(audioMasterCallback audioMaster);

// Plays the script at zoom percent (the panel is set to it through its
// option menu first, if it opens at another); pictures go to PREFIX-drag.bmp,
// PREFIX-key.bmp, PREFIX-key-lost.bmp and PREFIX-popup.bmp, the values the
// gestures produced to report (one per line, the same text on every system).
// Empty on success, else a one-line reason.
std::string runEditorScript(PluginEntry entry, const std::string& prefix, std::FILE* report, int zoom = 100);
