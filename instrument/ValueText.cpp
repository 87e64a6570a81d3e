#include "ValueText.h"

#include <algorithm>
#include <cstdio>

#include "FilterStage.h"
#include "ParameterTable.h"
#include "Parameters.h"
#include "SynthEngine.h"
#include "TarvikMath.h"

namespace {

constexpr int kCutoffSteps = kCutoffTableSize;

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

void countText(int32_t n, const char* unit, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    std::snprintf(out, size, n == 1 ? "%d %s" : "%d %ss", static_cast<int>(n), unit);
}

float exponentialValue(float v, float min, float max) {
    const float quotient = max / min;
    const auto logarithm = static_cast<float>(tmath::log(quotient));
    const float product = v * logarithm;
    const auto power = static_cast<float>(tmath::exp(product));
    return min * power;
}

// The filter's own steps: the control plus its offset picks a row of the
// table, whose entry the filter takes as hertz, up to its cap.
float cutoffHertz(float v) {
    const auto control = static_cast<float>(static_cast<double>(v) + static_cast<double>(kCutoffOffset));
    const auto position = static_cast<float>(control * static_cast<double>(kCutoffSteps));
    int i = 0;
    if (position >= static_cast<float>(kCutoffSteps - 1))
        i = kCutoffSteps - 1;
    else if (position > 0.0f)
        i = static_cast<int>(position);
    return std::min(cutoffTableEntry(kCutoffSteps - 1 - i), kCutoffCapHz);
}

void formatValueText(int32_t tag, float v, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    if (!(v >= 0.0f)) v = 0.0f;  // also NaN: no text from undefined conversions
    if (v > highestValue(tag)) v = highestValue(tag);
    using param::Text;
    const param::Row& row = param::kRows[tag >= 0 && tag < kParamTableSize ? tag : param::kOptionMenu];
    switch (row.text) {
        case Text::kSigned:
            // Whole steps first, then the offset, as the engine counts its semitones: a value just
            // below a step shows the step the sound is on, on both sides of zero.
            signedText(out, size,
                       static_cast<int>((row.panelHigh - row.panelLow) * v) + static_cast<int>(row.panelLow),
                       row.unit);
            break;
        case Text::kTime: timeText(out, size, exponentialValue(v, row.low, row.high)); break;
        case Text::kCutoff: {
            const float hz = cutoffHertz(v);
            if (hz < 1000.0f)
                std::snprintf(out, size, "%.0f Hz", static_cast<double>(hz));
            else
                std::snprintf(out, size, "%.1f kHz", static_cast<double>(hz / 1000.0f));
            break;
        }
        case Text::kMilliseconds: {
            const double ms = static_cast<double>(row.panelHigh - row.panelLow) * v + row.panelLow;
            std::snprintf(out, size, "%.0f%s", ms, row.unit);
            break;
        }
        case Text::kHertz:
            std::snprintf(out, size, "%.1f%s", static_cast<double>(exponentialValue(v, row.low, row.high)),
                          row.unit);
            break;
        case Text::kSeconds:
            std::snprintf(out, size, "%.0f%s", static_cast<double>(1000.0f * row.high * v), row.unit);
            break;
        case Text::kPercent:
            std::snprintf(out, size, "%.0f%s", static_cast<double>(100.0f * v), row.unit);
            break;
    }
}
