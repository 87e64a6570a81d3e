#include "ClapParams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// Step k of a switch is off (0) or on (1); of a Semi knob the semitone low + k the panel shows, stored as
// the value the panel reads that text back to.
float storeValue(clap_id id, double plain) {
    const int32_t steps = stepsOf(id);
    const double clamped = clampPlain(id, plain);
    if (steps == 0 || id == kProgramId) return static_cast<float>(clamped);
    const param::Row& row = param::kRows[id];
    if (row.text != param::Text::kSigned) return static_cast<float>(clamped / steps);
    char text[16];
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(clamped) + static_cast<int>(row.panelLow));
    float value = 0.0f;
    Instrument::parseParameterText(static_cast<int32_t>(id), text, value);
    return value;
}

// A switch's step by halves; a Semi knob's step is the one whose text the value shows.
double plainValue(clap_id id, float store) {
    const int32_t steps = stepsOf(id);
    const float v = std::clamp(std::isfinite(store) ? store : 0.0f, 0.0f, 1.0f);
    if (steps == 0 || id == kProgramId || param::kRows[id].text != param::Text::kSigned)
        return steps == 0 ? v : std::round(v * steps);
    char shown[32], text[32];
    Instrument::parameterText(static_cast<int32_t>(id), v, shown, sizeof(shown));
    for (int32_t k = 0; k <= steps; ++k) {
        Instrument::parameterText(static_cast<int32_t>(id), storeValue(id, k), text, sizeof(text));
        if (std::strcmp(text, shown) == 0) return k;
    }
    return std::round(v * steps);
}

}  // namespace clapface
