// Voice allocation and note events.
#include "Tarvik850.h"

void Tarvik850::noteOn(int8_t, int8_t, int32_t) {}
void Tarvik850::noteOff(int8_t, int8_t, int32_t) {}
Voice* Tarvik850::claimVoice(int8_t, int8_t, int32_t, int32_t) { return &voices[0]; }
