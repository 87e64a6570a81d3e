// Parameter mapping: normalised values into working fields.
#include "Tarvik850.h"

float Tarvik850::expMap(float, float a, float) const { return a; }
float Tarvik850::envelopeRate(float, float, float) const { return 0.0f; }
void Tarvik850::setParameter(int32_t, float) {}
