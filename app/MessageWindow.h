// A small window of the panel's kit that tells a person who started tarvik
// from the desktop, with no terminal to read, why it could not start. Main
// thread only.
#pragma once

#include <string>

namespace app {

// Shows the title and the text (wrapped to the window's width; '\n' starts
// a paragraph) with an OK button, and returns once OK is pressed or the
// window is closed. False at once when there is no display to show it on.
bool showMessageWindow(const std::string& title, const std::string& text);

// The text to show when no JACK server answered: what to start, and how
// PipeWire's JACK layer (pw-jack) serves. throughPwJack: this start already
// came through pw-jack.
std::string noServerText(bool throughPwJack);

}  // namespace app
