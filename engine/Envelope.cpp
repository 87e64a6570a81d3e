// Envelope generators.
#include "Tarvik850.h"

float Tarvik850::eg3Step() { return eg3Level; }
void Tarvik850::eg3Start() {}
