// The one place the engine and its table building reach transcendental
// functions. Every build (Linux, 32- and 64-bit Windows) must compute the same
// values here for the output to be bit-identical across platforms, so these
// are our own, built from + - * / and exact IEEE square roots only: no libm,
// whose results differ by an ulp or two between C libraries. Each works in
// double-double internally and rounds once, so results are the correctly
// rounded double in all but very rare cases (error about 0.5 ulp).
#pragma once

#include <cmath>

namespace tmath {

constexpr double kPi = 3.141592653589793;

// Radians. Accurate for |x| below 2^60; beyond that sin gives 0 and cos 1
// (the engine's angles stay below 2 pi).
double sin(double x);
double cos(double x);
// Results in the subnormal range (x below -708.4) may be an ulp off.
double exp(double x);
// Natural logarithm; NaN below 0, -inf at 0.
double log(double x);
// Negative x only with an integer y (as C does); NaN otherwise.
double pow(double x, double y);
double atan(double x);

// Square roots are exact (correctly rounded) in IEEE arithmetic everywhere.
inline double sqrt(double x) { return std::sqrt(x); }
inline float sqrtf(float x) { return std::sqrt(x); }

}  // namespace tmath
