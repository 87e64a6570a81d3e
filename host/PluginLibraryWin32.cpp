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

bool isFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string executableDirectory() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    const std::string text(path, length);
    return text.substr(0, text.find_last_of("\\/"));
}

}  // namespace hostkit
