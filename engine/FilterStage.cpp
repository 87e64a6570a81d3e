// Filter stage (pass-through until built).
#include "Tarvik850.h"

void Tarvik850::filterStage(int32_t, float*, float*, float, float) {}
