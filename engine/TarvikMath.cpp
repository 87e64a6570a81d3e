// Our own transcendental functions in double-double arithmetic (about 106
// bits), rounded once at the end. Only + - * /, exact square roots and bit
// operations are used, so every IEEE double build (SSE2 on 32-bit x86, no
// fused multiply-add: -ffp-contract=off) gets the same bits.
#include "TarvikMath.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace tmath {
namespace {

// hi + lo, unevaluated, with |lo| <= ulp(hi) / 2.
struct DD {
    double hi;
    double lo;
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr DD twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Needs |a| >= |b| (or a == 0).
constexpr DD quickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Exact product (Dekker, Veltkamp's split into 26-bit halves); |a|, |b| < 2^995.
constexpr DD twoProd(double a, double b) {
    const double ca = 134217729.0 * a;  // 2^27 + 1
    const double ah = ca - (ca - a);
    const double al = a - ah;
    const double cb = 134217729.0 * b;
    const double bh = cb - (cb - b);
    const double bl = b - bh;
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

constexpr DD neg(DD a) { return {-a.hi, -a.lo}; }

constexpr DD add(DD a, DD b) {
    DD s = twoSum(a.hi, b.hi);
    const DD t = twoSum(a.lo, b.lo);
    s = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(s.hi, s.lo + t.lo);
}

constexpr DD add(DD a, double b) {
    const DD s = twoSum(a.hi, b);
    return quickTwoSum(s.hi, s.lo + a.lo);
}

constexpr DD mul(DD a, DD b) {
    const DD p = twoProd(a.hi, b.hi);
    return quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

constexpr DD mul(DD a, double b) {
    const DD p = twoProd(a.hi, b);
    return quickTwoSum(p.hi, p.lo + a.lo * b);
}

constexpr DD div(DD a, DD b) {
    const double q1 = a.hi / b.hi;
    DD r = add(a, neg(mul(b, q1)));
    const double q2 = r.hi / b.hi;
    r = add(r, neg(mul(b, q2)));
    const double q3 = r.hi / b.hi;
    return add(quickTwoSum(q1, q2), q3);
}

// a > 0: one Newton step on the exact double square root.
DD sqrtDD(DD a) {
    const double s = std::sqrt(a.hi);
    const DD residual = add(a, neg(twoProd(s, s)));
    return quickTwoSum(s, residual.hi / (2.0 * s));
}

double value(DD a) { return a.hi + a.lo; }

// Nearest integer (halves away from zero); |x| < 2^62.
double nearestInt(double x) {
    return x >= 0.0 ? static_cast<double>(static_cast<int64_t>(x + 0.5))
                    : -static_cast<double>(static_cast<int64_t>(0.5 - x));
}

uint64_t bitsOf(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double fromBits(uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// x * 2^k, for the exponents exp and pow can produce.
double scaleByPowerOfTwo(double x, int k) {
    for (; k > 1000; k -= 1000) x *= 0x1p1000;
    for (; k < -1000; k += 1000) x *= 0x1p-1000;
    return x * fromBits(static_cast<uint64_t>(k + 1023) << 52);
}

constexpr DD kLn2{0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
constexpr DD kPiOver2{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr double kPiOver2Tail = -0x1.f1976b7ed8fbcp-110;  // pi/2 to about 160 bits with kPiOver2
constexpr double kPiOver4 = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;

// 1/(2n + 1) for the odd series of log and atan, 1/n! for the exponential's.
struct Reciprocals {
    DD odd[22];
    DD factorial[9];
    constexpr Reciprocals() : odd(), factorial() {
        for (int n = 0; n < 22; ++n) odd[n] = div(DD{1.0, 0.0}, DD{2.0 * n + 1.0, 0.0});
        factorial[0] = {1.0, 0.0};
        for (int n = 1; n < 9; ++n) factorial[n] = div(factorial[n - 1], DD{static_cast<double>(n), 0.0});
    }
};
constexpr Reciprocals kRecip{};

// e^a as p * 2^k, |a| < 750.
DD expCore(DD a, int& k) {
    const double kd = nearestInt(a.hi * kInvLn2);
    k = static_cast<int>(kd);
    DD r = add(a, neg(mul(kLn2, kd)));  // |r| <= 0.35
    r = {r.hi * 0x1p-10, r.lo * 0x1p-10};
    // Taylor series to r^8/8!; the next term is below 2^-120 for |r| < 2^-11.
    DD p = kRecip.factorial[8];
    for (int n = 7; n >= 0; --n) p = add(mul(p, r), kRecip.factorial[n]);
    for (int i = 0; i < 10; ++i) p = mul(p, p);
    return p;
}

// log x for finite x > 0.
DD logCore(double x) {
    int e = 0;
    if (x < 0x1p-1022) {  // subnormal
        x *= 0x1p54;
        e = -54;
    }
    const uint64_t b = bitsOf(x);
    e += static_cast<int>((b >> 52) & 0x7ff) - 1023;
    double m = fromBits((b & 0x000fffffffffffffull) | 0x3ff0000000000000ull);  // [1, 2)
    if (m > 1.4142135623730951) {
        m *= 0.5;
        ++e;
    }
    if (m == 1.0) return mul(kLn2, static_cast<double>(e));  // a power of two, as in pow(2, y)
    // log m = 2 atanh s with s = (m - 1) / (m + 1), |s| < 0.172: 22 terms of
    // s^(2n+1) / (2n+1) reach 2^-110.
    const DD s = div(DD{m - 1.0, 0.0}, twoSum(m, 1.0));
    const DD z = mul(s, s);
    DD sum = kRecip.odd[21];
    for (int n = 20; n >= 0; --n) sum = add(mul(sum, z), kRecip.odd[n]);
    return add(mul(kLn2, static_cast<double>(e)), mul(mul(s, sum), 2.0));
}

// atan t for 0 <= t <= 1.
DD atanCore(DD t) {
    // atan t = 2 atan(t / (1 + sqrt(1 + t^2))), three times: t <= tan(pi/32).
    for (int i = 0; i < 3; ++i) t = div(t, add(sqrtDD(add(mul(t, t), 1.0)), 1.0));
    const DD z = mul(t, t);
    // Alternating odd series; 17 terms reach 2^-110 for t^2 < 0.0098.
    DD sum = kRecip.odd[16];
    for (int n = 15; n >= 0; --n) sum = add(mul(sum, z), n % 2 == 0 ? kRecip.odd[n] : neg(kRecip.odd[n]));
    return mul(mul(t, sum), 8.0);
}

// pi/2 in three parts for |k| < 2^20: the first two have 33 significant bits,
// so k times them is exact.
constexpr double kPiOver2Part1 = 0x1.921fb544p+0;
constexpr double kPiOver2Part2 = 0x1.0b4611a6p-34;
constexpr double kPiOver2Part3 = 0x1.3198a2e037073p-69;

// x = quadrant * pi/2 + r with |r| <= pi/4 (a hair more at the boundaries);
// returns the quadrant modulo 4. |x| < 2^60.
int reduceQuarterTurns(double x, DD& r) {
    const double a = x < 0.0 ? -x : x;
    if (a <= kPiOver4) {
        r = {x, 0.0};
        return 0;
    }
    if (a < 0x1p20) {
        const double k = nearestInt(x * kTwoOverPi);
        const double head = x - k * kPiOver2Part1;  // exact: both sides are within a factor 2
        const DD t = twoSum(head, -k * kPiOver2Part2);
        r = twoSum(t.hi, t.lo - k * kPiOver2Part3);
        return static_cast<int>(static_cast<int64_t>(k) & 3);
    }
    r = {x, 0.0};
    int64_t quadrant = 0;
    // One pass suffices below about 2^50; larger x round k by more than one.
    for (int pass = 0; pass < 6 && !(r.hi <= kPiOver4 && r.hi >= -kPiOver4); ++pass) {
        const double k = nearestInt(r.hi * kTwoOverPi);
        quadrant += static_cast<int64_t>(k);
        r = add(r, neg(twoProd(k, kPiOver2.hi)));
        r = add(r, neg(twoProd(k, kPiOver2.lo)));
        r = add(r, -k * kPiOver2Tail);
    }
    return static_cast<int>(quadrant & 3);
}

// sin and cos of j/64 for j = 0..52 (a little past pi/4), to about 2^-104;
// computed by the compiler from their Taylor series.
constexpr int kTableSteps = 64;
struct SineCosineTable {
    DD sine[53];
    DD cosine[53];
    constexpr SineCosineTable() : sine(), cosine() {
        for (int j = 0; j < 53; ++j) {
            const double a = j / static_cast<double>(kTableSteps);
            const double minusA2 = -(a * a);  // exact
            DD s{a, 0.0}, c{1.0, 0.0}, termS{a, 0.0}, termC{1.0, 0.0};
            for (int n = 1; n <= 16; ++n) {
                termS = div(mul(termS, minusA2), DD{(2.0 * n) * (2.0 * n + 1.0), 0.0});
                termC = div(mul(termC, minusA2), DD{(2.0 * n - 1.0) * (2.0 * n), 0.0});
                s = add(s, termS);
                c = add(c, termC);
            }
            sine[j] = s;
            cosine[j] = c;
        }
    }
};
constexpr SineCosineTable kSineCosine{};

// r = a + d with a = j/64 taken from the table and |d| <= 1/128.
struct Split {
    DD sinA, cosA, d;
    double sinD;  // sin d - d
    double cosD;  // cos d - 1
};

Split splitAngle(DD r) {
    const int j = static_cast<int>(r.hi * kTableSteps + 0.5);  // r >= 0
    Split s{kSineCosine.sine[j], kSineCosine.cosine[j],
            quickTwoSum(r.hi - j / static_cast<double>(kTableSteps), r.lo), 0.0, 0.0};
    // Short series suffice: d^2 <= 2^-14; both are below 2^-15 of the result.
    const double z = s.d.hi * s.d.hi;
    s.sinD = s.d.hi * z * (-1.0 / 6.0 + z * (1.0 / 120.0 - z * (1.0 / 5040.0)));
    s.cosD = z * (-0.5 + z * (1.0 / 24.0 - z * (1.0 / 720.0)));
    return s;
}

// sin r = sin a + cos a d + (sin a (cos d - 1) + cos a (sin d - d)), |r| <= pi/4 + a hair.
double sinKernel(DD r) {
    const bool negative = r.hi < 0.0;
    const Split s = splitAngle(negative ? neg(r) : r);
    const DD p = twoProd(s.cosA.hi, s.d.hi);
    const DD sum = twoSum(s.sinA.hi, p.hi);
    const double tail = sum.lo + (p.lo + (s.sinA.lo + s.cosA.hi * s.d.lo + s.cosA.lo * s.d.hi +
                                          s.sinA.hi * s.cosD + s.cosA.hi * s.sinD));
    const double result = sum.hi + tail;
    return negative ? -result : result;
}

// cos r = cos a - sin a d + (cos a (cos d - 1) - sin a (sin d - d)).
double cosKernel(DD r) {
    const Split s = splitAngle(r.hi < 0.0 ? neg(r) : r);
    const DD p = twoProd(s.sinA.hi, s.d.hi);
    const DD sum = twoSum(s.cosA.hi, -p.hi);
    const double tail = sum.lo + (-p.lo + (s.cosA.lo - s.sinA.hi * s.d.lo - s.sinA.lo * s.d.hi +
                                           s.cosA.hi * s.cosD - s.sinA.hi * s.sinD));
    return sum.hi + tail;
}

// Below 2^-27 the series' second term is under half an ulp.
constexpr double kTiny = 0x1p-27;
constexpr double kHuge = 0x1p60;

// -1 when y is not an integer, else its parity.
int integerParity(double y) {
    const double a = y < 0.0 ? -y : y;
    if (a >= 0x1p53) return 0;
    const int64_t n = static_cast<int64_t>(y);
    if (static_cast<double>(n) != y) return -1;
    return static_cast<int>(n & 1);
}

}  // namespace

double sin(double x) {
    const double a = x < 0.0 ? -x : x;
    if (!(a < kHuge)) return a == kInf || a != a ? x - x : 0.0;
    if (a < kTiny) return x;
    DD r;
    switch (reduceQuarterTurns(x, r)) {
        case 0: return sinKernel(r);
        case 1: return cosKernel(r);
        case 2: return -sinKernel(r);
        default: return -cosKernel(r);
    }
}

double cos(double x) {
    const double a = x < 0.0 ? -x : x;
    if (!(a < kHuge)) return a == kInf || a != a ? x - x : 1.0;
    if (a < kTiny) return 1.0;
    DD r;
    switch (reduceQuarterTurns(x, r)) {
        case 0: return cosKernel(r);
        case 1: return -sinKernel(r);
        case 2: return -cosKernel(r);
        default: return sinKernel(r);
    }
}

double exp(double x) {
    if (x != x) return x;
    if (x > 709.782712893384) return kInf;   // past log(DBL_MAX)
    if (x < -745.1332191019412) return 0.0;  // below half the smallest subnormal
    int k = 0;
    const DD p = expCore(DD{x, 0.0}, k);
    return scaleByPowerOfTwo(value(p), k);
}

double log(double x) {
    if (x != x) return x;
    if (x < 0.0) return kNaN;
    if (x == 0.0) return -kInf;
    if (x == kInf) return x;
    return value(logCore(x));
}

double pow(double x, double y) {
    if (y == 0.0 || x == 1.0) return 1.0;
    if (x != x || y != y) return x + y;
    bool negative = false;
    if (x < 0.0 || (x == 0.0 && std::signbit(x))) {
        const int parity = integerParity(y);
        if (parity < 0 && x != 0.0) return kNaN;
        negative = parity == 1;
        x = -x;
    }
    double magnitude;
    if (x == 0.0)
        magnitude = y > 0.0 ? 0.0 : kInf;
    else if (x == kInf)
        magnitude = y > 0.0 ? kInf : 0.0;
    else if (y == kInf || y == -kInf)
        magnitude = x == 1.0 ? 1.0 : ((x > 1.0) == (y > 0.0) ? kInf : 0.0);
    else if (y > 0x1p64 || y < -0x1p64)
        magnitude = (x > 1.0) == (y > 0.0) ? kInf : 0.0;  // |y log x| > 2^11 for any x != 1
    else {
        const DD t = mul(logCore(x), y);
        if (t.hi > 709.79)
            magnitude = kInf;
        else if (t.hi < -745.2)
            magnitude = 0.0;
        else {
            int k = 0;
            const DD p = expCore(t, k);
            magnitude = scaleByPowerOfTwo(value(p), k);
        }
    }
    return negative ? -magnitude : magnitude;
}

double atan(double x) {
    if (x != x) return x;
    const double a = x < 0.0 ? -x : x;
    if (a < kTiny) return x;
    double result;
    if (a > kHuge)
        result = value(kPiOver2);
    else if (a > 1.0)
        result = value(add(kPiOver2, neg(atanCore(div(DD{1.0, 0.0}, DD{a, 0.0})))));
    else
        result = value(atanCore(DD{a, 0.0}));
    return x < 0.0 ? -result : result;
}

}  // namespace tmath
