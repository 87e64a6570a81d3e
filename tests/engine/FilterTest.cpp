// Filter stage: cutoff control, key tracking, noise, DC blocker, stability.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "BlockSetup.h"
#include "EngineHarness.h"
#include "LoudestOutput.h"
#include "SynthEngine.h"

namespace {

using harness::render;

// What the other blocks hand the filter stage: the key, the wheel, the
// modulation depth and the latest velocity, and for each call the envelope's
// reach and the glide.
struct FilterRig {
    FilterStage filter;
    FilterInputs in{60, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

    FilterInputs inputs(float envAmount, float glide) const {
        FilterInputs call = in;
        call.envAmount = envAmount;
        call.glideIncrement = glide;
        return call;
    }
};

// Resonance 1 as the mapping makes it: Q 64.
float fullResonance() {
    SynthEngine engine(nullptr);
    engine.setParameter(param::kFltRes, 1.0f);
    return engine.filterStage().resonance;
}

// One filter stage with every cutoff modulation off, EG3 closed and a neutral Q.
struct FilterFixture : ::testing::Test, FilterRig {
    void SetUp() override { neutral(44100.0); }

    void neutral(double rate) {
        blocks::setUp(filter, rate);
        filter.cutoffCurrent = filter.cutoffTarget = 0.5f;
        filter.filterKeyTrack = filter.filterModWheel = in.mgToCutoff = 0.0f;
        filter.noiseLevel = 0.0f;
        filter.resonance = 0.707f;
        in.key = 60;
        setEg3(0.0f);
    }

    // EG3 held at a level: releasing at rate 0 neither rises nor falls.
    void setEg3(float level) {
        filter.eg3State.phase = Releasing;
        filter.eg3State.level = level;
        filter.eg3.releaseRate = 0.0f;
    }

    void run(std::vector<float>& left, std::vector<float>& right, float envAmount = 0.0f,
             float glide = 0.0f) {
        const int32_t n = static_cast<int32_t>(left.size());
        const std::vector<float> noModulation(left.size(), 0.0f);
        filter.process(0, n, n, left.data(), right.data(), noModulation.data(), inputs(envAmount, glide));
    }

    // The cutoff in Hz of the next frame, read from a unit impulse into the
    // filter at rest: its first output is b0 / a0 = (1 - cos w) / (2 + sin w / Q),
    // which rises with w across (0, pi), times the DC blocker's b0.
    double nextCutoffHz(float envAmount = 0.0f, float glide = 0.0f) {
        std::fill_n(&filter.filterState[0][0], 2 * 10, 0.0f);
        std::fill_n(&filter.dcBlockState[0][0], 2 * 2, 0.0f);
        std::vector<float> left(1, 1.0f), right(1, 1.0f);
        run(left, right, envAmount, glide);
        EXPECT_EQ(left[0], right[0]);
        const double gain = left[0] / static_cast<double>(filter.dcBlockB0), q = filter.resonance;
        double low = 0.0, high = M_PI;
        for (int i = 0; i < 60; ++i) {
            const double w = 0.5 * (low + high);
            ((1.0 - std::cos(w)) / (2.0 + std::sin(w) / q) < gain ? low : high) = w;
        }
        return 0.5 * (low + high) * filter.sampleRate / (2.0 * M_PI);
    }

    // Silent frames: a filter at rest stays at rest while EG3 and the glide step on.
    void runSilent(int32_t frames, float envAmount = 0.0f, float glide = 0.0f) {
        std::vector<float> left(frames, 0.0f), right(frames, 0.0f);
        run(left, right, envAmount, glide);
    }
};

// The coefficients are floats: near w = 0 a float cos w fixes 1 - cos w, and
// with it the cutoff, only to a relative 2^-24 / w^2 or so.
double cutoffTolerance(double hz, double rate) {
    const double w = 2.0 * M_PI * hz / rate;
    return hz * (2e-5 + 1.2e-7 / (w * w));
}

double cutoffHz(int position) { return 2.0 * M_PI * 31000.0 * std::exp(-8.6 * (4095 - position) / 4096.0); }

struct CutoffCase {
    const char* name;
    double rate;
    float cutoff;     // cutoffCurrent
    float envAmount;  // filterEnvAmount, with EG3 fully open when non-zero
    float keyTrack;
    int32_t key;
    double expectedHz;
};

TEST_F(FilterFixture, CutoffFollowsControlKeyAndCaps) {
    const double fc51 = cutoffHz(2088);  // control value 0.51: Flt-Frq 0.5 plus the 0.01 offset
    const CutoffCase cases[] = {
        {"Flt-Frq 0.5, EG3 closed", 44100, 0.5f, 0.0f, 0.0f, 60, 2880.45},
        {"key tracking ignores the key at 0", 44100, 0.5f, 0.0f, 0.0f, 96, 2880.45},
        {"full tracking, key 72 doubles", 44100, 0.5f, 0.0f, 1.0f, 72, 2.0 * fc51},
        {"full tracking, key 48 halves", 44100, 0.5f, 0.0f, 1.0f, 48, 0.5 * fc51},
        {"FiltInv clamps at index 0", 44100, 0.5f, -0.6f, 0.0f, 60, 35.935},
        {"FiltInv clamp times kf", 44100, 0.5f, -0.6f, 1.0f, 72, 71.87},
        {"EG3 opening raises the cutoff", 44100, 0.2f, 0.3f, 0.0f, 60, cutoffHz(2088)},
        {"18000 Hz cap", 44100, 0.9f, 0.0f, 0.0f, 60, 18000.0},
        {"cap at 0.45 x 8000 Hz", 8000, 0.9f, 0.0f, 0.0f, 60, 3600.0},
        {"cap at 0.45 x 32000 Hz", 32000, 0.9f, 0.0f, 0.0f, 60, 14400.0},
        {"low cutoff unaffected at 8000 Hz", 8000, 0.5f, 0.0f, 0.0f, 60, 2880.45},
    };
    for (const CutoffCase& c : cases) {
        SCOPED_TRACE(c.name);
        neutral(c.rate);
        filter.cutoffCurrent = c.cutoff;
        filter.filterKeyTrack = c.keyTrack;
        in.key = c.key;
        setEg3(c.envAmount != 0.0f ? 1.0f : 0.0f);
        const double tolerance = cutoffTolerance(c.expectedHz, c.rate);
        EXPECT_NEAR(nextCutoffHz(c.envAmount), c.expectedHz, tolerance) << "first frame";
        runSilent(62, c.envAmount);
        EXPECT_NEAR(nextCutoffHz(c.envAmount), c.expectedHz, tolerance) << "64th frame";
    }
}

TEST_F(FilterFixture, GlideAdvancesAfterEachFrameIsFormed) {
    filter.cutoffCurrent = 0.2f;
    const double first = nextCutoffHz(0.0f, 0.0001f);
    runSilent(998, 0.0f, 0.0001f);
    const double last = nextCutoffHz(0.0f, 0.0001f);
    EXPECT_NEAR(filter.cutoffCurrent, 0.3f, 1e-5);
    const double expected = cutoffHz(static_cast<int>((0.2f + 0.01f) * 4096));
    EXPECT_NEAR(first, expected, cutoffTolerance(expected, 44100.0));
    EXPECT_GT(last, first * 2.0);
}

// Noise only: Noise 1 (1/65536 per unit) with EG3 open and a velocity factor of 1.
struct NoiseFixture : FilterFixture {
    void SetUp() override {
        FilterFixture::SetUp();
        filter.noiseLevel = 1.0f / 65536.0f;
        in.velocityAmp = 1.0f;
        setEg3(1.0f);
    }
};

TEST_F(NoiseFixture, SequenceRunsLeftThenRightAcrossSlices) {
    // The same filter fed with the expected draws as input must give the same output bit for bit.
    FilterRig reference;
    blocks::setUp(reference.filter, 44100.0);
    reference.filter.cutoffCurrent = filter.cutoffCurrent;
    reference.filter.filterKeyTrack = reference.filter.filterModWheel = reference.in.mgToCutoff = 0.0f;
    reference.filter.resonance = filter.resonance;
    reference.filter.eg3State.phase = Releasing;
    reference.filter.eg3State.level = 1.0f;
    reference.filter.eg3.releaseRate = 0.0f;
    reference.filter.noiseLevel = 0.0f;

    const uint32_t startSeed = 12345u;
    filter.noiseSeed = startSeed;
    uint32_t seed = startSeed;
    auto draw = [&seed] {
        seed = seed * 214013u + 2531011u;
        return static_cast<float>(static_cast<int16_t>(seed >> 16)) / 65536.0f;
    };
    for (int slice = 0; slice < 3; ++slice) {
        const int n = 100 + 37 * slice;
        std::vector<float> left(n, 0.0f), right(n, 0.0f), refLeft(n), refRight(n);
        for (float& v : refLeft) v = draw();
        for (float& v : refRight) v = draw();
        run(left, right);
        const std::vector<float> noModulation(n, 0.0f);
        reference.filter.process(0, n, n, refLeft.data(), refRight.data(), noModulation.data(),
                                 reference.inputs(0.0f, 0.0f));
        ASSERT_EQ(left, refLeft) << "slice " << slice;
        ASSERT_EQ(right, refRight) << "slice " << slice;
    }
    EXPECT_EQ(filter.noiseSeed, seed);
}

TEST_F(NoiseFixture, ChannelsAreUncorrelated) {
    std::vector<float> left(16384, 0.0f), right(16384, 0.0f);
    run(left, right);
    double lr = 0, ll = 0, rr = 0;
    for (size_t j = 0; j < left.size(); ++j) {
        lr += double(left[j]) * right[j];
        ll += double(left[j]) * left[j];
        rr += double(right[j]) * right[j];
    }
    EXPECT_GT(ll, 0.0);
    EXPECT_LT(std::fabs(lr / std::sqrt(ll * rr)), 0.05);
}

TEST_F(FilterFixture, ConstantOffsetDecaysThroughTheHighPassToExactZero) {
    const double tau = 1.0 / (2.0 * M_PI * 25.0);  // seconds
    std::vector<float> left(441, 1.0f), right(441, 1.0f);
    run(left, right);
    EXPECT_NEAR(left[440], std::exp(-440 / 44100.0 / tau), 0.01);  // about 0.21 after 10 ms
    EXPECT_EQ(left, right);

    // Held long enough, the blocker's output falls below the flush level and stays exactly 0.
    int slices = 0;
    for (bool silent = false; !silent; ++slices) {
        ASSERT_LT(slices, 200) << "the offset never reached exact zero";
        std::vector<float> l(512, 1.0f), r(512, 1.0f);
        run(l, r);
        silent = std::all_of(l.begin(), l.end(), [](float v) { return v == 0.0f; }) &&
                 std::all_of(r.begin(), r.end(), [](float v) { return v == 0.0f; });
    }
    EXPECT_EQ(filter.dcBlockState[0][1], 0.0f);
}

TEST_F(FilterFixture, DecayedSignalLeavesExactZeros) {
    std::vector<float> left(512), right(512);
    for (int j = 0; j < 512; ++j) left[j] = right[j] = std::sin(j * 0.05f);
    run(left, right);
    for (int slice = 0; slice < 100; ++slice) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        run(left, right);
    }
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(filter.filterState[c][2], 0.0f);
        EXPECT_EQ(filter.filterState[c][3], 0.0f);
        EXPECT_EQ(filter.dcBlockState[c][0], 0.0f);
        EXPECT_EQ(filter.dcBlockState[c][1], 0.0f);
    }
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return v == 0.0f; }));
}

// --- Through render, with a held note on the shared plain patch ---

// A slice filtered in pieces gives what one call gives: output, noise
// sequence, filter and DC-blocker states, EG3 and the glide, with the
// envelope attacking, the cutoff gliding, noise and modulation on, and the
// states decaying into the flush range at the slice's end.
// A fixed low-pass gives at most its peak gain (at the highest resonance)
// times the largest input, and the DC blocker at most twice that. A cutoff
// that jumps or sweeps while the filter rings must not pump it past that:
// swept by fast modulation, and jumping with the key each slice as new notes
// move a key-tracked cutoff.
TEST_F(FilterFixture, MovingCutoffStaysWithinTheFixedFiltersBound) {
    struct Case {
        const char* name;
        float cutoff, mgToCutoff, keyTrack;
        double inputHz, modulationHz;
        std::vector<int32_t> keys;  // one a slice, in turn
    };
    const Case cases[] = {
        {"swept", 0.2f, 0.75f, 0.0f, 3520.0, 40.0, {60}},
        {"key jumps", 0.07f, 0.0f, 1.0f, 110.0, 0.0, {29, 91, 61, 40, 84}},
    };
    const double bound = loudest::kFilterPeakGain * loudest::kDcBlockerPeakGain;
    for (const Case& c : cases) {
        neutral(48000.0);
        filter.resonance = fullResonance();
        filter.cutoffCurrent = filter.cutoffTarget = c.cutoff;
        in.mgToCutoff = c.mgToCutoff;
        filter.filterKeyTrack = c.keyTrack;
        constexpr int32_t kSlice = 256;
        std::vector<float> left(kSlice), right(kSlice), modulation(kSlice);
        double largest = 0.0;
        for (int32_t slice = 0; slice < 400; ++slice) {
            for (int32_t j = 0; j < kSlice; ++j) {
                const double t = (slice * kSlice + j) / 48000.0;
                const double phase = c.inputHz * t - std::floor(c.inputHz * t);
                left[j] = right[j] = phase < 0.5 ? 1.0f : -1.0f;  // a square of magnitude 1
                modulation[j] = static_cast<float>(std::sin(2.0 * M_PI * c.modulationHz * t));
            }
            in.key = c.keys[static_cast<size_t>(slice) % c.keys.size()];
            filter.process(0, kSlice, kSlice, left.data(), right.data(), modulation.data(),
                           inputs(0.0f, 0.0f));
            for (int32_t j = 0; j < kSlice; ++j)
                largest = std::max({largest, std::fabs(static_cast<double>(left[j])),
                                    std::fabs(static_cast<double>(right[j]))});
        }
        EXPECT_LE(largest, bound) << c.name;
        EXPECT_GT(largest, 5.0) << c.name << ": the filter rings";
    }
}

// The recursion built for AVX2 processors gives the SSE2 one's output bit for
// bit, the bound's scaling included: Q 64 with the cutoff swept by fast
// modulation and jumping with the key every slice.
TEST_F(FilterFixture, WideRecursionMatchesTheSse2OneBitForBit) {
    if (!allowWideVectors(true)) GTEST_SKIP() << "the processor has no AVX2";
    constexpr int32_t kSlice = 256;
    const int32_t keys[] = {29, 91, 61, 40, 84};
    std::vector<float> out[2];
    for (int wide = 0; wide < 2; ++wide) {
        allowWideVectors(wide == 1);
        neutral(48000.0);
        filter.resonance = fullResonance();
        filter.cutoffCurrent = filter.cutoffTarget = 0.07f;
        in.mgToCutoff = 0.5f;
        filter.filterKeyTrack = 1.0f;
        std::vector<float> left(kSlice), right(kSlice), modulation(kSlice);
        for (int32_t slice = 0; slice < 60; ++slice) {
            for (int32_t j = 0; j < kSlice; ++j) {
                const double t = (slice * kSlice + j) / 48000.0;
                left[j] = std::fmod(110.0 * t, 1.0) < 0.5 ? 1.0f : -1.0f;
                right[j] = std::fmod(165.0 * t, 1.0) < 0.5 ? 0.8f : -0.8f;
                modulation[j] = static_cast<float>(std::sin(2.0 * M_PI * 40.0 * t));
            }
            in.key = keys[slice % 5];
            filter.process(0, kSlice, kSlice, left.data(), right.data(), modulation.data(),
                           inputs(0.0f, 0.0f));
            out[wide].insert(out[wide].end(), left.begin(), left.end());
            out[wide].insert(out[wide].end(), right.begin(), right.end());
        }
    }
    allowWideVectors(true);
    ASSERT_EQ(out[0].size(), out[1].size());
    EXPECT_EQ(std::memcmp(out[0].data(), out[1].data(), out[0].size() * sizeof(float)), 0);
}

TEST_F(FilterFixture, PiecesOfASliceFilterAsOneCall) {
    auto setUp = [](FilterRig& e) {
        blocks::setUp(e.filter, 48000.0);
        e.filter.cutoffCurrent = e.filter.cutoffTarget = 0.3f;
        e.filter.filterKeyTrack = 0.4f;
        e.in.mgToCutoff = 0.3f;
        e.filter.noiseLevel = 0.2f / 32768.0f;
        e.in.velocityAmp = 0.9f;
        e.filter.resonance = 2.0f;
        e.in.key = 70;
        e.filter.noiseSeed = 777u;
        e.filter.eg3.rates[0] = 0.002f;
        e.filter.eg3.targets[0] = 1.0f;
        e.filter.eg3.rates[1] = 0.001f;
        e.filter.eg3.targets[1] = 0.4f;
        e.filter.eg3Start();
    };
    FilterRig whole, pieces;
    setUp(whole);
    setUp(pieces);
    constexpr int n = 1000;
    std::vector<float> modulation(n), leftA(n), rightA(n);
    for (int j = 0; j < n; ++j) {
        modulation[j] = 0.9f * static_cast<float>(std::sin(j * 0.01));
        leftA[j] = j < 600 ? 0.3f * static_cast<float>(std::sin(j * 0.2)) : 0.0f;
        rightA[j] = j < 600 ? 0.2f * static_cast<float>(std::cos(j * 0.3)) : 0.0f;
    }
    std::vector<float> leftB = leftA, rightB = rightA;
    whole.filter.process(0, n, n, leftA.data(), rightA.data(), modulation.data(),
                         whole.inputs(0.5f, 0.0001f));
    int from = 0;
    for (const int piece : {1, 255, 300, 444}) {
        pieces.filter.process(from, piece, n, leftB.data(), rightB.data(), modulation.data() + from,
                              pieces.inputs(0.5f, 0.0001f));
        from += piece;
    }
    ASSERT_EQ(from, n);
    EXPECT_EQ(leftA, leftB);
    EXPECT_EQ(rightA, rightB);
    EXPECT_EQ(whole.filter.noiseSeed, pieces.filter.noiseSeed);
    EXPECT_EQ(
        std::memcmp(whole.filter.filterState, pieces.filter.filterState, sizeof whole.filter.filterState), 0);
    EXPECT_EQ(
        std::memcmp(whole.filter.dcBlockState, pieces.filter.dcBlockState, sizeof whole.filter.dcBlockState),
        0);
    EXPECT_EQ(whole.filter.eg3State.level, pieces.filter.eg3State.level);
    EXPECT_EQ(whole.filter.eg3State.stage, pieces.filter.eg3State.stage);
    EXPECT_EQ(whole.filter.cutoffCurrent, pieces.filter.cutoffCurrent);
}

struct RenderedFixture : ::testing::Test {
    SynthEngine engine{nullptr};
    void SetUp() override { harness::prepare(engine); }
};

// Mean power at hz over Hann-windowed segments of 2048 frames.
double powerAt(const std::vector<float>& s, double hz, double rate) {
    constexpr size_t n = 2048;
    std::vector<double> c(n), sn(n);
    for (size_t i = 0; i < n; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / n);
        c[i] = window * std::cos(2.0 * M_PI * hz * i / rate);
        sn[i] = window * std::sin(2.0 * M_PI * hz * i / rate);
    }
    double sum = 0.0;
    size_t segments = 0;
    for (size_t at = 0; at + n <= s.size(); at += n, ++segments) {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < n; ++i) {
            re += s[at + i] * c[i];
            im += s[at + i] * sn[i];
        }
        sum += re * re + im * im;
    }
    return sum / static_cast<double>(segments);
}

// Half-power frequency of a low-passed white signal, searched from fc / 2 up.
double halfPowerFrequency(const std::vector<float>& s, double around, double rate) {
    double reference = 0.0;
    for (double k = 0.2; k < 0.3; k += 0.02) reference += powerAt(s, around * k, rate) / 5.0;
    auto ratio = [&](double hz) {  // three neighbouring estimates against the pass band
        return (powerAt(s, hz * 0.99, rate) + powerAt(s, hz, rate) + powerAt(s, hz * 1.01, rate)) / 3.0 /
               reference;
    };
    double previous = around * 0.5, previousRatio = ratio(previous);
    for (double hz = previous * 1.02; hz < around * 2.0; previous = hz, hz *= 1.02) {
        const double r = ratio(hz);
        if (r <= 0.5) return previous * std::pow(hz / previous, (previousRatio - 0.5) / (previousRatio - r));
        previousRatio = r;
    }
    return 0.0;
}

TEST_F(RenderedFixture, HalfPowerPointOfFilteredNoiseFollowsFltFrq) {
    harness::set(engine, harness::kOsc1Foot2, 0.0f);  // noise alone
    harness::set(engine, harness::kNoise, 1.0f);
    engine.noteOn(60, 100, 0);
    for (float frq : {0.4f, 0.5f, 0.6f}) {
        SCOPED_TRACE(frq);
        harness::set(engine, harness::kFltFrq, frq);
        render(engine, 8192, 512);  // glide and EG3 attack done
        harness::Stereo out = render(engine, 1 << 19, 512);
        // Control value: Flt-Frq + 0.01 + the 0.006 envelope depth that Flt-EG 0 leaves.
        const double expected = cutoffHz(static_cast<int>((frq + 0.01f + 0.006f) * 4096.0f));
        out.left.insert(out.left.end(), out.right.begin(), out.right.end());
        EXPECT_NEAR(halfPowerFrequency(out.left, expected, 44100.0), expected, expected * 0.03);
    }
}

// Noise, all four footages and maximum resonance, the cutoff stepped across its
// range: finite and bounded at every rate, and silent again soon after the release.
TEST_F(RenderedFixture, StableAtEveryRateWithMaximumResonance) {
    for (int32_t footage = harness::kOsc1Foot2; footage <= harness::kOsc1Foot16; ++footage)
        harness::set(engine, footage, 1.0f);
    harness::set(engine, harness::kNoise, 1.0f);
    harness::set(engine, harness::kVolume, 1.0f);
    harness::set(engine, harness::kFltRes, 1.0f);  // Q 64
    for (double rate : {8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0,
                        176400.0, 192000.0}) {
        SCOPED_TRACE(rate);
        engine.setSampleRate(rate);
        engine.reset();
        engine.refreshParameters();
        engine.noteOn(48, 100, 0);
        double peak = 0.0;
        for (int step = 0; step <= 40; ++step) {
            harness::set(engine, harness::kFltFrq, step / 40.0f);
            const harness::Stereo out = render(engine, static_cast<int32_t>(rate / 40), 512);
            ASSERT_TRUE(audio::allFinite(out.left) && audio::allFinite(out.right));
            peak = std::max({peak, audio::peak(out.left), audio::peak(out.right)});
        }
        // Resonance may raise a harmonic up to Q times; an unstable filter runs off to infinity.
        EXPECT_GT(peak, 0.1);
        EXPECT_LT(peak, 1000.0);
        engine.noteOff(48, 0, 0);
        const harness::Stereo tail = render(engine, static_cast<int32_t>(rate), 512);
        EXPECT_EQ(audio::peak(audio::slice(tail.left, tail.left.size() - 512, tail.left.size())), 0.0);
    }
}

}  // namespace
