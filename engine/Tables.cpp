// Lookup tables and wave buffers.
#include "Tarvik850.h"

void Tarvik850::buildPitchTables(double) {}
void Tarvik850::buildCutoffTable() { rebuildWaves(); }
void Tarvik850::rebuildWaves() {}
void Tarvik850::onePoleCoefficients(float, float& a1, float& b0) const { a1 = 0.0f; b0 = 0.0f; }
