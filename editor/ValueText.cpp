#include "ValueText.h"

#include <cstdio>

#include "TarvikMath.h"

namespace {

// Envelope times, milliseconds.
constexpr float kEnvelopeMin = 2.0f;
constexpr float kEnvelopeMax = 14000.0f;
constexpr float kReleaseMax = 9500.0f;
// Modulation rate, hertz.
constexpr float kModRateMin = 0.1f;
constexpr float kModRateMax = 40.0f;

constexpr int kCutoffSteps = 4096;

// The engine's cutoff table entry i (radians per second, single precision),
// built as the engine builds it.
float cutoffEntry(int i) {
    const double hz = 31000.0 * tmath::exp(-2.0 * 4.3 * i / 4096.0);
    return static_cast<float>(2.0 * tmath::kPi * hz);
}

void signedText(char* out, size_t size, int n, const char* unit) {
    std::snprintf(out, size, n > 0 ? "+%d%s" : "%d%s", n, unit);
}

void timeText(char* out, size_t size, float ms) {
    if (ms < 1000.0f)
        std::snprintf(out, size, "%.0fms", static_cast<double>(ms));
    else
        std::snprintf(out, size, "%.1fs", static_cast<double>(ms) * static_cast<double>(0.001f));
}

}  // namespace

float exponentialValue(float v, float min, float max) {
    const float quotient = max / min;
    const auto logarithm = static_cast<float>(tmath::log(quotient));
    const float product = v * logarithm;
    const auto power = static_cast<float>(tmath::exp(product));
    return min * power;
}

float cutoffHertz(float v) {
    int n = static_cast<int>(static_cast<float>(kCutoffSteps) * v);
    if (n < 1) n = 1;
    if (n > kCutoffSteps) n = kCutoffSteps;
    return 20000.0f * cutoffEntry(kCutoffSteps - n) / cutoffEntry(0);
}

void formatValueText(int32_t tag, float v, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    if (!(v >= 0.0f)) v = 0.0f;  // also NaN: no text from undefined conversions
    if (v > 1.0f) v = 1.0f;
    switch (tag) {
        case 0:
        case 4: signedText(out, size, static_cast<int>(24.0f * v - 12.0f), ""); break;
        case 1:
        case 5: signedText(out, size, static_cast<int>(200.0f * v - 100.0f), " ct"); break;
        case 8: case 9: case 11: case 14: case 15: case 17: case 26: case 27: case 29:
            timeText(out, size, exponentialValue(v, kEnvelopeMin, kEnvelopeMax));
            break;
        case 13:
        case 19:
        case 31: timeText(out, size, exponentialValue(v, kEnvelopeMin, kReleaseMax)); break;
        case 20: {
            const float hz = cutoffHertz(v);
            if (hz < 1000.0f)
                std::snprintf(out, size, "%.0f Hz", static_cast<double>(hz));
            else
                std::snprintf(out, size, "%.0f kHz", static_cast<double>(hz / 1000.0f));
            break;
        }
        case 46: std::snprintf(out, size, "%.0fms", 248.5 * v + 1.5); break;
        case 48:
            std::snprintf(out, size, "%.1f Hz", static_cast<double>(exponentialValue(v, kModRateMin, kModRateMax)));
            break;
        case 49: std::snprintf(out, size, "%.0fms", static_cast<double>(1000.0f * v)); break;
        case 55:
        case 56: signedText(out, size, static_cast<int>(128.0f * v - 64.0f), ""); break;
        default: std::snprintf(out, size, "%.0f %%", static_cast<double>(100.0f * v)); break;
    }
}
