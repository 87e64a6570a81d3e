// Golden renders: a fixed MIDI script played through the plug-in's dispatcher
// for every factory program (and a few settings no program reaches yet) at
// several sample rates and block sizes. Each render is hashed (FNV-1a 64 over
// the bits of every left and right sample, frame by frame) and compared with
// golden-hashes.txt beside this file, so any change that moves a single
// sample shows here.
//
// Regenerating the table is a deliberate act, reviewed like code, with the
// reason in the commit message (a redesigned program, an intended change of
// the sound): run
//     tarvik_golden_tests --regenerate
// from the build directory; it rewrites the checked-in file in the source tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SynthEngine.h"
#include "TestHost.h"

namespace {

const double kRates[] = {44100.0, 48000.0, 96000.0, 22050.0};
const int kBlocks[] = {64, 256, 1000};
constexpr double kScriptSeconds = 1.4;

// A render case: a program, plus settings applied after selecting it.
struct Case {
    std::string name;
    int program;
    std::vector<std::pair<int, float>> settings;
};

std::vector<Case> cases() {
    using namespace param;
    std::vector<Case> all;
    for (int p = 0; p < kNumPrograms; ++p) {
        char name[8];
        std::snprintf(name, sizeof name, "p%02d", p);
        all.push_back({name, p, {}});
    }
    // Paths the bank does not reach yet: single voices and 20 of them, a wet
    // chorus with feedback, noise through a resonant inverted filter, deep
    // modulation with a delay and retriggering.
    // clang-format off
    all.push_back({"single-20", 0, {{kDualVoice, 0.0f}, {kPolyphony, 0.20f}}});
    all.push_back({"chorus", 0, {{kChorus, 1.0f}, {kChDly, 0.3f}, {kChFbk, 0.6f}, {kChMod, 1.0f}}});
    all.push_back({"noise-res", 0, {{kNoise, 1.0f}, {kFltRes, 0.9f}, {kFiltInv, 1.0f}, {kFltEg, 1.0f},
                                    {kFltKbt, 1.0f}}});
    all.push_back({"modulation", 0, {{kModFrq, 0.7f}, {kModDelay, 0.1f}, {kModDco, 1.0f}, {kModVcf, 1.0f},
                                     {kTrigger, 1.0f}, {kPanOsc1, 0.9f}}});
    // clang-format on
    return all;
}

// What happens when, in seconds from the start.
struct Step {
    double at;
    enum Kind { kMidi, kParameter } kind;
    unsigned char status, data1, data2;  // kMidi
    int index = 0;                       // kParameter
    float value = 0.0f;
};

const std::vector<Step>& script() {
    static const std::vector<Step> steps = {
        {0.000, Step::kMidi, 0x90, 60, 100},
        {0.010, Step::kMidi, 0x90, 64, 80},
        {0.010, Step::kMidi, 0x91, 67, 127},  // same frame, another channel
        {0.100, Step::kMidi, 0xB0, 1, 90},    // mod wheel
        {0.150, Step::kMidi, 0xE0, 0, 80},    // bend up
        {0.300, Step::kMidi, 0x90, 48, 60},
        {0.300, Step::kMidi, 0x80, 64, 0},
        {0.400, Step::kMidi, 0xE0, 0, 64},  // bend back to centre
        {0.450, Step::kMidi, 0x90, 72, 110},
        {0.450, Step::kMidi, 0x80, 72, 0},             // on and off at the same frame
        {0.500, Step::kParameter, 0, 0, 0, 20, 0.8f},  // Flt-Frq: cutoff glide
        {0.520, Step::kParameter, 0, 0, 0, 46, 0.6f},  // Ch-Dly: chorus crossfade
        {0.600, Step::kMidi, 0x80, 60, 0},
        {0.600, Step::kMidi, 0x90, 67, 0},  // note-on with velocity 0
        {0.600, Step::kMidi, 0x80, 48, 0},
        {0.650, Step::kMidi, 0x90, 36, 100},
        {0.650, Step::kMidi, 0x90, 84, 30},
        {0.800, Step::kMidi, 0xB0, 1, 0},
        {0.900, Step::kMidi, 0x80, 36, 0},
        {0.900, Step::kMidi, 0x80, 84, 0},
    };
    return steps;
}

uint64_t fnv1a(uint64_t hash, uint32_t bits) {
    for (int b = 0; b < 4; ++b) {
        hash ^= (bits >> (8 * b)) & 0xFFu;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

uint64_t renderHash(const Case& c, double rate, int block) {
    TestHost host(static_cast<float>(rate));
    host.dispatch(effSetBlockSize, 0, block);
    host.dispatch(effSetProgram, 0, c.program);
    for (const auto& [index, value] : c.settings) host.effect->setParameter(host.effect, index, value);
    host.dispatch(effMainsChanged, 0, 1);

    const auto total = static_cast<long>(kScriptSeconds * rate);
    const std::vector<Step>& steps = script();
    size_t next = 0;
    uint64_t hash = 0xcbf29ce484222325ull;
    std::vector<float> left, right;
    for (long start = 0; start < total; start += block) {
        const int frames = static_cast<int>(std::min<long>(block, total - start));
        std::vector<TestHost::Midi> midi;
        for (; next < steps.size(); ++next) {
            const Step& s = steps[next];
            const auto frame = static_cast<long>(s.at * rate);
            if (frame >= start + frames) break;
            if (s.kind == Step::kParameter)
                host.effect->setParameter(host.effect, s.index, s.value);  // before the block it falls in
            else
                midi.push_back({s.status, s.data1, s.data2, static_cast<VstInt32>(frame - start)});
        }
        if (!midi.empty()) host.sendMidi(midi);
        left.assign(static_cast<size_t>(frames), 1.0f);  // replacing must overwrite
        right.assign(static_cast<size_t>(frames), 1.0f);
        host.render(left, right);
        for (int j = 0; j < frames; ++j) {
            uint32_t l, r;
            std::memcpy(&l, &left[static_cast<size_t>(j)], 4);
            std::memcpy(&r, &right[static_cast<size_t>(j)], 4);
            hash = fnv1a(fnv1a(hash, l), r);
        }
    }
    return hash;
}

std::string key(const std::string& name, double rate, int block) {
    return name + " " + std::to_string(static_cast<long>(rate)) + " " + std::to_string(block);
}

std::string hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

std::map<std::string, std::string> loadTable() {
    std::map<std::string, std::string> table;
    std::ifstream in(TARVIK_GOLDEN_TABLE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, rate, block, hash;
        if (fields >> name >> rate >> block >> hash) table[name + " " + rate + " " + block] = hash;
    }
    return table;
}

int regenerate() {
    std::ofstream out(TARVIK_GOLDEN_TABLE);
    out << "# Golden render hashes: case, sample rate, block size, FNV-1a 64 of the output.\n"
           "# Written by `tarvik_golden_tests --regenerate` (see GoldenRenderTest.cpp); regenerate\n"
           "# only for an intended change of the sound, and say why in the commit.\n";
    for (const Case& c : cases())
        for (double rate : kRates)
            for (int block : kBlocks)
                out << key(c.name, rate, block) << " " << hex(renderHash(c, rate, block)) << "\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "could not write %s\n", TARVIK_GOLDEN_TABLE);
        return 1;
    }
    std::printf("wrote %s\n", TARVIK_GOLDEN_TABLE);
    return 0;
}

class GoldenRender : public ::testing::TestWithParam<Case> {};

void expectCheckedInHashes(const Case& c) {
    static const std::map<std::string, std::string> table = loadTable();
    ASSERT_FALSE(table.empty()) << "no golden table at " << TARVIK_GOLDEN_TABLE;
    for (double rate : kRates)
        for (int block : kBlocks) {
            const std::string k = key(c.name, rate, block);
            const auto found = table.find(k);
            ASSERT_NE(found, table.end()) << "no golden hash for " << k;
            EXPECT_EQ(hex(renderHash(c, rate, block)), found->second) << k;
        }
}

TEST_P(GoldenRender, MatchesTheCheckedInHashes) { expectCheckedInHashes(GetParam()); }

// The render's SSE2 paths, where the processor would run wider ones.
TEST_P(GoldenRender, MatchesTheCheckedInHashesWithoutWideVectors) {
    allowWideVectors(false);
    expectCheckedInHashes(GetParam());
    allowWideVectors(true);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenRender, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--regenerate") == 0) return regenerate();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
