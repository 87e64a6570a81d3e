#include <string>

#include "PluginLibrary.h"
#include "Vst3Module.h"

namespace hostkit {

std::string vst3BinaryPath(const std::string& bundle) {
    if (isFile(bundle)) return bundle;
    std::string folder = bundle;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    const std::string stem = folder.substr(folder.find_last_of("/\\") + 1);
    const char* arch = sizeof(void*) == 8 ? "x86_64-win" : "x86-win";
    return folder + "\\Contents\\" + arch + "\\" + stem;
}

bool enterVst3Module(const PluginLibrary& library) {
    using Entry = bool(__stdcall*)();
    auto entry = reinterpret_cast<Entry>(library.symbol("InitDll"));
    return entry == nullptr || entry();
}

void exitVst3Module(const PluginLibrary& library) {
    using Exit = bool(__stdcall*)();
    auto exit = reinterpret_cast<Exit>(library.symbol("ExitDll"));
    if (exit != nullptr) exit();
}

}  // namespace hostkit
