#include "Module.h"

#include <algorithm>

void Module::initParameters(int32_t count, const float* initial) {
    count = std::max<int32_t>(count, 0);
    paramStoreCapacity = count + 64;
    paramStore.reset(new float[static_cast<size_t>(paramStoreCapacity)]());
    paramStoreCount = count;
    if (initial != nullptr) std::copy(initial, initial + count, paramStore.get());
}

void Module::refreshParameters() {
    for (int32_t i = 0; i < paramStoreCount; ++i) setParameter(i, paramStore[static_cast<size_t>(i)]);
}
