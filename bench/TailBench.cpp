// Cost of a 512-frame block at 44100 Hz while notes play, while their tail
// decays after the note-offs, deep in that tail (output below -60 dB, where
// unflushed states would turn denormal), and in silence. The tail and the
// silence must not cost more than playing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "FactoryBank.h"
#include "SynthEngine.h"

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
const int8_t kChord[] = {36, 48, 55, 60, 64, 67, 72, 79};

class Scene {
public:
    explicit Scene(int program) : engine(factoryBank()), left(kBlock), right(kBlock) {
        engine.setSampleRate(kRate);
        engine.reset();
        engine.refreshParameters();
        engine.setProgram(program);
    }

    // One block; the peak magnitude of both channels.
    float block() {
        float* outputs[2] = {left.data(), right.data()};
        engine.render(kBlock, outputs);
        float peak = 0.0f;
        for (int i = 0; i < kBlock; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        return peak;
    }
    void press() {
        for (int8_t key : kChord) engine.noteOn(key, 100, 0);
        for (int i = 0; i < 26; ++i) block();  // 0.3 s: past the attacks
    }
    void release() {
        for (int8_t key : kChord) engine.noteOff(key, 0, 0);
    }
    // Released notes, rendered (untimed) until the output is below `level`.
    void tailBelow(float level) {
        engine.reset();
        press();
        release();
        for (int i = 0; i < 20000 && block() >= level; ++i) {
        }
    }

    SynthEngine engine;
    std::vector<float> left, right;
};

void perFrame(benchmark::State& state) {
    state.counters["ns/frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Playing(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    s.press();
    for (auto _ : state) benchmark::DoNotOptimize(s.block());
    perFrame(state);
}

// From the note-offs to silence (or 20 s), over and over.
void tail(benchmark::State& state, float from) {
    Scene s(static_cast<int>(state.range(0)));
    s.tailBelow(from);
    long blocks = 0;
    for (auto _ : state) {
        const float peak = s.block();
        if (peak == 0.0f || ++blocks > 1700) {
            state.PauseTiming();
            s.tailBelow(from);
            blocks = 0;
            state.ResumeTiming();
        }
    }
    perFrame(state);
}
void BM_Tail(benchmark::State& state) { tail(state, 1e30f); }
void BM_DeepTail(benchmark::State& state) { tail(state, 1e-3f); }

void BM_Silence(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    s.press();
    s.release();
    for (int i = 0; i < 20000 && (s.block() != 0.0f || s.engine.chorusStage().chorusTail != 0); ++i) {
    }
    for (auto _ : state) benchmark::DoNotOptimize(s.block());
    perFrame(state);
}

// Programs: the first, two pads with long releases, and a resonant pad.
#define TARVIK_TAIL_BENCH(name) \
    BENCHMARK(name)->ArgName("program")->Arg(0)->Arg(3)->Arg(7)->Arg(41)->Unit(benchmark::kMicrosecond)
TARVIK_TAIL_BENCH(BM_Playing);
TARVIK_TAIL_BENCH(BM_Tail);
TARVIK_TAIL_BENCH(BM_DeepTail);
TARVIK_TAIL_BENCH(BM_Silence);

}  // namespace
