// Names, texts and steps of the store's parameters, as a host or a panel
// shows them, and typed text read back.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Instrument.h"
#include "ValueText.h"

namespace {

// Voices and semitones of the settings 65 and 66: n x 0.01.
int32_t settingOf(float v) {
    const double n = static_cast<double>(100.01f) * (std::isfinite(v) ? v : 0.0f);
    return static_cast<int32_t>(std::clamp(n, 0.0, 1.0e6));
}

bool unitIs(const char* unit, const char* name) {
    for (; *unit != 0 && *name != 0; ++unit, ++name)
        if (std::tolower(static_cast<unsigned char>(*unit)) != *name) return false;
    return *unit == 0 && *name == 0;
}

float unitValue(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }

// Where x lies on the exponential sweep low..high, 0..1.
double exponentialPosition(double x, double low, double high) {
    if (x <= low) return 0.0;
    return std::log(x / low) / std::log(high / low);
}

// A time in milliseconds from a number and its unit ("ms", "s", or none: ms).
bool milliseconds(double number, const char* unit, double& ms) {
    if (*unit == 0 || unitIs(unit, "ms")) {
        ms = number;
        return true;
    }
    if (unitIs(unit, "s")) {
        ms = 1000.0 * number;
        return true;
    }
    return false;
}

// A frequency in hertz from a number and its unit ("hz", "khz", or none: Hz).
bool hertz(double number, const char* unit, double& hz) {
    if (*unit == 0 || unitIs(unit, "hz")) {
        hz = number;
        return true;
    }
    if (unitIs(unit, "khz")) {
        hz = 1000.0 * number;
        return true;
    }
    return false;
}

static_assert(longestParameterName() == Instrument::kLongestNameText, "the longest name is Dual Voice");

}  // namespace

void Instrument::parameterName(int32_t index, char* text, size_t size) {
    if (text == nullptr || size == 0) return;
    std::snprintf(text, size, "%s", index >= 0 && index < kParamTableSize ? param::kRows[index].name : "");
}

void Instrument::parameterText(int32_t index, float value, char* text, size_t size) {
    if (text == nullptr || size == 0) return;
    if (index == kPolyphonyIndex)
        countText(std::min(settingOf(value), kMaxVoices), "voice", text, size);
    else if (index == kBendRangeIndex)
        countText(std::min(settingOf(value), kMaxChunkBendRange), "semitone", text, size);
    else
        formatValueText(index, value, text, size);
}

bool Instrument::parseParameterText(int32_t index, const char* text, float& value) {
    if (text == nullptr || index < 0 || index >= kParamStoreSize) return false;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    const param::Row& row = param::kRows[index < kParamTableSize ? index : param::kOptionMenu];
    if (row.kind == kKindOnOff && (unitIs(text, "on") || unitIs(text, "off"))) {
        value = unitIs(text, "on") ? 1.0f : 0.0f;
        return true;
    }
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    if (end == text || !std::isfinite(number)) return false;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    char unit[16] = "";
    size_t n = 0;
    while (end[n] != 0 && !std::isspace(static_cast<unsigned char>(end[n])) && n + 1 < sizeof unit) {
        unit[n] = end[n];
        ++n;
    }
    for (const char* rest = end + n; *rest != 0; ++rest)
        if (!std::isspace(static_cast<unsigned char>(*rest))) return false;

    if (index == kPolyphonyIndex || index == kBendRangeIndex) {
        const char* name = index == kPolyphonyIndex ? "voices" : "semitones";
        const char* one = index == kPolyphonyIndex ? "voice" : "semitone";
        if (*unit != 0 && !unitIs(unit, name) && !unitIs(unit, one)) return false;
        const double limit = index == kPolyphonyIndex ? kMaxVoices : kMaxChunkBendRange;
        // Halfway into the step, so the count reads back as typed.
        value = static_cast<float>((std::clamp(std::floor(number), 0.0, limit) + 0.5) * 0.01);
        return true;
    }
    using param::Text;
    double ms = 0.0, hz = 0.0;
    switch (row.text) {
        case Text::kPercent:
            if (*unit != 0 && !unitIs(unit, "%")) return false;
            value = unitValue(number / 100.0);
            return true;
        case Text::kSigned: {
            if (*unit != 0 && (row.unit[0] == 0 || !unitIs(unit, row.unit + 1))) return false;
            // A whole number n is shown over [n, n + 1) of the panel's range: its
            // middle reads back as n (the top, n + 0.5 past the end, as the end).
            const double middle = std::trunc(number) + 0.5;
            value = unitValue((middle - row.panelLow) / (row.panelHigh - row.panelLow));
            return true;
        }
        case Text::kTime:
            if (!milliseconds(number, unit, ms)) return false;
            value = unitValue(exponentialPosition(ms, row.low, row.high));
            return true;
        case Text::kMilliseconds:
            if (!milliseconds(number, unit, ms)) return false;
            value = unitValue((ms - row.panelLow) / (row.panelHigh - row.panelLow));
            return true;
        case Text::kSeconds:
            if (!milliseconds(number, unit, ms)) return false;
            value = unitValue(ms / (1000.0 * row.high));
            return true;
        case Text::kHertz:
            if (!hertz(number, unit, hz)) return false;
            value = unitValue(exponentialPosition(hz, row.low, row.high));
            return true;
        case Text::kCutoff: {
            if (!hertz(number, unit, hz) || hz <= 0.0) return false;
            // The middle of the table's step whose frequency lies nearest, by ratio.
            float best = 0.0f;
            double bestDistance = std::numeric_limits<double>::max();
            for (int step = 0; step < kCutoffTableSize; ++step) {
                const float v = (static_cast<float>(step) + 0.5f) / static_cast<float>(kCutoffTableSize);
                const double distance = std::fabs(std::log(cutoffHertz(v) / hz));
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = v;
                }
            }
            value = best;
            return true;
        }
    }
    return false;
}

int32_t Instrument::parameterSteps(int32_t index) {
    if (index < 0 || index >= kHostParamCount) return 0;
    const param::Row& row = param::kRows[index];
    if (row.kind == kKindOnOff || row.kind == kKindNone) return 1;
    if (index == param::kOsc1Semi || index == param::kOsc2Semi)
        return static_cast<int32_t>(row.panelHigh - row.panelLow);
    return 0;
}
