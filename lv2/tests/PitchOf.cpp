// Level and fundamental of a recording: tarvik-lv2-pitch FILE.wav prints
// "rms R pitch F" for the loudest quarter second of the first channel.
// The fundamental comes from the cumulative mean normalised difference
// function, which finds the period, not the strongest partial.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

double fundamental(const std::vector<double>& x, double rate) {
    const size_t minLag = static_cast<size_t>(rate / 2000.0), maxLag = static_cast<size_t>(rate / 40.0);
    const size_t n = x.size() - maxLag;
    std::vector<double> d(maxLag + 1, 0.0);
    double running = 0.0;
    for (size_t lag = 1; lag <= maxLag; ++lag) {
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i) sum += (x[i] - x[i + lag]) * (x[i] - x[i + lag]);
        running += sum;
        d[lag] = running > 0.0 ? sum * static_cast<double>(lag) / running : 1.0;
    }
    for (size_t lag = minLag; lag < maxLag; ++lag) {
        if (d[lag] >= 0.15) continue;
        while (lag + 1 < maxLag && d[lag + 1] < d[lag]) ++lag;
        const double a = d[lag - 1], b = d[lag], c = d[lag + 1];
        const double shift = (a - 2.0 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2.0 * b + c) : 0.0;
        return rate / (static_cast<double>(lag) + shift);
    }
    return 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvik-lv2-pitch FILE.wav\n");
        return 2;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "tarvik-lv2-pitch: cannot read %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    std::vector<double> frames(static_cast<size_t>(info.frames * info.channels));
    sf_readf_double(file, frames.data(), info.frames);
    sf_close(file);
    std::vector<double> first(static_cast<size_t>(info.frames));
    for (size_t i = 0; i < first.size(); ++i) first[i] = frames[i * static_cast<size_t>(info.channels)];

    const size_t window = static_cast<size_t>(info.samplerate / 4);
    if (first.size() < 2 * window) {
        std::fprintf(stderr, "tarvik-lv2-pitch: %s is too short\n", argv[1]);
        return 1;
    }
    size_t best = 0;
    double bestEnergy = -1.0;
    for (size_t at = 0; at + 2 * window <= first.size(); at += window / 4) {
        double e = 0.0;
        for (size_t i = at; i < at + window; ++i) e += first[i] * first[i];
        if (e > bestEnergy) {
            bestEnergy = e;
            best = at;
        }
    }
    const std::vector<double> loudest(first.begin() + static_cast<long>(best),
                                      first.begin() + static_cast<long>(best + 2 * window));
    std::printf("rms %.6f pitch %.3f\n", std::sqrt(bestEnergy / static_cast<double>(window)),
                fundamental(loudest, info.samplerate));
    return 0;
}
