// The CLAP entry point and its plug-in factory: one plug-in, Tarvik.
#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstring>

#include "ClapSynth.h"

namespace {

const clap_plugin_factory_t kFactory = {
    [](const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [](const clap_plugin_factory_t*, uint32_t index) {
        return index == 0 ? clapface::ClapSynth::descriptor() : nullptr;
    },
    [](const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t* {
        if (id == nullptr || std::strcmp(id, clapface::ClapSynth::descriptor()->id) != 0) return nullptr;
        return clapface::ClapSynth::create(host);
    },
};

}  // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT,
    [](const char*) { return true; },
    []() {},
    [](const char* id) -> const void* {
        return id != nullptr && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
    },
};
