// tarvik-wintest: host-level checks and the cross-build render suite.
//   tarvik-wintest check PLUGIN [TEXTS]    checks, writes the plug-in's texts to TEXTS
//   tarvik-wintest suite PLUGIN OUT        renders the suite to OUT (raw float32); PLUGIN may be a .clap
//   tarvik-wintest compare A B             compares two suite files bit for bit
//   tarvik-wintest editor PLUGIN PREFIX REPORT [ZOOM]
//                                          works the editor with the mouse at ZOOM % (100), writes
//                                          its pictures to PREFIX-*.bmp and the values it set to
//                                          REPORT. On Windows in a real window; PLUGIN "built-in"
//                                          (native builds) is this build's own plug-in on the
//                                          offscreen backend
//   tarvik-wintest compare-pictures A B    compares two BMP pictures pixel for pixel
//   tarvik-wintest bench PLUGIN [RATE VOICES SECONDS]
//                                          times processReplacing under bench/compare-peers' workload
//                                          (default 44100 16 10); prints
//                                          "Tarvik rate voices ns_per_frame realtime_multiple peak"
//   tarvik-wintest habits PLUGIN           runs the host-habits scenarios, one line each on stdout; PLUGIN
//                                          may be a .clap (its own scenarios)
// Except for check, PLUGIN may be a VST 3 bundle (Tarvik.vst3): the host
// kit drives it through the same AEffect calls.
// Exit code 0 on success; otherwise 1 with a one-line reason on stderr.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Bench.h"
#include "EditorScript.h"
#include "HostChecks.h"
#include "HostHabits.h"
#include "Picture.h"
#include "RenderSuite.h"
#ifdef TARVIK_WINTEST_CLAP
#include "ClapHabits.h"
#include "ClapSuite.h"
#endif

#if TARVIK_WITH_VST3
#include "Vst3Effect.h"
#endif

namespace {

int fail(const std::string& reason) {
    std::fprintf(stderr, "tarvik-wintest: %s\n", reason.c_str());
    return 1;
}

// The plug-in's entry point: VSTPluginMain of a VST 2.4 binary, or the kit's
// for a VST 3 bundle (then isVst3 is set). Null with error set when there is none.
PluginEntry entryOf(PluginLibrary& library, const std::string& plugin, std::string& error,
                    bool* isVst3 = nullptr) {
#if TARVIK_WITH_VST3
    if (hostkit::isVst3Path(plugin)) {
        if (isVst3 != nullptr) *isVst3 = true;
        return hostkit::Vst3Effect::entryFor(plugin);
    }
#endif
    if (!library.open(plugin)) {
        error = plugin + ": " + library.lastError();
        return nullptr;
    }
    auto entry = reinterpret_cast<PluginEntry>(library.symbol("VSTPluginMain"));
    if (entry == nullptr) error = "VSTPluginMain is not exported";
    return entry;
}

int runEditor(const std::string& plugin, const std::string& prefix, const std::string& reportPath, int zoom) {
    if (zoom != 100 && zoom != 150 && zoom != 200) return fail("the zoom is 100, 150 or 200");
    PluginLibrary library;
    std::string error;
    const PluginEntry entry = plugin == "built-in" ? &builtInPlugin : entryOf(library, plugin, error);
    if (entry == nullptr) return fail(error);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> report(std::fopen(reportPath.c_str(), "wb"),
                                                           &std::fclose);
    if (!report) return fail("cannot write " + reportPath);
    const std::string result = runEditorScript(entry, prefix, report.get(), zoom);
    if (!result.empty()) return fail("editor: " + result);
    std::printf("editor worked: %s\n", plugin.c_str());
    return 0;
}

int runBenchMode(int argc, char** argv) {
    BenchSettings settings;
    if (argc == 6) {
        settings.rate = static_cast<float>(std::atof(argv[3]));
        settings.voices = std::atoi(argv[4]);
        settings.seconds = std::atof(argv[5]);
    }
    PluginLibrary library;
    std::string error;
    const PluginEntry entry = entryOf(library, argv[2], error);
    if (entry == nullptr) return fail(error);
    std::string line;
    const std::string result = runBench(entry, settings, line);
    if (!result.empty()) return fail(result);
    std::printf("Tarvik %s\n", line.c_str());
    return 0;
}

bool isClap(const std::string& path) {
    return path.size() > 5 && path.compare(path.size() - 5, 5, ".clap") == 0;
}

int runHabits(const std::string& plugin) {
#ifdef TARVIK_WINTEST_CLAP
    if (isClap(plugin)) {
        const std::string result = runClapHabits(plugin, stdout);
        if (!result.empty()) return fail("habits: " + result);
        std::printf("host habits hold: %s\n", plugin.c_str());
        return 0;
    }
#endif
    PluginLibrary library;
    std::string error;
    bool vst3 = false;
    const PluginEntry entry = entryOf(library, plugin, error, &vst3);
    if (entry == nullptr) return fail(error);
    const std::string result = runHostHabits(entry, stdout, !vst3);
    if (!result.empty()) return fail("habits: " + result);
    std::printf("host habits hold: %s\n", plugin.c_str());
    return 0;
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
    if (mode == "compare-pictures" && argc == 4) {
        const std::string result = comparePictureFiles(argv[2], argv[3]);
        if (!result.empty()) return fail(argv[2] + std::string(" against ") + argv[3] + ": " + result);
        std::printf("identical: %s and %s\n", argv[2], argv[3]);
        return 0;
    }
    if (mode == "editor" && (argc == 5 || argc == 6))
        return runEditor(argv[2], argv[3], argv[4], argc == 6 ? std::atoi(argv[5]) : 100);
    if (mode == "bench" && (argc == 3 || argc == 6)) return runBenchMode(argc, argv);
    if (mode == "habits" && argc == 3) return runHabits(argv[2]);
    if ((mode != "check" && mode != "suite") || argc < 3 || argc > 4 || (mode == "suite" && argc != 4))
        return fail(
            "usage: tarvik-wintest check PLUGIN [TEXTS] | suite PLUGIN OUT | compare A B | "
            "editor PLUGIN PREFIX REPORT [ZOOM] | compare-pictures A B | bench PLUGIN [RATE VOICES SECONDS] "
            "| "
            "habits PLUGIN");

#ifdef TARVIK_WINTEST_CLAP
    if (mode == "suite" && isClap(argv[2])) {
        const std::string result = writeClapRenderSuite(argv[2], argv[3]);
        if (!result.empty()) return fail(result);
        std::printf("suite written to %s\n", argv[3]);
        return 0;
    }
#endif
    PluginLibrary library;
    if (mode == "suite") {
        std::string error;
        const PluginEntry entry = entryOf(library, argv[2], error);
        if (entry == nullptr) return fail(error);
        const std::string result = writeRenderSuite(entry, argv[3]);
        if (!result.empty()) return fail(result);
        std::printf("suite written to %s\n", argv[3]);
        return 0;
    }
    if (!library.open(argv[2])) return fail(std::string(argv[2]) + ": " + library.lastError());
    std::FILE* texts = argc == 4 ? std::fopen(argv[3], "wb") : nullptr;
    if (argc == 4 && texts == nullptr) return fail(std::string("cannot write ") + argv[3]);
    const std::string result = runHostChecks(library, texts);
    if (texts != nullptr && std::fclose(texts) != 0 && result.empty()) return fail("cannot write the texts");
    if (!result.empty()) return fail(result);
    std::printf("host checks passed: %s\n", argv[2]);
    return 0;
}
