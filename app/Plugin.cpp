#include "Plugin.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Identity.h"

#ifndef TARVIK_BUILD_PLUGIN
#define TARVIK_BUILD_PLUGIN ""
#endif

namespace app {

VstIntPtr AppAnswers::answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                             float opt) {
    switch (opcode) {
        case audioMasterGetSampleRate: return sampleRate.load();
        case audioMasterGetBlockSize: return blockSize.load();
        case audioMasterGetVendorString: return hostkit::answerString(ptr, identity::kVendor);
        case audioMasterGetProductString: return hostkit::answerString(ptr, identity::kProduct);
        case audioMasterGetVendorVersion: return identity::kVendorVersion;
        case audioMasterCanDo: return hostkit::answerCanDo(ptr, {"sendVstEvents", "sendVstMidiEvent"});
        case audioMasterUpdateDisplay: displayChanged = true; return 1;
        case audioMasterSizeWindow:
            return resizeWindow && resizeWindow(index, static_cast<int>(value)) ? 1 : 0;
        default: return HostCallback::answer(effect, opcode, index, value, ptr, opt);
    }
}

std::string findPlugin(const std::string& given) {
    // dlopen searches the library path for names without a slash; a user means a file.
    if (!given.empty()) return given.find('/') == std::string::npos ? "./" + given : given;
    std::vector<std::string> candidates;
    const std::string here = hostkit::executableDirectory();
    if (!here.empty()) candidates.push_back(here + "/../lib/tarvik/Tarvik.so");
    if (std::strlen(TARVIK_BUILD_PLUGIN) > 0) candidates.emplace_back(TARVIK_BUILD_PLUGIN);
    for (const std::string& path : candidates)
        if (hostkit::isFile(path)) return path;
    return {};
}

bool HostedPlugin::load(const std::string& path, std::string& error) {
    if (!library.open(path)) {
        error = "cannot load " + path + ": " + library.lastError();
        return false;
    }
    const hostkit::PluginEntry entry = library.entry();
    if (entry == nullptr) {
        error = path + " is not a VST 2 plug-in";
        return false;
    }
    if (instance.create(entry, &answers) != hostkit::PluginInstance::Created::ok) {
        error = path + " gave no plug-in";
        return false;
    }
    const AEffect* effect = instance.aeffect();
    if (effect->numOutputs < 2 || (effect->flags & effFlagsProgramChunks) == 0 ||
        effect->processReplacing == nullptr) {
        error = path + " is not the Tarvik instrument";
        return false;
    }
    return true;
}

std::string programName(const hostkit::PluginInstance& plugin) { return plugin.text(effGetProgramName); }

}  // namespace app
