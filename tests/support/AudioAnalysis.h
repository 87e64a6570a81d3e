// Measurements on rendered audio: pitch, level and envelope timing.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace audio {

using Signal = std::vector<float>;

inline Signal slice(const Signal& s, size_t begin, size_t end) {
    end = std::min(end, s.size());
    begin = std::min(begin, end);
    return Signal(s.begin() + static_cast<std::ptrdiff_t>(begin),
                  s.begin() + static_cast<std::ptrdiff_t>(end));
}

inline double rms(const Signal& s) {
    if (s.empty()) return 0.0;
    double sum = 0.0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(s.size()));
}

inline double peak(const Signal& s) {
    double p = 0.0;
    for (float v : s) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

inline double mean(const Signal& s) {
    if (s.empty()) return 0.0;
    double sum = 0.0;
    for (float v : s) sum += v;
    return sum / static_cast<double>(s.size());
}

// Fundamental in Hz from the upward zero crossings of the mean-removed
// signal, interpolated between samples: (crossings - 1) periods between the
// first and the last crossing. Suits waves with one upward crossing a cycle
// (squares, sines, smooth envelopes); returns 0 with fewer than two crossings.
inline double frequencyByZeroCrossings(const Signal& s, double sampleRate) {
    const double offset = mean(s);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        const double a = s[i - 1] - offset, b = s[i] - offset;
        if (a < 0.0 && b >= 0.0) {
            const double at = static_cast<double>(i - 1) + a / (a - b);
            if (crossings == 0) first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * sampleRate / (last - first);
}

// Level over time: the peak magnitude in each window of `window` frames
// (use at least one period of the tone), one value per window.
inline Signal peakEnvelope(const Signal& s, size_t window) {
    Signal env;
    for (size_t i = 0; i + window <= s.size(); i += window)
        env.push_back(static_cast<float>(peak(slice(s, i, i + window))));
    return env;
}

// Smooth power envelope: the square of the signal averaged over a sliding
// window of `window` frames, applied twice (suppresses the tone's ripple).
inline Signal powerEnvelope(const Signal& s, size_t window) {
    Signal out(s.size());
    for (size_t i = 0; i < s.size(); ++i) out[i] = s[i] * s[i];
    for (int pass = 0; pass < 2; ++pass) {
        Signal in = out;
        double sum = 0.0;
        for (size_t i = 0; i < in.size(); ++i) {
            sum += in[i];
            if (i >= window) sum -= in[i - window];
            out[i] = static_cast<float>(sum / static_cast<double>(std::min(i + 1, window)));
        }
    }
    return out;
}

// First index at or after `from` whose value reaches `threshold` (rising)
// or falls to it (falling); -1 if none.
inline long firstIndexAtOrAbove(const Signal& s, double threshold, size_t from = 0) {
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] >= threshold) return static_cast<long>(i);
    return -1;
}

inline long firstIndexAtOrBelow(const Signal& s, double threshold, size_t from = 0) {
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] <= threshold) return static_cast<long>(i);
    return -1;
}

inline bool allFinite(const Signal& s) {
    return std::all_of(s.begin(), s.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace audio
