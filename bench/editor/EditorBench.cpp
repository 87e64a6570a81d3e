// Cost of opening the panel (offscreen: building the frame, its 64 controls
// and the first full draw) at each zoom: cold, when the process has no
// instance showing that zoom and the pictures are made from the artwork,
// and warm, when another instance shares them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Instrument.h"
#include "PanelEditor.h"
#include "PanelLink.h"

namespace {

// The panels keep their settings in a folder of the benchmark's own.
void useZoom(int zoom) {
    static const std::string home = [] {
        char dir[] = "/tmp/tarvik-editor-bench-XXXXXX";
        const std::string made = mkdtemp(dir) ? dir : "/tmp";
        setenv("XDG_CONFIG_HOME", made.c_str(), 1);
        std::atexit([] { std::filesystem::remove_all(home); });
        return made;
    }();
    std::filesystem::create_directories(home + "/tarvik");
    std::ofstream(home + "/tarvik/settings") << "zoom=" << zoom << "\n";
}

// An instrument with its panel, as a face builds them.
struct Instance {
    Instance() { core.setEditorHooks(&panel); }
    void open() {
        panel.getRect();
        panel.open(nullptr);
        panel.idle();
    }
    void close() { panel.close(); }
    Instrument core;
    PanelLink link{core};
    PanelEditor panel{link};
};

void BM_EditorOpenCold(benchmark::State& state) {
    useZoom(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto only = std::make_unique<Instance>();  // with it, the pictures of the zoom go
        state.ResumeTiming();
        only->open();
        only->close();
        state.PauseTiming();
        only.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorOpenCold)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_EditorOpenWarm(benchmark::State& state) {
    useZoom(static_cast<int>(state.range(0)));
    Instance other;
    other.open();
    Instance panel;
    for (auto _ : state) {
        panel.open();
        panel.close();
    }
    other.close();
}
BENCHMARK(BM_EditorOpenWarm)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
