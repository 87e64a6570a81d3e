// Cost of the filter stage and the chorus alone, and of the whole engine idle,
// ringing out a chorus tail and playing 16 voices, at 44100 Hz in 256-frame slices.
#include <benchmark/benchmark.h>

#include <vector>

#include "FactoryBank.h"
#include "Tarvik850.h"

namespace {

constexpr int kBlock = 256;

struct Buffers {
    std::vector<float> left, right;
    Buffers() : left(kBlock), right(kBlock) {
        for (int j = 0; j < kBlock; ++j)
            left[j] = right[j] = 0.25f * static_cast<float>((j % 100) - 50) / 50.0f;
    }
    float* outputs[2] = {nullptr, nullptr};
    float* const* pointers() {
        outputs[0] = left.data();
        outputs[1] = right.data();
        return outputs;
    }
};

void framesCounter(benchmark::State& state) {
    state.counters["ns/frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Program 0 with the chorus fully wet, deep sweep and feedback.
void chorusOn(Tarvik850& engine) {
    engine.setParameter(param::kChorus, 1.0f);
    engine.setParameter(param::kChDly, 0.3f);
    engine.setParameter(param::kChFbk, 0.6f);
    engine.setParameter(param::kChMod, 1.0f);
}

// Both channel passes with EG3 open, noise on and the cutoff swept by the generator.
void BM_FilterStage(benchmark::State& state) {
    Tarvik850 engine(factoryBank());
    engine.filter.eg3State.phase = Releasing;
    engine.filter.eg3State.level = 0.8f;
    engine.filter.eg3.releaseRate = 0.0f;
    engine.filter.noiseLevel = 0.5f / 32768.0f;
    engine.lastVelocityAmp = 1.0f;
    engine.modulation.mgToCutoff = 0.5f;
    engine.modulation.mgFrequency = 5.0f;
    std::vector<float> modulation(kBlock);
    engine.modulation.generate(kBlock, modulation.data(), engine.lastVelocity);
    Buffers io;
    for (auto _ : state) {
        engine.filter.process(0, kBlock, kBlock, io.left.data(), io.right.data(), modulation.data(),
                              engine.filterInputs(0.3f, 0.0f));
        benchmark::ClobberMemory();
    }
    framesCounter(state);
}
BENCHMARK(BM_FilterStage);

void BM_Chorus(benchmark::State& state) {
    Tarvik850 engine(factoryBank());
    chorusOn(engine);
    Buffers io;
    for (auto _ : state) {
        engine.chorus.process(kBlock, io.left.data(), io.right.data(), true);
        engine.chorus.chorusDelayCurrent = engine.chorus.chorusDelay;
        benchmark::ClobberMemory();
    }
    framesCounter(state);
}
BENCHMARK(BM_Chorus);

enum class Load { idle, chorusTail, voices16 };

// The whole engine: nothing playing, a chorus tail kept ringing, or 16 held notes.
void BM_Engine(benchmark::State& state, Load load) {
    Tarvik850 engine(factoryBank());
    chorusOn(engine);
    engine.setPolyphony(20);
    engine.setParameter(param::kDualVoice, 0.0f);  // one record per note
    if (load == Load::voices16)
        for (int i = 0; i < 16; ++i) engine.noteOn(static_cast<int8_t>(40 + i), 100, 0);
    Buffers io;
    engine.render(kBlock, io.pointers());
    for (auto _ : state) {
        if (load == Load::chorusTail) engine.chorus.chorusTail = 1;
        engine.render(kBlock, io.pointers());
        benchmark::ClobberMemory();
    }
    framesCounter(state);
}
BENCHMARK_CAPTURE(BM_Engine, idle, Load::idle);
BENCHMARK_CAPTURE(BM_Engine, chorusTail, Load::chorusTail);
BENCHMARK_CAPTURE(BM_Engine, voices16, Load::voices16);

}  // namespace
