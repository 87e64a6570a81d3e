// The one place the engine and its table building reach transcendental
// functions. Every build (Linux, 32- and 64-bit Windows) must compute the same
// values here for the output to be bit-identical across platforms.
#pragma once

#include <cmath>

namespace tmath {

constexpr double kPi = 3.141592653589793;

inline double sin(double x) { return std::sin(x); }
inline double cos(double x) { return std::cos(x); }
inline double exp(double x) { return std::exp(x); }
inline double log(double x) { return std::log(x); }
inline double pow(double x, double y) { return std::pow(x, y); }
inline double atan(double x) { return std::atan(x); }
inline double erfc(double x) { return std::erfc(x); }
inline double sqrt(double x) { return std::sqrt(x); }

inline float sinf(float x) { return std::sin(x); }
inline float cosf(float x) { return std::cos(x); }
inline float sqrtf(float x) { return std::sqrt(x); }

}  // namespace tmath
