#include <string>

#include "PluginLibrary.h"
#include "Vst3Module.h"

namespace hostkit {

std::string vst3BinaryPath(const std::string& bundle) {
    if (isFile(bundle)) return bundle;
    std::string folder = bundle;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string stem = folder.substr(folder.find_last_of('/') + 1);
    const std::string name = stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".vst3") == 0
                                 ? stem.substr(0, stem.size() - 5)
                                 : stem;
#if defined(__x86_64__)
    const char* arch = "x86_64-linux";
#elif defined(__aarch64__)
    const char* arch = "aarch64-linux";
#else
    const char* arch = "i386-linux";
#endif
    return folder + "/Contents/" + arch + "/" + name + ".so";
}

bool enterVst3Module(const PluginLibrary& library) {
    using Entry = bool (*)(void*);
    auto entry = reinterpret_cast<Entry>(library.symbol("ModuleEntry"));
    return entry == nullptr || entry(library.nativeHandle());
}

void exitVst3Module(const PluginLibrary& library) {
    using Exit = bool (*)();
    auto exit = reinterpret_cast<Exit>(library.symbol("ModuleExit"));
    if (exit != nullptr) exit();
}

}  // namespace hostkit
