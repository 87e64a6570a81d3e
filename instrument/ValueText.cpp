#include "ValueText.h"

#include <cstdio>

#include "ParameterTable.h"
#include "Parameters.h"
#include "Tarvik850.h"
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
    return 20000.0f * cutoffTableEntry(kCutoffSteps - n) / cutoffTableEntry(0);
}

void formatValueText(int32_t tag, float v, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    if (!(v >= 0.0f)) v = 0.0f;  // also NaN: no text from undefined conversions
    if (v > highestValue(tag)) v = highestValue(tag);
    using param::Text;
    const param::Row& row = param::kRows[tag >= 0 && tag < kParamTableSize ? tag : param::kOptionMenu];
    switch (row.text) {
        case Text::kSigned:
            signedText(out, size, static_cast<int>((row.panelHigh - row.panelLow) * v + row.panelLow),
                       row.unit);
            break;
        case Text::kTime: timeText(out, size, exponentialValue(v, row.low, row.high)); break;
        case Text::kCutoff: {
            const float hz = cutoffHertz(v);
            if (hz < 1000.0f)
                std::snprintf(out, size, "%.0f Hz", static_cast<double>(hz));
            else
                std::snprintf(out, size, "%.0f kHz", static_cast<double>(hz / 1000.0f));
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
