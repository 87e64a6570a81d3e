// Chorus and dry/wet mix (pass-through until built).
#include "Tarvik850.h"

void Tarvik850::chorusStage(int32_t, float*, float*, bool) {}
