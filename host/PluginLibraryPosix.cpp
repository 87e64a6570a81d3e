#include <dlfcn.h>

#include "PluginLibrary.h"

namespace hostkit {

PluginLibrary::~PluginLibrary() {
    if (handle != nullptr) dlclose(handle);
}

bool PluginLibrary::open(const std::string& path) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "dlopen failed";
    }
    return handle != nullptr;
}

void* PluginLibrary::symbol(const char* name) const {
    return handle != nullptr ? dlsym(handle, name) : nullptr;
}

}  // namespace hostkit
