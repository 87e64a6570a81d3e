#include "Module.h"

#include <algorithm>

void Module::initParameters(int32_t count, const float* initial) {
    count = std::max<int32_t>(count, 0);
    paramCapacity = count + 64;
    paramValues.reset(new float[static_cast<size_t>(paramCapacity)]());
    paramCount = count;
    if (initial != nullptr) std::copy(initial, initial + count, paramValues.get());
}

void Module::refreshParameters() {
    for (int32_t i = 0; i < paramCount; ++i) setParameter(i, paramValues[static_cast<size_t>(i)]);
}
