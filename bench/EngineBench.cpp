// Render cost of the engine: per frame and per voice-frame at 44100 Hz, and
// 20 voices at 96000 Hz (as a share of one core).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "FactoryBank.h"
#include "SynthEngine.h"

namespace {

constexpr double kRate = 44100.0;

// A program-0 engine holding `voices` notes, filter and chorus running.
std::unique_ptr<SynthEngine> makePlayingEngine(int voices, double rate = kRate) {
    auto engine = std::make_unique<SynthEngine>(factoryBank());
    engine->setSampleRate(rate);
    engine->reset();
    engine->refreshParameters();
    engine->setPolyphony(20);
    engine->setParameter(param::kDualVoice, 0.0f);  // one record per note
    for (int i = 0; i < voices; ++i) engine->noteOn(static_cast<int8_t>(40 + i), 100, 0);
    return engine;
}

// wide: 1 lets the render take its AVX2 paths where the processor has them, 0 keeps it to SSE2.
void BM_Render(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    const bool wide = allowWideVectors(state.range(2) != 0);
    if (state.range(2) != 0 && !wide) {
        state.SkipWithError("no AVX2 path on this processor");
        return;
    }
    auto engine = makePlayingEngine(voices);
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    float* outputs[2] = {left.data(), right.data()};
    engine->render(block, outputs);  // start the notes
    for (auto _ : state) {
        engine->render(block, outputs);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    allowWideVectors(true);
    const double frames = static_cast<double>(state.iterations()) * block;
    state.counters["ns/frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns/voice-frame"] =
        benchmark::Counter(frames * voices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Render)
    ->ArgNames({"voices", "block", "wide"})
    ->ArgsProduct({{1, 8, 16, 20}, {64, 256, 1024}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

void BM_Render96k(benchmark::State& state) {
    constexpr int kBlock = 256;
    constexpr double kHighRate = 96000.0;
    auto engine = makePlayingEngine(20, kHighRate);
    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[2] = {left.data(), right.data()};
    engine->render(kBlock, outputs);
    for (auto _ : state) {
        engine->render(kBlock, outputs);
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["ns/frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of CPU per second of audio, in per cent of one core.
    state.counters["% of a core"] = benchmark::Counter(
        frames / kHighRate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Render96k)->Unit(benchmark::kMicrosecond);

// A ROM mix change rebuilds both oscillators' wave buffers.
void BM_RomMixChange(benchmark::State& state) {
    SynthEngine engine(factoryBank());
    float x = 0.0f;
    for (auto _ : state) {
        engine.setParameter(param::kOsc1Mix, x);
        x = x > 0.5f ? 0.0f : 0.7f;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RomMixChange)->Unit(benchmark::kMicrosecond);

void BM_CreateAndSetRate(benchmark::State& state) {
    for (auto _ : state) {
        auto engine = std::make_unique<SynthEngine>(factoryBank());
        engine->setSampleRate(48000.0);
        engine->reset();
        engine->refreshParameters();
        benchmark::DoNotOptimize(engine.get());
    }
}
BENCHMARK(BM_CreateAndSetRate)->Unit(benchmark::kMicrosecond);

}  // namespace
