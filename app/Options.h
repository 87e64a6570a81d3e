// Command-line options of tarvik.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace app {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr const char* kDefaultClientName = "tarvik";

struct Options {
    std::string program;    // index or name; empty keeps the state's
    std::string statePath;  // empty: the default place
    std::string loadPath;   // a bank, program or raw state loaded at start; empty: none
    std::string savePath;   // the state also written here on quit, in the form its extension names
    std::string tuning;     // FILE.scl[,FILE.kbm] or 12-TET, over the state's; empty keeps it
    std::string clientName = kDefaultClientName;
    std::string pluginPath;  // empty: look for Tarvik.so
    std::vector<std::string> midiInputs;
    bool connect = false;
    bool gui = true;
    bool verbose = false;
    bool desktop = false;  // started from the desktop entry: a failed start also says why in a window
    bool help = false;
    bool version = false;
};

// args excludes the program name. Throws UsageError with a one-line message.
Options parseOptions(const std::vector<std::string>& args);
const char* usageText();

}  // namespace app
