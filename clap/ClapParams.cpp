#include "ClapParams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "FactoryBank.h"
#include "Instrument.h"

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

float storeValue(clap_id id, double plain) {
    const int32_t steps = stepsOf(id);
    const double clamped = clampPlain(id, plain);
    return static_cast<float>(steps > 0 ? clamped / steps : clamped);
}

double plainValue(clap_id id, float store) {
    const int32_t steps = stepsOf(id);
    const double v = std::clamp(static_cast<double>(std::isfinite(store) ? store : 0.0f), 0.0, 1.0);
    return steps > 0 ? std::round(v * steps) : v;
}

}  // namespace clapface
