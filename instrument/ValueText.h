// The text a knob's value display shows while it is dragged: each parameter
// in its own unit. Any thread; pure.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the text for tag's value v (0..1) into out (size bytes, always
// terminated). Tags without a unit of their own show a percentage.
void formatValueText(int32_t tag, float v, char* out, size_t size);

// "1 voice", "2 voices": n and the unit, in the plural unless n is 1.
void countText(int32_t n, const char* unit, char* out, size_t size);

// Exponential sweep min..max over v, in single precision at every step.
float exponentialValue(float v, float min, float max);
// The cutoff in hertz "Flt-Frq" at v sounds at, with key tracking, the
// envelope and modulation at rest, at rates of 40 kHz and above (below, the
// filter holds it to 0.45 x the rate).
float cutoffHertz(float v);
