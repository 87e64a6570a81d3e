// A plug-in whose entry point declines to create an instance, as one does when
// the host is too old or memory runs out.
#include "VstAbi.h"

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
    (void)host;
    return nullptr;
}
