// The user's scale files, for the panel's tuning menu. User-interface thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace VSTGUI {
namespace scalefolder {

// Beside the settings file: $XDG_CONFIG_HOME/tarvik/tunings (else
// ~/.config/tarvik/tunings), %APPDATA%\Tarvik\tunings on Windows; empty
// where there is none (the browser).
std::string path();

struct ScaleFile {
    std::string scale;  // a .scl file
    std::string map;    // the .kbm of the same name beside it; empty if none
};
// The folder's scale files, sorted by path, at most `most` of them.
std::vector<ScaleFile> list(size_t most);

}  // namespace scalefolder
}  // namespace VSTGUI
