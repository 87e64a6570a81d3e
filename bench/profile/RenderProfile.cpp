// A fixed engine workload for instruction-count profiling, which (unlike
// timing) repeats exactly from run to run:
//     valgrind --tool=callgrind build/bench/tarvik-render-profile [voices] [seconds] [rate] [sse2]
// Factory program 0, Dual Voice off, `voices` held notes (keys 40 upward),
// blocks of 256 frames; the notes start together and are released after 0.75
// of every second, as in bench/compare-peers. A fourth argument "sse2" keeps
// the render off its AVX2 paths.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FactoryBank.h"
#include "SynthEngine.h"

int main(int argc, char** argv) {
    const int voices = argc > 1 ? std::atoi(argv[1]) : 16;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
    const double rate = argc > 3 ? std::atof(argv[3]) : 44100.0;
    constexpr int kBlock = 256;
    if (argc > 4 && std::strcmp(argv[4], "sse2") == 0) allowWideVectors(false);

    auto engine = std::make_unique<SynthEngine>(factoryBank());
    engine->setSampleRate(rate);
    engine->reset();
    engine->refreshParameters();
    engine->setPolyphony(20);
    engine->setParameter(param::kDualVoice, 0.0f);

    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[2] = {left.data(), right.data()};
    const long frames = static_cast<long>(seconds * rate);
    const long second = static_cast<long>(rate), hold = static_cast<long>(0.75 * rate);
    double sum = 0.0;
    for (long at = 0; at < frames; at += kBlock) {
        // Notes change at block starts only: this measures rendering, not slicing.
        const long inSecond = at % second;
        if (inSecond < kBlock)
            for (int v = 0; v < voices; ++v) engine->noteOn(static_cast<int8_t>(40 + v), 100, 0);
        if (inSecond >= hold && inSecond < hold + kBlock)
            for (int v = 0; v < voices; ++v) engine->noteOff(static_cast<int8_t>(40 + v), 0, 0);
        engine->render(kBlock, outputs);
        for (int j = 0; j < kBlock; ++j) sum += left[j] + right[j];
    }
    std::printf("%ld frames, checksum %.9g\n", frames, sum);
    return 0;
}
