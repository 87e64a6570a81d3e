// Plays a short chord through a TestHost in blocks of a given size, releases
// it and renders until the output has been exactly zero for a second, and
// reports what a listener (and a meter) would notice.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "TestHost.h"

struct PlayOutcome {
    bool finite = true;
    double peak = 0.0;
    bool fellSilent = false;   // exact zero for a second within the tail limit
    double tailSeconds = 0.0;  // from the note-offs to the last non-zero sample
};

class Player {
public:
    Player(const TestHost& host, double rate, int32_t block) : host(host), rate(rate), block(block) {
        left.assign(static_cast<size_t>(block), 0.0f);
        right.assign(static_cast<size_t>(block), 0.0f);
    }

    // Renders `frames` frames; answers whether every sample was exactly zero.
    bool render(int64_t frames, PlayOutcome& out) {
        bool silent = true;
        for (int64_t done = 0; done < frames; done += block) {
            host.render(left, right);
            for (size_t i = 0; i < left.size(); ++i) {
                const float l = left[i], r = right[i];
                if (!std::isfinite(l) || !std::isfinite(r)) out.finite = false;
                if (std::isfinite(l)) out.peak = std::max(out.peak, static_cast<double>(std::fabs(l)));
                if (std::isfinite(r)) out.peak = std::max(out.peak, static_cast<double>(std::fabs(r)));
                silent = silent && l == 0.0f && r == 0.0f;
            }
        }
        return silent;
    }

    PlayOutcome playChord(double noteSeconds, double tailLimitSeconds,
                          std::vector<unsigned char> keys = {36, 60, 84}) {
        PlayOutcome out;
        std::vector<TestHost::Midi> on, off;
        for (unsigned char k : keys) {
            on.push_back({0x90, k, 110, 0});
            off.push_back({0x80, k, 0, 0});
        }
        host.sendMidi(on);
        render(static_cast<int64_t>(noteSeconds * rate), out);
        host.sendMidi(off);
        const int64_t second = static_cast<int64_t>(rate);
        const int64_t limit = static_cast<int64_t>(tailLimitSeconds * rate);
        int64_t waited = 0, silentRun = 0;
        const int64_t step = std::max<int64_t>(block, 256 / block * block);
        while (waited < limit && silentRun < second && out.finite) {
            silentRun = render(step, out) ? silentRun + step : 0;
            waited += step;
        }
        out.fellSilent = silentRun >= second;
        out.tailSeconds = static_cast<double>(waited - silentRun) / rate;
        return out;
    }

private:
    const TestHost& host;
    double rate;
    int32_t block;
    std::vector<float> left, right;
};
