// Every factory program at every sample rate a host may choose, blocks from 1
// to 40000 frames, and the corners of the parameter space: the output stays
// finite and bounded, and after the notes are released it falls to exact zero.
//
// To keep the run to a few minutes, each rate plays all 96 programs once, the
// block size cycling with the program number (program p uses size p mod 6),
// so every block size meets every rate with 16 different programs. Notes are
// a 0.1 s chord over four octaves.
#include <gtest/gtest.h>

#include "PlayCheck.h"

namespace {

const double kRates[] = {8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
const int32_t kBlocks[] = {1, 7, 64, 512, 4096, 40000};

// Several voices at full level through a resonant peak reach a few hundred;
// an unstable filter or feedback loop runs far past this on its way to infinity.
constexpr double kPeakBound = 2000.0;
// The slowest release (9.5 s) of the amplitude and filter envelopes, the
// chorus tail, and margin.
constexpr double kTailLimit = 30.0;

class ExtremeRates : public ::testing::TestWithParam<double> {};

TEST_P(ExtremeRates, EveryProgramRendersBoundedAndFallsSilent) {
    const double rate = GetParam();
    TestHost host(static_cast<float>(rate));
    for (int program = 0; program < 96; ++program) {
        const int32_t block = kBlocks[program % 6];
        host.dispatch(effSetProgram, 0, program);
        Player player(host, rate, block);
        const PlayOutcome out = player.playChord(0.1, kTailLimit);
        SCOPED_TRACE(testing::Message()
                     << "program " << program << ", " << rate << " Hz, blocks of " << block);
        EXPECT_TRUE(out.finite);
        EXPECT_LT(out.peak, kPeakBound);
        EXPECT_TRUE(out.fellSilent) << "still sounding " << kTailLimit << " s after the note-offs";
    }
}

// Every parameter at one end of its range, then resonance and noise at their
// maximum over the first program. With everything at 1, "Ch-Fbk" at 1 feeds
// the chorus back at almost unity gain: its echo needs minutes to sink under
// the chorus gate, so there the tail must only be falling (6 dB in 30 s), and
// the same corner with "Ch-Fbk" at 0.9 must fall silent.
TEST_P(ExtremeRates, CornersOfTheParameterSpace) {
    const double rate = GetParam();
    enum Corner { kAllZero, kAllOne, kAllOneLessFeedback, kResonanceAndNoise };
    for (Corner corner : {kAllZero, kAllOne, kAllOneLessFeedback, kResonanceAndNoise}) {
        TestHost host(static_cast<float>(rate));
        AEffect* e = host.effect;
        if (corner == kResonanceAndNoise) {
            e->setParameter(e, param::kFltRes, 1.0f);
            e->setParameter(e, param::kNoise, 1.0f);
        } else {
            for (VstInt32 i = 0; i < 59; ++i) e->setParameter(e, i, corner == kAllZero ? 0.0f : 1.0f);
            if (corner == kAllOneLessFeedback) e->setParameter(e, param::kChFbk, 0.9f);
        }
        Player player(host, rate, 512);
        const PlayOutcome out = player.playChord(0.1, kTailLimit);
        SCOPED_TRACE(testing::Message() << "corner " << corner << ", " << rate << " Hz");
        EXPECT_TRUE(out.finite);
        EXPECT_LT(out.peak, kPeakBound);
        if (corner == kAllOne) {
            PlayOutcome later;
            player.render(static_cast<int64_t>(rate), later);
            EXPECT_LT(later.peak, out.peak * 0.5);
        } else {
            EXPECT_TRUE(out.fellSilent) << "tail " << out.tailSeconds << " s";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ExtremeRates, ::testing::ValuesIn(kRates),
                         [](const testing::TestParamInfo<double>& info) {
                             return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });

}  // namespace
