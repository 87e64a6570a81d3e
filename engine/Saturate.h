// Float-to-integer conversions that cannot overflow. Hosts may send any
// finite value (or worse) to a parameter; converting an out-of-range value
// with a plain cast is undefined, so every such conversion goes through here.
#pragma once

#include <cstdint>
#include <limits>

namespace sat {

// Truncates toward zero and saturates at the limits of T; NaN gives 0.
template <typename T>
inline T trunc(double v) {
    static_assert(std::numeric_limits<T>::is_integer, "integer target");
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    // The largest value of T is not always a double; 2^digits is, and
    // anything at or above it saturates.
    constexpr double hiExclusive = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    if (!(v == v)) return 0;
    if (v <= lo) return std::numeric_limits<T>::min();
    if (v >= hiExclusive) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// Narrows a wide integer into int32, saturating.
inline int32_t toInt32(int64_t v) {
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

}  // namespace sat
