// Parameter values outside 0..1 reach the engine from hosts (setParameter)
// and from stored chunks; some formulas turned them into infinite or NaN
// audio (levels, key tracking, chorus mix, feedback, volume, Mod-Frq). Each
// value, on each parameter, by either road, must leave the sound finite.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "PlayCheck.h"

namespace {

const float kBadValues[] = {-std::numeric_limits<float>::max(),
                            -1e30f,
                            -4.0f,
                            -1.0f,
                            1.5f,
                            3.0f,
                            100.0f,
                            1e30f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min()};

TEST(OutOfRangeValues, FromTheHostOnEveryParameterRenderFinite) {
    for (VstInt32 index = 0; index < 59; ++index) {
        for (float value : kBadValues) {
            TestHost host(44100.0f);
            host.effect->setParameter(host.effect, index, value);
            const float highest = index == param::kEg3Slp ? 2.0f : 1.0f;
            EXPECT_EQ(host.effect->getParameter(host.effect, index), std::clamp(value, 0.0f, highest))
                << "held to its range";
            Player player(host, 44100.0, 512);
            const PlayOutcome out = player.playChord(0.05, 0.2);
            EXPECT_TRUE(out.finite) << "parameter " << index << " at " << value;
        }
    }
}

// The older layout derives "Ch-Fbk" as 0.8 x "Ch-Dly": a negative delay gave
// a negative feedback and a chorus that grew without bound.
TEST(OutOfRangeValues, FromAChunkRenderFinite) {
    for (bool legacy : {false, true}) {
        for (int value = 0; value < (legacy ? 55 : 59); ++value) {
            for (float bad : kBadValues) {
                TestHost host(44100.0f);
                std::vector<unsigned char> chunk = host.chunk();
                const size_t record = legacy ? 252 : 324;
                if (legacy) {
                    chunk.resize(48 + 2 * record);
                    putChunkInt(chunk, 0, 55);
                    putChunkInt(chunk, 4, 2);
                }
                putChunkInt(chunk, 8, 1);
                putChunkFloat(chunk, 48 + record + 32 + 4 * static_cast<size_t>(value), bad);
                host.setChunk(chunk);
                Player player(host, 44100.0, 512);
                const PlayOutcome out = player.playChord(0.05, 0.2);
                EXPECT_TRUE(out.finite)
                    << (legacy ? "older layout" : "current layout") << ", value " << value << " at " << bad;
            }
        }
    }
}

}  // namespace
