// Cost of a plug-in instance: creating one through the entry point with a
// sample rate (after the first, which also builds the shared tables), and
// the memory it holds: the VST face and its instrument core plus everything
// they allocate. The
// wave ROMs and the shared tables are static data, not counted.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "FactoryBank.h"
#include "HostCallback.h"
#include "ParameterTable.h"
#include "VstAbi.h"
#include "VstXSynth.h"

namespace {

// Bytes handed out by operator new minus those given back, whoever asked.
std::atomic<long long> liveBytes{0};

AEffect* openInstance(float rate) {
    AEffect* effect = shellEntry(&hostkit::versionCallback);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, rate);
    effect->dispatcher(effect, effSetBlockSize, 0, 512, nullptr, 0.0f);
    return effect;
}

void closeInstance(AEffect* effect) { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); }

void BM_PluginCreateAndSetRate(benchmark::State& state) {
    closeInstance(openInstance(44100.0f));  // the first instance builds the shared tables
    for (auto _ : state) {
        AEffect* effect = openInstance(48000.0f);
        benchmark::DoNotOptimize(effect);
        state.PauseTiming();
        closeInstance(effect);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PluginCreateAndSetRate)->Unit(benchmark::kMillisecond);

// Heap bytes one engine holds after a rate change, apart from the rest of the instrument.
long long engineHeap(float rate) {
    const long long before = liveBytes.load();
    auto* engine = new SynthEngine(factoryBank());
    engine->setSampleRate(rate);
    const long long heap = liveBytes.load() - before - static_cast<long long>(sizeof(SynthEngine));
    delete engine;
    return heap;
}

// Reports the memory of one open instance as counters (bytes): the objects
// (the face and its instrument) and the heap they hold, each with its big parts; "heap:
// other" is what none of the listed parts explains. The timing is meaningless.
void BM_InstanceMemory(benchmark::State& state) {
    constexpr float kRate = 96000.0f;
    closeInstance(openInstance(44100.0f));
    constexpr long long kObjects = static_cast<long long>(sizeof(VstXSynth) + sizeof(Instrument));
    long long heap = 0;
    for (auto _ : state) {
        const long long before = liveBytes.load();
        AEffect* effect = openInstance(kRate);
        heap = liveBytes.load() - before - kObjects;
        closeInstance(effect);
    }
    const long long engine = engineHeap(kRate);
    const long long ring = CommandRing::kCapacity;
    const long long notes = static_cast<long long>(sizeof(QueuedEvent)) * kEventQueueCapacity;
    const long long chunk = kChunkSize;
    const long long scratch = 2LL * kAccumulatePiece * static_cast<long long>(sizeof(float));
    const auto report = [&state](const char* name, long long bytes) {
        state.counters[name] = static_cast<double>(bytes);
    };
    report("total", heap + kObjects);
    report("object", kObjects);
    report("object: face", sizeof(VstXSynth));
    report("object: engine", sizeof(SynthEngine));
    report("object: shadow bank", sizeof(ProgramRecord) * kNumPrograms);
    report("heap", heap);
    report("heap: engine", engine);
    report("heap: command ring", ring);
    report("heap: note queue", notes);
    report("heap: chunk buffer", chunk);
    report("heap: accumulate scratch", scratch);
    report("heap: other", heap - engine - ring - notes - chunk - scratch);
}
BENCHMARK(BM_InstanceMemory)->Iterations(1);

}  // namespace

// Counting allocator for the whole benchmark program. The size is kept in a
// header in front of each block so frees can be counted too.
namespace {
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* countedAlloc(std::size_t size) {
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    liveBytes += static_cast<long long>(size);
    return static_cast<char*>(block) + kHeader;
}

void countedFree(void* p) noexcept {
    if (p == nullptr) return;
    void* block = static_cast<char*>(p) - kHeader;
    liveBytes -= static_cast<long long>(*static_cast<std::size_t*>(block));
    std::free(block);
}
}  // namespace

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void operator delete(void* p) noexcept { countedFree(p); }
void operator delete[](void* p) noexcept { countedFree(p); }
void operator delete(void* p, std::size_t) noexcept { countedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { countedFree(p); }
