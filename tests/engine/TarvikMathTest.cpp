// The engine's own transcendental functions: exact answers where the value is
// exact, IEEE behaviour at the edges, and correct rounding over sweeps, judged
// against the C library's long double functions (64-bit significand here).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "TarvikMath.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Exact {
    const char* what;
    double got, expected;
};

TEST(TarvikMath, ExactValuesAndEdges) {
    const double ln2 = 0.6931471805599453;
    const Exact cases[] = {
        {"exp 0", tmath::exp(0.0), 1.0},
        {"exp -0", tmath::exp(-0.0), 1.0},
        {"exp ln2", tmath::exp(ln2), 2.0},
        {"exp overflow", tmath::exp(710.0), kInf},
        {"exp -inf", tmath::exp(-kInf), 0.0},
        {"exp inf", tmath::exp(kInf), kInf},
        {"exp deep underflow", tmath::exp(-800.0), 0.0},
        {"log 1", tmath::log(1.0), 0.0},
        {"log 0", tmath::log(0.0), -kInf},
        {"log inf", tmath::log(kInf), kInf},
        {"log 2", tmath::log(2.0), ln2},
        {"log min subnormal", tmath::log(4.9406564584124654e-324), -744.4400719213812},
        {"pow 2^10", tmath::pow(2.0, 10.0), 1024.0},
        {"pow 0.5^6", tmath::pow(0.5, 6.0), 0.015625},
        {"pow 2^-1074", tmath::pow(2.0, -1074.0), 4.9406564584124654e-324},
        {"pow 10^-3", tmath::pow(10.0, -3.0), 0.001},
        {"pow 9^0.5", tmath::pow(9.0, 0.5), 3.0},
        {"pow (-2)^3", tmath::pow(-2.0, 3.0), -8.0},
        {"pow (-2)^-2", tmath::pow(-2.0, -2.0), 0.25},
        {"pow x^0 for NaN x", tmath::pow(std::nan(""), 0.0), 1.0},
        {"pow 1^NaN", tmath::pow(1.0, std::nan("")), 1.0},
        {"pow 0^-1", tmath::pow(0.0, -1.0), kInf},
        {"pow -0^-1", tmath::pow(-0.0, -1.0), -kInf},
        {"pow 0^2", tmath::pow(0.0, 2.0), 0.0},
        {"pow 0.5^inf", tmath::pow(0.5, kInf), 0.0},
        {"pow 2^-inf", tmath::pow(2.0, -kInf), 0.0},
        {"pow (-1)^inf", tmath::pow(-1.0, kInf), 1.0},
        {"pow 2^1e300", tmath::pow(2.0, 1e300), kInf},
        {"pow 2^1024", tmath::pow(2.0, 1024.0), kInf},
        {"sin 0", tmath::sin(0.0), 0.0},
        {"cos 0", tmath::cos(0.0), 1.0},
        {"sin tiny", tmath::sin(1e-300), 1e-300},
        {"sin pi", tmath::sin(tmath::kPi), 1.2246467991473532e-16},
        {"cos pi", tmath::cos(tmath::kPi), -1.0},
        {"cos pi/2", tmath::cos(tmath::kPi / 2), 6.123233995736766e-17},
        {"sin 2^59", tmath::sin(0x1p59), 0.882268689877591},
        {"atan 0", tmath::atan(0.0), 0.0},
        {"atan 1", tmath::atan(1.0), tmath::kPi / 4},
        {"atan inf", tmath::atan(kInf), tmath::kPi / 2},
        {"atan -inf", tmath::atan(-kInf), -tmath::kPi / 2},
        {"atan 1e300", tmath::atan(1e300), tmath::kPi / 2},
    };
    for (const Exact& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

    EXPECT_TRUE(std::signbit(tmath::sin(-0.0)));
    EXPECT_TRUE(std::signbit(tmath::atan(-0.0)));
    EXPECT_TRUE(std::signbit(tmath::pow(-0.0, 3.0)));
    for (double nan : {tmath::log(-1.0), tmath::pow(-2.0, 0.5), tmath::sin(kInf), tmath::cos(-kInf),
                       tmath::sin(std::nan("")), tmath::exp(std::nan("")), tmath::atan(std::nan("")),
                       tmath::pow(std::nan(""), 2.0)})
        EXPECT_TRUE(std::isnan(nan));
}

// Beyond 2^60 radians the functions give up on the phase but stay defined.
TEST(TarvikMath, HugeArgumentsStayBounded) {
    EXPECT_EQ(tmath::sin(1e300), 0.0);
    EXPECT_EQ(tmath::cos(-1e300), 1.0);
}

struct Sweep {
    const char* name;
    std::function<double(double)> ours;
    std::function<long double(long double)> reference;
    double lo, hi;
    bool logarithmic;
};

// Error of x in units of the last place of the (long double) reference.
double ulpError(double x, long double reference) {
    const double rounded = static_cast<double>(reference);
    int exponent = std::ilogb(rounded == 0.0 ? DBL_MIN : rounded);
    if (exponent < DBL_MIN_EXP - 1) exponent = DBL_MIN_EXP - 1;
    return static_cast<double>(std::fabs(static_cast<long double>(x) - reference) /
                               std::ldexp(1.0L, exponent - (DBL_MANT_DIG - 1)));
}

// Correct rounding leaves at most half an ulp; the reference itself is good
// to about 2^-11 ulp, and a value within that of a midpoint is let through.
TEST(TarvikMath, SweepsAreCorrectlyRounded) {
    if (LDBL_MANT_DIG < 64) GTEST_SKIP() << "needs an extended long double as the reference";
    const Sweep sweeps[] = {
        {"sin", tmath::sin, [](long double x) { return sinl(x); }, -7.0, 7.0, false},
        {"cos", tmath::cos, [](long double x) { return cosl(x); }, -7.0, 7.0, false},
        {"sin", tmath::sin, [](long double x) { return sinl(x); }, 1e-6, 1e9, true},
        {"cos", tmath::cos, [](long double x) { return cosl(x); }, 1e-6, 1e9, true},
        {"exp", tmath::exp, [](long double x) { return expl(x); }, -708.0, 709.7, false},
        {"log", tmath::log, [](long double x) { return logl(x); }, 0.25, 4.0, false},
        {"log", tmath::log, [](long double x) { return logl(x); }, 1e-300, 1e300, true},
        {"atan", tmath::atan, [](long double x) { return atanl(x); }, -3.0, 3.0, false},
        {"atan", tmath::atan, [](long double x) { return atanl(x); }, 1e-8, 1e18, true},
        {"pow 2^x", [](double x) { return tmath::pow(2.0, x); }, [](long double x) { return powl(2.0L, x); },
         -30.0, 30.0, false},
        {"pow x^-0.37", [](double x) { return tmath::pow(x, -0.37); },
         [](long double x) { return powl(x, static_cast<long double>(-0.37)); }, 1e-200, 1e200, true},
    };
    constexpr int kPoints = 20000;
    for (const Sweep& s : sweeps) {
        double worst = 0.0, worstAt = 0.0;
        for (int i = 0; i < kPoints; ++i) {
            // Irrational steps, so the points do not fall on a lattice.
            const double t = (i + 0.5 + 0.4 * std::sin(i * 1.618)) / kPoints;
            const double x = s.logarithmic ? std::exp(std::log(s.lo) + t * (std::log(s.hi) - std::log(s.lo)))
                                           : s.lo + t * (s.hi - s.lo);
            const double error = ulpError(s.ours(x), s.reference(x));
            if (error > worst) {
                worst = error;
                worstAt = x;
            }
        }
        EXPECT_LE(worst, 0.5005) << s.name << " over [" << s.lo << ", " << s.hi << "], worst at " << worstAt;
    }
}

}  // namespace
