// A progress bar on stderr, shown only on a terminal and only once a render
// has taken longer than a second.
#pragma once

#include <chrono>
#include <cstdint>

class ProgressBar {
public:
    explicit ProgressBar(int sampleRate);
    ~ProgressBar() { finish(); }

    void update(int64_t done, int64_t songFrames, bool inTail);
    void finish();  // clears the bar's line

private:
    using Clock = std::chrono::steady_clock;
    bool enabled;
    bool shown = false;
    int sampleRate;
    Clock::time_point started;
    Clock::time_point lastDrawn;
};
