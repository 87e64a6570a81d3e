// The designed factory bank: the value rules every row keeps, that the
// programs are distinct sounds, and a render of each program's audition
// (the phrase of tools/bank-sheet/make-auditions.py) through the dispatcher:
// it sounds, stays finite, is balanced against the rest of the bank and
// decays to exact silence; and each designed program's full chord leaves
// headroom. Names and the three given rows are checked in ProgramsTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AudioAnalysis.h"
#include "FactoryBank.h"
#include "TestHost.h"

namespace {

bool isGivenProgram(int p) { return p == 0 || p == 2 || p == 5; }

TEST(FactoryBank, ValuesKeepTheBankRules) {
    const ProgramRecord* bank = factoryBank();
    for (int p = 0; p < kNumPrograms; ++p)
        for (int v = 0; v < kHostParamCount; ++v) {
            const float x = bank[p].values[v];
            const bool frozenSlope = v == 29 && (p == 36 || p == 50);  // "EG3-Slp" of Glass Lead and Crystal
            if (frozenSlope) {
                EXPECT_EQ(x, 2.0f) << p;
            } else {
                EXPECT_TRUE(x >= 0.0f && x <= 1.0f) << p << ":" << v << " = " << x;
            }
            EXPECT_EQ(static_cast<float>(std::round(static_cast<double>(x) * 1000.0) / 1000.0), x)
                << p << ":" << v << " has more than three decimals";
            // The given rows keep their intermediate switch values; designed rows use 0 or 1.
            if (v >= 32 && v <= 42 && !isGivenProgram(p)) {
                EXPECT_TRUE(x == 0.0f || x == 1.0f) << p << ":" << v;
            }
        }
}

// Programs this many values apart or fewer are trims of one another.
constexpr int kTrimDistance = 5;

TEST(FactoryBank, ProgramsAreDistinctSounds) {
    const ProgramRecord* bank = factoryBank();
    int distinct = 0;
    for (int p = 0; p < kNumPrograms; ++p) {
        int nearest = kHostParamCount;
        for (int q = 0; q < kNumPrograms; ++q) {
            if (q == p) continue;
            int differing = 0;
            for (int v = 0; v < kHostParamCount; ++v) differing += bank[p].values[v] != bank[q].values[v];
            EXPECT_GT(differing, 0) << p << " and " << q << " are the same sound";
            nearest = std::min(nearest, differing);
        }
        distinct += nearest > kTrimDistance;
    }
    EXPECT_GE(distinct, 80);
}

// ---- Auditions -----------------------------------------------------------

constexpr double kRate = 44100.0;
constexpr VstInt32 kBlock = 512;
constexpr double kChordEnd = 2.75, kMelodyStart = 3.0, kBeat = 0.5, kGate = 0.45;
constexpr double kLastOff = kMelodyStart + 5 * kBeat + kGate;  // 5.95 s
constexpr double kSilenceWithin = 12.0;                        // seconds after the last note-off
constexpr double kLoudnessBand = 3.0;                          // LU around the designed programs' median
// The built-in meters agree with the bank sheet's (libebur128) within this.
constexpr double kMeterTolerance = 0.2;

// Each program's audition register, as the comment after its row says: b, m or h.
const char kRegisters[] =
    "mmmmhbbmmbmhhmhmhmmmmmmmmmmbmmhbbbbmhhhhmmbbmhbhmhhbbhmmhmmhbhmmmhmmmbmmmmmmmmbmhmmbmbmmhmbmmhbh";
static_assert(sizeof kRegisters == kNumPrograms + 1, "one register a program");

struct Phrase {
    int chord[3];
    int melody[6];
};
const Phrase& phraseFor(char reg) {
    static const Phrase bass{{36, 43, 48}, {36, 39, 43, 46, 43, 36}};
    static const Phrase mid{{60, 63, 67}, {67, 70, 72, 75, 72, 67}};
    static const Phrase high{{72, 75, 79}, {79, 82, 84, 87, 84, 79}};
    return reg == 'b' ? bass : reg == 'h' ? high : mid;
}

struct NoteEvent {
    long frame;
    unsigned char status, key, velocity;
};

std::vector<NoteEvent> auditionEvents(char reg) {
    const Phrase& phrase = phraseFor(reg);
    auto frame = [](double seconds) { return std::lround(seconds * kRate); };
    std::vector<NoteEvent> events;
    for (int key : phrase.chord) {
        events.push_back({0, 0x90, static_cast<unsigned char>(key), 100});
        events.push_back({frame(kChordEnd), 0x80, static_cast<unsigned char>(key), 64});
    }
    for (int i = 0; i < 6; ++i) {
        const double on = kMelodyStart + i * kBeat;
        events.push_back({frame(on), 0x90, static_cast<unsigned char>(phrase.melody[i]), 100});
        events.push_back({frame(on + kGate), 0x80, static_cast<unsigned char>(phrase.melody[i]), 64});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.frame < b.frame; });
    return events;
}

struct Stereo {
    audio::Signal left, right;
};

// The events, sorted by frame, rendered for `seconds` at `rate` in blocks of kBlock.
Stereo renderEvents(int program, double rate, const std::vector<NoteEvent>& events, double seconds) {
    TestHost host(static_cast<float>(rate));
    host.dispatch(effSetProgram, 0, program);
    const long total = std::lround(seconds * rate);
    Stereo out;
    std::vector<float> left(kBlock), right(kBlock);
    size_t next = 0;
    for (long start = 0; start < total; start += kBlock) {
        std::vector<TestHost::Midi> midi;
        for (; next < events.size() && events[next].frame < start + kBlock; ++next)
            midi.push_back({events[next].status, events[next].key, events[next].velocity,
                            static_cast<VstInt32>(events[next].frame - start)});
        if (!midi.empty()) host.sendMidi(midi);
        host.render(left, right);
        out.left.insert(out.left.end(), left.begin(), left.end());
        out.right.insert(out.right.end(), right.begin(), right.end());
    }
    return out;
}

Stereo renderAudition(int program) {
    return renderEvents(program, kRate, auditionEvents(kRegisters[program]), kLastOff + kSilenceWithin + 0.5);
}

// The chord of tools/bank-sheet/make-auditions.py: C, E and G over two octaves
// and C and E once more from the register's root, velocity 127, held 2 s, at
// 48 kHz with the default 16 voices.
constexpr double kChordRate = 48000.0, kChordHold = 2.0, kChordAfter = 3.0;

Stereo renderChord(int program) {
    const char reg = kRegisters[program];
    const int root = reg == 'b' ? 36 : reg == 'h' ? 60 : 48;
    std::vector<NoteEvent> events;
    const long release = std::lround(kChordHold * kChordRate);
    for (int step : {0, 4, 7, 12, 16, 19, 24, 28}) {
        const auto key = static_cast<unsigned char>(root + step);
        events.push_back({0, 0x90, key, 127});
        events.push_back({release, 0x80, key, 64});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.frame < b.frame; });
    return renderEvents(program, kChordRate, events, kChordHold + kChordAfter);
}

// True peak in dB after the broadcast recommendation's recipe, as the bank
// sheet's meter forms it: four times oversampled through a 49-tap
// Hann-windowed sinc, the largest magnitude of either channel.
double truePeakDb(const Stereo& s) {
    constexpr int kFactor = 4, kTaps = 49, kPerPhase = (kTaps + kFactor - 1) / kFactor;
    double h[kFactor][kPerPhase] = {};
    for (int j = 0; j < kTaps; ++j) {
        const double x = (j - (kTaps - 1) / 2.0) / kFactor;
        const double sinc = x == 0.0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
        const double window = 0.5 * (1.0 - std::cos(2.0 * M_PI * j / (kTaps - 1)));
        h[j % kFactor][j / kFactor] = sinc * window;
    }
    double peak = 0.0;
    for (const audio::Signal* channel : {&s.left, &s.right}) {
        const audio::Signal& x = *channel;
        for (size_t n = 0; n < x.size(); ++n) {
            peak = std::max(peak, std::fabs(static_cast<double>(x[n])));
            for (int phase = 0; phase < kFactor; ++phase) {
                double y = 0.0;
                for (int k = 0; k < kPerPhase && static_cast<size_t>(k) <= n; ++k)
                    y += h[phase][k] * x[n - k];
                peak = std::max(peak, std::fabs(y));
            }
        }
    }
    return 20.0 * std::log10(peak);
}

// One biquad section of the loudness weighting, run in double precision.
struct Biquad {
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double operator()(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// Integrated loudness after the broadcast recommendation's recipe: K-weighting
// (a high shelf of about +4 dB above 1.7 kHz and a 38 Hz high-pass), mean
// square per 400 ms block with 75 % overlap, absolute gate at -70 and relative
// gate 10 LU below the ungated mean. In LUFS; close to what the bank sheet's
// meter reports.
double integratedLoudness(const Stereo& s) {
    const double k1 = std::tan(M_PI * 1681.974450955533 / kRate), q1 = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20.0), vb = std::pow(vh, 0.4996667741545416);
    const double n1 = 1.0 + k1 / q1 + k1 * k1;
    const Biquad shelf{(vh + vb * k1 / q1 + k1 * k1) / n1, 2.0 * (k1 * k1 - vh) / n1,
                       (vh - vb * k1 / q1 + k1 * k1) / n1, 2.0 * (k1 * k1 - 1.0) / n1,
                       (1.0 - k1 / q1 + k1 * k1) / n1};
    const double k2 = std::tan(M_PI * 38.13547087602444 / kRate), q2 = 0.5003270373238773;
    const double n2 = 1.0 + k2 / q2 + k2 * k2;
    const Biquad highPass{1.0, -2.0, 1.0, 2.0 * (k2 * k2 - 1.0) / n2, (1.0 - k2 / q2 + k2 * k2) / n2};

    // Weighted power of each 100 ms quarter-block, both channels summed.
    const size_t quarter = static_cast<size_t>(kRate / 10);
    std::vector<double> quarters(s.left.size() / quarter, 0.0);
    for (const audio::Signal* channel : {&s.left, &s.right}) {
        Biquad a = shelf, b = highPass;
        for (size_t i = 0; i < quarters.size() * quarter; ++i) {
            const double y = b(a((*channel)[i]));
            quarters[i / quarter] += y * y / static_cast<double>(quarter);
        }
    }
    std::vector<double> blocks;
    for (size_t i = 3; i < quarters.size(); ++i)
        blocks.push_back((quarters[i - 3] + quarters[i - 2] + quarters[i - 1] + quarters[i]) / 4.0);
    auto loudness = [](double power) { return -0.691 + 10.0 * std::log10(power); };
    auto gatedMean = [&](double gate) {
        double sum = 0.0;
        int n = 0;
        for (double p : blocks)
            if (p > 0.0 && loudness(p) > gate) sum += p, ++n;
        return n ? sum / n : 0.0;
    };
    const double ungated = gatedMean(-70.0);
    return ungated > 0.0 ? loudness(gatedMean(loudness(ungated) - 10.0)) : -200.0;
}

TEST(FactoryBankAudition, EveryProgramSoundsBalancedAndDecaysToSilence) {
    std::vector<double> loudness(kNumPrograms);
    const long lastOff = std::lround(kLastOff * kRate);
    for (int p = 0; p < kNumPrograms; ++p) {
        const Stereo s = renderAudition(p);
        ASSERT_TRUE(audio::allFinite(s.left) && audio::allFinite(s.right)) << p;
        long lastSound = -1;
        for (size_t i = 0; i < s.left.size(); ++i)
            if (s.left[i] != 0.0f || s.right[i] != 0.0f) lastSound = static_cast<long>(i);
        EXPECT_GT(lastSound, 0) << p << " is silent";
        EXPECT_LT(static_cast<double>(lastSound - lastOff) / kRate, kSilenceWithin) << p << " rings too long";
        loudness[p] = integratedLoudness(s);
        EXPECT_GT(loudness[p], -30.0) << p;
        // The given rows keep their own peaks; the designed ones leave headroom.
        if (!isGivenProgram(p)) {
            EXPECT_LE(std::max(audio::peak(s.left), audio::peak(s.right)), std::pow(10.0, -1.0 / 20.0)) << p;
        }
    }
    // The given rows keep their own loudness; the designed ones are balanced among themselves.
    std::vector<double> designed;
    for (int p = 0; p < kNumPrograms; ++p)
        if (!isGivenProgram(p)) designed.push_back(loudness[p]);
    std::sort(designed.begin(), designed.end());
    const size_t n = designed.size();
    const double median = n % 2 != 0 ? designed[n / 2] : (designed[n / 2 - 1] + designed[n / 2]) / 2.0;
    for (int p = 0; p < kNumPrograms; ++p) {
        if (!isGivenProgram(p)) {
            EXPECT_NEAR(loudness[p], median, kLoudnessBand)
                << p << " against the median " << median << " LUFS";
        }
    }
}

// Eight notes at full velocity, as a polysynth is played, still leave 1 dB
// below full scale between the samples too.
TEST(FactoryBankAudition, DesignedProgramsLeaveHeadroomForAFullChord) {
    for (int p = 0; p < kNumPrograms; ++p) {
        if (isGivenProgram(p)) continue;
        const Stereo s = renderChord(p);
        ASSERT_TRUE(audio::allFinite(s.left) && audio::allFinite(s.right)) << p;
        EXPECT_LE(truePeakDb(s), -1.0 + kMeterTolerance) << p;
    }
}

}  // namespace
