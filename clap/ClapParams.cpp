#include "ClapParams.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FactoryBank.h"
#include "Instrument.h"
#include "Parameters.h"

namespace clapface {

int32_t storeIndex(clap_id id) { return id < kHostParameters ? static_cast<int32_t>(id) : -1; }

bool isKnown(clap_id id) { return id < kHostParameters || id == kProgramId; }

int32_t stepsOf(clap_id id) {
    if (id == kProgramId) return kNumPrograms - 1;
    return id < kHostParameters ? Instrument::parameterSteps(static_cast<int32_t>(id)) : 0;
}

double maxOf(clap_id id) {
    const int32_t steps = stepsOf(id);
    return steps > 0 ? steps : 1.0;
}

bool describe(uint32_t position, clap_param_info_t& info) {
    if (position >= kParameterCount) return false;
    std::memset(&info, 0, sizeof(info));
    const bool program = position == kHostParameters;
    info.id = program ? kProgramId : position;
    info.flags = stepsOf(info.id) > 0 ? CLAP_PARAM_IS_STEPPED : 0;
    // A program change is a choice of the bank, not automation the host records.
    if (!program) info.flags |= CLAP_PARAM_IS_AUTOMATABLE;
    info.cookie = nullptr;
    if (program)
        std::snprintf(info.name, sizeof(info.name), "Program");
    else
        Instrument::parameterName(static_cast<int32_t>(position), info.name, sizeof(info.name));
    info.min_value = 0.0;
    info.max_value = maxOf(info.id);
    info.default_value = program ? 0.0 : plainValue(info.id, factoryBank()[0].values[position]);
    return true;
}

double clampPlain(clap_id id, double plain) {
    if (!std::isfinite(plain)) plain = plain > 0.0 ? maxOf(id) : 0.0;
    plain = std::clamp(plain, 0.0, maxOf(id));
    return stepsOf(id) > 0 ? std::round(plain) : plain;
}

namespace {

// The Semi knobs: step k plays the semitone low + k, as the engine takes its value
// (trunc(span x) steps above low, the product in double).
bool isSemitoneKnob(clap_id id) {
    return id < kHostParameters && stepsOf(id) > 1 && param::kRows[id].text == param::Text::kSigned;
}
double spanOf(clap_id id) {
    return static_cast<double>(param::kRows[id].high) - static_cast<double>(param::kRows[id].low);
}

}  // namespace

// Step k of a switch is off (0) or on (1); of a Semi knob the smallest value the engine plays as low + k.
float storeValue(clap_id id, double plain) {
    const int32_t steps = stepsOf(id);
    const double clamped = clampPlain(id, plain);
    if (steps == 0 || id == kProgramId) return static_cast<float>(clamped);
    if (!isSemitoneKnob(id)) return static_cast<float>(clamped / steps);
    float value = static_cast<float>(clamped / spanOf(id));
    while (spanOf(id) * static_cast<double>(value) < clamped) value = std::nextafter(value, 2.0f);
    return std::min(value, 1.0f);
}

// A switch's step by halves; a Semi knob's the semitone the engine plays.
double plainValue(clap_id id, float store) {
    const int32_t steps = stepsOf(id);
    const float v = std::clamp(std::isfinite(store) ? store : 0.0f, 0.0f, 1.0f);
    if (steps == 0) return v;
    if (!isSemitoneKnob(id)) return std::round(v * steps);
    return std::clamp(std::trunc(spanOf(id) * static_cast<double>(v)), 0.0, static_cast<double>(steps));
}

bool semitoneText(clap_id id, double plain, char* text, uint32_t size) {
    if (!isSemitoneKnob(id)) return false;
    const int n = static_cast<int>(clampPlain(id, plain)) + static_cast<int>(param::kRows[id].low);
    std::snprintf(text, size, n > 0 ? "+%d%s" : "%d%s", n, param::kRows[id].unit);
    return true;
}

bool semitoneFromText(clap_id id, const char* text, double& plain) {
    if (!isSemitoneKnob(id)) return false;
    char* end = nullptr;
    const double n = std::strtod(text, &end);
    if (end == text || !std::isfinite(n)) return false;
    for (; *end != 0; ++end)
        if (!std::isspace(static_cast<unsigned char>(*end))) return false;
    plain = clampPlain(id, std::round(n) - param::kRows[id].low);
    return true;
}

}  // namespace clapface
