#include "Bench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int32_t kBlock = 256;
constexpr int kFirstKey = 40;
constexpr unsigned char kVelocity = 100;
constexpr VstInt32 kDualVoice = 42, kPolyphony = 65;

// The MIDI of one block: every second, the notes start at its first frame and
// are released 0.75 s later.
std::vector<MidiMessage> blockEvents(long from, long second, long hold, int voices) {
    std::vector<MidiMessage> messages;
    for (long at = from; at < from + kBlock; ++at) {
        const long inSecond = at % second;
        if (inSecond != 0 && inSecond != hold) continue;
        const unsigned char status = inSecond == 0 ? 0x90 : 0x80;
        for (int v = 0; v < voices; ++v)
            messages.push_back({static_cast<int32_t>(at - from), status,
                                static_cast<unsigned char>(kFirstKey + v),
                                static_cast<unsigned char>(status == 0x90 ? kVelocity : 0)});
    }
    return messages;
}

}  // namespace

std::string runBench(PluginEntry entry, const BenchSettings& settings, std::string& line) {
    if (!(settings.rate >= 8000.0f && settings.rate <= 192000.0f) || settings.voices < 1 ||
        settings.voices > 20 || !(settings.seconds > 0.0 && settings.seconds <= 600.0))
        return "bench: rate 8000..192000, 1..20 voices, 0..600 seconds";
    Instance instance(entry, settings.rate, kBlock);
    if (!instance.ok()) return "the entry point returned no effect";
    AEffect& fx = instance.aeffect();
    // Program 0 with Dual Voice off and the polyphony the peer bench gives.
    instance.dispatch(effSetProgram, 0, 0);
    fx.setParameter(&fx, kDualVoice, 0.0f);
    fx.setParameter(&fx, kPolyphony, settings.voices > 16 ? 0.20f : 0.16f);
    instance.dispatch(effStartProcess);

    std::vector<float> left(kBlock), right(kBlock);
    const long second = static_cast<long>(settings.rate), hold = static_cast<long>(0.75 * settings.rate);
    for (long at = 0; at < second; at += kBlock) instance.render(left.data(), right.data(), kBlock);

    using Clock = std::chrono::steady_clock;
    const long frames = static_cast<long>(settings.seconds * settings.rate);
    Clock::duration busy{};
    float peak = 0.0f;
    long done = 0;
    for (; done < frames; done += kBlock) {
        instance.sendMidi(blockEvents(done, second, hold, settings.voices));
        const Clock::time_point before = Clock::now();
        instance.render(left.data(), right.data(), kBlock);
        busy += Clock::now() - before;
        for (int32_t j = 0; j < kBlock; ++j) peak = std::max({peak, std::fabs(left[j]), std::fabs(right[j])});
    }
    instance.dispatch(effStopProcess);

    const double seconds = std::chrono::duration<double>(busy).count();
    if (!(seconds > 0.0)) return "bench: the clock did not advance";
    char text[128];
    std::snprintf(text, sizeof text, "%.0f %d %.1f %.1f %.3f", static_cast<double>(settings.rate),
                  settings.voices, seconds * 1e9 / static_cast<double>(done),
                  static_cast<double>(done) / settings.rate / seconds, static_cast<double>(peak));
    line = text;
    return "";
}
