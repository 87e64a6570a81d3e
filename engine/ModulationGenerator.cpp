// Modulation generator.
#include "Tarvik850.h"

#include <algorithm>

void Tarvik850::generateModulation(int32_t count) { std::fill_n(mgBuffer.get(), count, 0.0f); }
void Tarvik850::restartModulation() {}
