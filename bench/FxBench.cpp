// Cost of the filter stage and the chorus alone (playing and ringing out a
// tail), and of the whole engine idle and playing 16 voices, at 44100 Hz in
// 256-frame slices.
#include <benchmark/benchmark.h>

#include <vector>

#include "FactoryBank.h"
#include "SynthEngine.h"
#include "Tables.h"

namespace {

constexpr int kBlock = 256;

struct Buffers {
    std::vector<float> left, right;
    Buffers() : left(kBlock), right(kBlock) {
        for (int j = 0; j < kBlock; ++j)
            left[j] = right[j] = 0.25f * static_cast<float>((j % 100) - 50) / 50.0f;
    }
    float* outputs[2] = {nullptr};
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
void chorusOn(SynthEngine& engine) {
    engine.setParameter(param::kChorus, 1.0f);
    engine.setParameter(param::kChDly, 0.3f);
    engine.setParameter(param::kChFbk, 0.6f);
    engine.setParameter(param::kChMod, 1.0f);
}

// Both channel passes with EG3 open, noise on and the cutoff swept by the
// generator, on program 0's filter settings.
void BM_FilterStage(benchmark::State& state) {
    SynthEngine engine(factoryBank());
    FilterStage filter = engine.filterStage();
    filter.eg3State.phase = Releasing;
    filter.eg3State.level = 0.8f;
    filter.eg3.releaseRate = 0.0f;
    filter.noiseLevel = 0.5f / 32768.0f;
    ModulationGenerator generator = engine.modulationGenerator();
    generator.mgToCutoff = 0.5f;
    generator.mgFrequency = 5.0f;
    std::vector<float> modulation(kBlock);
    generator.generate(kBlock, modulation.data(), 0.0f);
    FilterInputs in = engine.filterInputs(0.3f, 0.0f);
    in.velocityAmp = 1.0f;
    in.mgToCutoff = generator.mgToCutoff;
    Buffers io;
    for (auto _ : state) {
        filter.process(0, kBlock, kBlock, io.left.data(), io.right.data(), modulation.data(), in);
        benchmark::ClobberMemory();
    }
    framesCounter(state);
}
BENCHMARK(BM_FilterStage);

// The chorus block with program 0's chorus turned fully wet (chorusOn);
// tail: no input any more, its echoes still ringing.
void BM_Chorus(benchmark::State& state, bool tail) {
    SynthEngine engine(factoryBank());
    chorusOn(engine);
    const Chorus& mapped = engine.chorusStage();
    Chorus chorus;
    chorus.setSampleRate(44100.0f);
    chorus.setTriangle(sharedTables().triangle);
    chorus.chorusDelay = mapped.chorusDelay;
    chorus.chorusModDepth = mapped.chorusModDepth;
    chorus.chorusDryGain = mapped.chorusDryGain;
    chorus.chorusWetGain = mapped.chorusWetGain;
    chorus.chorusFeedback = mapped.chorusFeedback;
    chorus.chorusLfoInc = mapped.chorusLfoInc;
    Buffers io;
    for (auto _ : state) {
        if (tail) chorus.chorusTail = 1;
        chorus.process(kBlock, io.left.data(), io.right.data(), !tail);
        chorus.endSlice();
        benchmark::ClobberMemory();
    }
    framesCounter(state);
}
BENCHMARK_CAPTURE(BM_Chorus, playing, false);
BENCHMARK_CAPTURE(BM_Chorus, tail, true);

enum class Load { idle, voices16 };

// The whole engine: nothing playing, or 16 held notes.
void BM_Engine(benchmark::State& state, Load load) {
    SynthEngine engine(factoryBank());
    chorusOn(engine);
    engine.setPolyphony(20);
    engine.setParameter(param::kDualVoice, 0.0f);  // one record per note
    if (load == Load::voices16)
        for (int i = 0; i < 16; ++i) engine.noteOn(static_cast<int8_t>(40 + i), 100, 0);
    Buffers io;
    engine.render(kBlock, io.pointers());
    for (auto _ : state) {
        engine.render(kBlock, io.pointers());
        benchmark::ClobberMemory();
    }
    framesCounter(state);
}
BENCHMARK_CAPTURE(BM_Engine, idle, Load::idle);
BENCHMARK_CAPTURE(BM_Engine, voices16, Load::voices16);

}  // namespace
