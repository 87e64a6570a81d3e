#include <windows.h>

#include "PluginLibrary.h"

namespace hostkit {

PluginLibrary::~PluginLibrary() {
    if (handle != nullptr) FreeLibrary(static_cast<HMODULE>(handle));
}

bool PluginLibrary::open(const std::string& path) {
    handle = LoadLibraryA(path.c_str());
    if (handle == nullptr) error = "LoadLibrary failed, GetLastError " + std::to_string(GetLastError());
    return handle != nullptr;
}

void* PluginLibrary::symbol(const char* name) const {
    if (handle == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

}  // namespace hostkit
