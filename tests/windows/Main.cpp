// tarvik-wintest: host-level checks and the cross-build render suite.
//   tarvik-wintest check PLUGIN [TEXTS]    checks, writes the plug-in's texts to TEXTS
//   tarvik-wintest suite PLUGIN OUT        renders the suite to OUT (raw float32)
//   tarvik-wintest compare A B             compares two suite files bit for bit
// Exit code 0 on success; otherwise 1 with a one-line reason on stderr.
#include <cstdio>
#include <memory>
#include <string>

#include "HostChecks.h"
#include "RenderSuite.h"

namespace {

int fail(const std::string& reason) {
    std::fprintf(stderr, "tarvik-wintest: %s\n", reason.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "compare" && argc == 4) {
        const std::string result = compareRenderSuites(argv[2], argv[3]);
        if (!result.empty()) return fail(result);
        std::printf("identical: %s and %s\n", argv[2], argv[3]);
        return 0;
    }
    if ((mode != "check" && mode != "suite") || argc < 3 || argc > 4 || (mode == "suite" && argc != 4))
        return fail("usage: tarvik-wintest check PLUGIN [TEXTS] | suite PLUGIN OUT | compare A B");

    PluginLibrary library;
    if (!library.open(argv[2])) return fail(std::string(argv[2]) + ": " + library.lastError());
    if (mode == "suite") {
        auto entry = reinterpret_cast<PluginEntry>(library.symbol("VSTPluginMain"));
        if (entry == nullptr) return fail("VSTPluginMain is not exported");
        const std::string result = writeRenderSuite(entry, argv[3]);
        if (!result.empty()) return fail(result);
        std::printf("suite written to %s\n", argv[3]);
        return 0;
    }
    std::FILE* texts = argc == 4 ? std::fopen(argv[3], "wb") : nullptr;
    if (argc == 4 && texts == nullptr) return fail(std::string("cannot write ") + argv[3]);
    const std::string result = runHostChecks(library, texts);
    if (texts != nullptr && std::fclose(texts) != 0 && result.empty()) return fail("cannot write the texts");
    if (!result.empty()) return fail(result);
    std::printf("host checks passed: %s\n", argv[2]);
    return 0;
}
