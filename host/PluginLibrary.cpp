#include "PluginLibrary.h"

#include <cstring>

namespace hostkit {

PluginEntry toEntry(void* symbol) {
    PluginEntry entry;
    static_assert(sizeof entry == sizeof symbol, "function and object pointers differ in size");
    std::memcpy(&entry, &symbol, sizeof entry);
    return entry;
}

PluginEntry PluginLibrary::entry() const {
    void* found = symbol("VSTPluginMain");
    if (found == nullptr) found = symbol("main");
    return found != nullptr ? toEntry(found) : nullptr;
}

}  // namespace hostkit
