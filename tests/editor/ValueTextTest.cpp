// The value display's texts, parameter by parameter.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestHost.h"
#include "ValueText.h"

namespace {

using namespace param;

std::string text(int32_t tag, float v) {
    char out[64];
    formatValueText(tag, v, out, sizeof out);
    return out;
}

TEST(ValueText, EachParameterInItsUnit) {
    const struct {
        int32_t tag;
        float v;
        const char* text;
    } cases[] = {
        {kOsc1Semi, 0.0f, "-12"},     {kOsc1Semi, 0.49f, "-1"},    {kOsc1Semi, 0.5f, "0"},
        {kOsc1Semi, 1.0f, "+12"},     {kOsc2Semi, 0.75f, "+6"},    {kOsc1Fine, 0.5f, "0 ct"},
        {kOsc1Fine, 0.75f, "+25 ct"}, {kOsc2Fine, 0.0f, "-50 ct"}, {kEg1Atk, 0.0f, "2ms"},
        {kEg1Atk, 1.0f, "14.0s"},     {kEg3Dec, 0.5f, "167ms"},    {kEg1Rel, 1.0f, "9.5s"},
        {kEg3Rel, 0.0f, "2ms"},       {kFltFrq, 0.0f, "39 Hz"},    {kFltFrq, 1.0f, "18.0 kHz"},
        {kChDly, 0.0f, "2ms"},        {kChDly, 1.0f, "250ms"},     {kModFrq, 0.0f, "0.1 Hz"},
        {kModFrq, 1.0f, "40.0 Hz"},   {kModDelay, 0.5f, "500ms"},  {kPanOsc1, 0.0f, "-64"},
        {kPanOsc1, 0.5f, "0"},        {kPanOsc2, 1.0f, "+64"},     {kVolume, 0.5f, "50 %"},
        {kOsc1Mix, 0.333f, "33 %"},   {kModwheel, 1.0f, "100 %"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.tag, c.v), c.text) << c.tag << " at " << c.v;
}

TEST(ValueText, UnitsSwitchAtAThousand) {
    // Envelope times: 999.6 ms rounds to 1000ms, 1000 ms and above in seconds.
    float v = 0.0f;
    while (exponentialValue(v, 2.0f, 14000.0f) < 999.5f) v += 1e-5f;
    ASSERT_LT(exponentialValue(v, 2.0f, 14000.0f), 1000.0f);
    EXPECT_EQ(text(kEg1Atk, v), "1000ms");
    while (exponentialValue(v, 2.0f, 14000.0f) < 1000.0f) v = std::nextafter(v, 1.0f);
    EXPECT_EQ(text(kEg1Atk, v), "1.0s");

    // Cutoff: below 1000 Hz whole hertz, from there kilohertz with one decimal.
    bool sawBoth = false;
    for (int n = 0; n < 4096; ++n) {
        const float hz = cutoffHertz(n / 4096.0f);
        const std::string t = text(kFltFrq, n / 4096.0f);
        if (hz < 1000.0f) {
            EXPECT_EQ(t.substr(t.size() - 3), " Hz") << n;
        } else {
            EXPECT_EQ(t.substr(t.size() - 4), " kHz") << n;
            sawBoth = true;
        }
        if (hz > 1400.0f && hz < 1449.0f) {
            EXPECT_EQ(t, "1.4 kHz") << hz;
        } else if (hz > 999.5f && hz < 1000.0f) {
            EXPECT_EQ(t, "1000 Hz") << hz;
        }
    }
    EXPECT_TRUE(sawBoth);
}

// The read-out follows the filter's own steps: the row the control picks, its
// table entry, the 18 kHz cap (measured against renders in ReadoutTest).
TEST(ValueText, CutoffIsTheFiltersTableEntry) {
    TestHost host;  // the engine's tables exist once it has a sample rate
    const float* table = host.synth().engine.filterStage().cutoffTable;
    ASSERT_NE(table, nullptr);
    const struct {
        float v;
        int row;
    } cases[] = {{0.0f, 4095 - 40}, {0.5f, 4095 - 2088}, {0.25f, 4095 - 1064}, {0.6f, 4095 - 2498}};
    for (const auto& c : cases) EXPECT_EQ(cutoffHertz(c.v), table[c.row]) << c.v;
    for (int n = 0; n < 4096; ++n) ASSERT_LE(cutoffHertz(n / 4096.0f), 18000.0f) << n;
}

TEST(ValueText, OutOfRangeValuesShowTheNearerEnd) {
    // "EG3-Slp" is 2.0 in two factory programs, and sounds as its law gives it there.
    EXPECT_EQ(text(kEg3Slp, 2.0f), "98000.0s");
    EXPECT_EQ(text(kEg3Slp, 7.0f), "98000.0s");
    EXPECT_EQ(text(kEg1Slp, 2.0f), "14.0s");
    EXPECT_EQ(text(kEg1Atk, -1.0f), "2ms");
    EXPECT_EQ(text(kFltFrq, std::nanf("")), "39 Hz");
    char tiny[4];
    formatValueText(kModFrq, 1.0f, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "40.");
}

}  // namespace
