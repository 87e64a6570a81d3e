#include "Progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {
constexpr auto kDelay = std::chrono::seconds(1);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 40;
}  // namespace

ProgressBar::ProgressBar(int sampleRate)
    : enabled(isatty(STDERR_FILENO) != 0), sampleRate(sampleRate), started(Clock::now()) {}

void ProgressBar::update(int64_t done, int64_t songFrames, bool inTail) {
    if (!enabled) return;
    const Clock::time_point now = Clock::now();
    if (now - started < kDelay || (shown && now - lastDrawn < kRedrawInterval)) return;
    shown = true;
    lastDrawn = now;
    const double fraction = songFrames > 0 ? std::min(1.0, static_cast<double>(done) / songFrames) : 1.0;
    const int filled = static_cast<int>(fraction * kBarWidth);
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%%  %.1f s%s", bar, static_cast<int>(fraction * 100.0),
                 static_cast<double>(done) / sampleRate, inTail ? " (tail)  " : "         ");
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (!shown) return;
    shown = false;
    std::fprintf(stderr, "\r%*s\r", kBarWidth + 30, "");
    std::fflush(stderr);
}
