#include "RenderSuite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kPrograms = 96;
constexpr float kRates[] = {44100.0f, 48000.0f, 96000.0f};
constexpr int32_t kBlockSizes[] = {64, 512, 1000};
constexpr double kSeconds = 0.25;

struct ScriptEvent {
    double ms;
    unsigned char status, data1, data2;
};

// Chords over two channels, a note-off as velocity 0, the mod wheel, bends,
// and controllers that remap the filter and the modulation rate mid-note.
constexpr ScriptEvent kScript[] = {
    {5.0, 0x90, 60, 100},  {30.0, 0x90, 64, 70}, {31.0, 0x91, 67, 127},  {60.0, 0xB0, 1, 80},
    {80.0, 0xE0, 0, 80},   {90.0, 0xB0, 36, 30}, {100.0, 0xB0, 82, 100}, {120.0, 0x80, 60, 0},
    {130.0, 0x90, 64, 0},  {160.0, 0xE0, 0, 64}, {170.0, 0x90, 48, 90},  {200.0, 0x81, 67, 0},
    {220.0, 0x80, 48, 64},
};

int32_t framesAt(float rate) { return static_cast<int32_t>(rate * kSeconds); }
int64_t frameOf(double ms, float rate) { return static_cast<int64_t>(ms * rate / 1000.0); }

struct Segment {
    int program;
    float rate;
    int32_t blockSize;
};

template <typename Visit>
bool forEachSegment(Visit visit) {
    for (int program = 0; program < kPrograms; ++program)
        for (float rate : kRates)
            for (int32_t block : kBlockSizes)
                if (!visit(Segment{program, rate, block})) return false;
    return true;
}

void putFloat(unsigned char* out, float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(u >> (8 * i));
}

float getFloat(const unsigned char* in) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(in[i]) << (8 * i);
    float v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// Interleaved little-endian stereo of one segment.
bool renderSegment(SuitePlayer& player, const Segment& s, std::vector<unsigned char>& bytes) {
    if (!player.begin(s.program, s.rate, s.blockSize)) return false;
    const int32_t total = framesAt(s.rate);
    bytes.assign(static_cast<size_t>(total) * 8, 0);
    std::vector<float> left(s.blockSize), right(s.blockSize);
    for (int32_t start = 0; start < total; start += s.blockSize) {
        const int32_t frames = std::min(s.blockSize, total - start);
        std::vector<MidiMessage> midi;
        for (const ScriptEvent& e : kScript) {
            const int64_t at = frameOf(e.ms, s.rate);
            if (at >= start && at < start + frames)
                midi.push_back({static_cast<int32_t>(at - start), e.status, e.data1, e.data2});
        }
        // Replacing output must overwrite whatever the host buffers held.
        std::fill(left.begin(), left.end(), 1234.5f);
        std::fill(right.begin(), right.end(), -1234.5f);
        player.block(midi, left.data(), right.data(), frames);
        for (int32_t j = 0; j < frames; ++j) {
            putFloat(&bytes[(static_cast<size_t>(start + j) * 2) * 4], left[j]);
            putFloat(&bytes[(static_cast<size_t>(start + j) * 2 + 1) * 4], right[j]);
        }
    }
    player.end();
    return true;
}

// The VST 2.4 plug-in: a fresh instance for each segment.
class VstPlayer final : public SuitePlayer {
public:
    explicit VstPlayer(PluginEntry entry) : entry(entry) {}
    bool begin(int program, float rate, int32_t blockSize) override {
        plugin = std::make_unique<Instance>(entry, rate, blockSize);
        if (!plugin->ok()) return false;
        plugin->dispatch(effSetProgram, 0, program);
        return true;
    }
    void block(const std::vector<MidiMessage>& midi, float* left, float* right, int32_t frames) override {
        plugin->sendMidi(midi);
        plugin->render(left, right, frames);
    }
    void end() override { plugin.reset(); }

private:
    PluginEntry entry;
    std::unique_ptr<Instance> plugin;
};

std::string describe(const Segment& s) {
    char text[96];
    std::snprintf(text, sizeof text, "program %d, rate %.0f, block %d", s.program, s.rate, s.blockSize);
    return text;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::string writeRenderSuite(PluginEntry entry, const std::string& path) {
    VstPlayer player(entry);
    return writeRenderSuite(player, path);
}

std::string writeRenderSuite(SuitePlayer& player, const std::string& path) {
    File out(std::fopen(path.c_str(), "wb"));
    if (!out) return "cannot write " + path;
    std::vector<unsigned char> bytes;
    std::string failure;
    forEachSegment([&](const Segment& s) {
        if (!renderSegment(player, s, bytes)) {
            failure = "the plug-in could not be made for " + describe(s);
            return false;
        }
        if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size()) {
            failure = "short write to " + path;
            return false;
        }
        return true;
    });
    if (failure.empty() && std::fflush(out.get()) != 0) failure = "short write to " + path;
    return failure;
}

std::string compareRenderSuites(const std::string& pathA, const std::string& pathB) {
    File a(std::fopen(pathA.c_str(), "rb"));
    File b(std::fopen(pathB.c_str(), "rb"));
    if (!a) return "cannot read " + pathA;
    if (!b) return "cannot read " + pathB;
    std::string first;
    long long differing = 0, samples = 0;
    double maxDifference = 0.0;
    std::vector<unsigned char> bytesA, bytesB;
    const bool complete = forEachSegment([&](const Segment& s) {
        const size_t size = static_cast<size_t>(framesAt(s.rate)) * 8;
        bytesA.resize(size);
        bytesB.resize(size);
        if (std::fread(bytesA.data(), 1, size, a.get()) != size ||
            std::fread(bytesB.data(), 1, size, b.get()) != size) {
            first = "a file ends before " + describe(s);
            return false;
        }
        for (size_t i = 0; i < size; i += 4, ++samples) {
            if (std::memcmp(&bytesA[i], &bytesB[i], 4) == 0) continue;
            const float x = getFloat(&bytesA[i]), y = getFloat(&bytesB[i]);
            ++differing;
            const double d = std::fabs(static_cast<double>(x) - y);
            if (!(d <= maxDifference)) maxDifference = d;  // NaN counts as the largest
            if (first.empty()) {
                char text[160];
                std::snprintf(text, sizeof text, "%s, frame %zu, %s: %.9g against %.9g", describe(s).c_str(),
                              i / 8, (i / 4) % 2 == 0 ? "left" : "right", x, y);
                first = text;
            }
        }
        return true;
    });
    if (!complete) return first;
    if (std::fgetc(a.get()) != EOF || std::fgetc(b.get()) != EOF) return "a file is longer than the suite";
    if (differing == 0) return "";
    char summary[128];
    std::snprintf(summary, sizeof summary, " (%lld of %lld samples differ, by at most %.3g)", differing,
                  samples, maxDifference);
    return "first difference at " + first + summary;
}
