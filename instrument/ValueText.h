// The text a knob's value display shows while it is dragged: each parameter
// in its own unit. Any thread; pure.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the text for tag's value v (0..1) into out (size bytes, always
// terminated). Tags without a unit of their own show a percentage.
void formatValueText(int32_t tag, float v, char* out, size_t size);

// Exponential sweep min..max over v, in single precision at every step.
float exponentialValue(float v, float min, float max);
// The cutoff in hertz that "Flt-Frq" at v stands for.
float cutoffHertz(float v);
