#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool isFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string executableDirectory() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return {};
    path[length] = '\0';
    const std::string text(path);
    return text.substr(0, text.find_last_of('/'));
}

}  // namespace hostkit
