/* Measures one rendered audition for the bank sheet.
 *
 *   measure-audition FILE.wav CHORD_END_S LAST_OFF_S
 *
 * Prints one line of key=value pairs:
 *   lufs    integrated loudness (EBU R128), LUFS
 *   tp      true peak over both channels, dBTP
 *   peak    sample peak, dBFS
 *   rms     RMS of the mono sum over the notes (0 .. LAST_OFF_S), dBFS
 *   centroid power-weighted spectral centroid of the notes, Hz
 *   attack  seconds from the first note-on until the 5 ms level first comes
 *           within 3 dB of its highest value during the chord (0 .. CHORD_END_S)
 *   release seconds from the last note-off until the level stays 60 dB below
 *           the audition's highest level
 *   silent  seconds from the last note-off to the last non-zero sample
 * Build: cc -O2 -o measure-audition measure-audition.c -lebur128 -lsndfile -lm
 */
#include <ebur128.h>
#include <math.h>
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>

#define FFT_SIZE 2048
#define ENV_MS 5.0

static void fft(double* re, double* im, int n) {
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            double t = re[i];
            re[i] = re[j];
            re[j] = t;
            t = im[i];
            im[i] = im[j];
            im[j] = t;
        }
    }
    for (int len = 2; len <= n; len <<= 1) {
        const double a = -2.0 * M_PI / len;
        for (int i = 0; i < n; i += len)
            for (int k = 0; k < len / 2; ++k) {
                const double wr = cos(a * k), wi = sin(a * k);
                const int p = i + k, q = i + k + len / 2;
                const double xr = re[q] * wr - im[q] * wi, xi = re[q] * wi + im[q] * wr;
                re[q] = re[p] - xr;
                im[q] = im[p] - xi;
                re[p] += xr;
                im[p] += xi;
            }
    }
}

static double db(double x) { return x > 0.0 ? 20.0 * log10(x) : -200.0; }

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s FILE.wav CHORD_END_S LAST_OFF_S\n", argv[0]);
        return 2;
    }
    SF_INFO info = {0};
    SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
    if (file == NULL || info.channels != 2) {
        fprintf(stderr, "%s: cannot read a stereo file\n", argv[1]);
        return 1;
    }
    const long frames = (long)info.frames;
    const double rate = info.samplerate;
    float* audio = malloc(sizeof(float) * 2 * (size_t)(frames > 0 ? frames : 1));
    if (sf_readf_float(file, audio, frames) != frames) return 1;
    sf_close(file);

    ebur128_state* meter = ebur128_init(2, (unsigned long)rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float(meter, audio, (size_t)frames);
    double lufs, tp0, tp1;
    ebur128_loudness_global(meter, &lufs);
    ebur128_true_peak(meter, 0, &tp0);
    ebur128_true_peak(meter, 1, &tp1);
    ebur128_destroy(&meter);

    const long chordEnd = (long)(atof(argv[2]) * rate), lastOff = (long)(atof(argv[3]) * rate);
    double peak = 0.0, sum = 0.0;
    long lastNonZero = -1;
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c) {
            const double v = fabs(audio[2 * i + c]);
            if (v > peak) peak = v;
            if (v != 0.0) lastNonZero = i;
        }
    for (long i = 0; i < lastOff && i < frames; ++i) {
        const double m = 0.5 * (audio[2 * i] + audio[2 * i + 1]);
        sum += m * m;
    }

    /* Level envelope: RMS of both channels in consecutive 5 ms windows. */
    const long win = (long)(rate * ENV_MS / 1000.0), windows = frames / win + 1;
    double* env = calloc((size_t)windows, sizeof(double));
    for (long w = 0; w < windows; ++w) {
        double s = 0.0;
        long n = 0;
        for (long i = w * win; i < (w + 1) * win && i < frames; ++i, ++n)
            s += audio[2 * i] * audio[2 * i] + audio[2 * i + 1] * audio[2 * i + 1];
        env[w] = n ? sqrt(s / (2.0 * n)) : 0.0;
    }
    double chordPeak = 0.0, allPeak = 0.0;
    for (long w = 0; w < windows; ++w) {
        if (w * win < chordEnd && env[w] > chordPeak) chordPeak = env[w];
        if (env[w] > allPeak) allPeak = env[w];
    }
    double attack = 0.0;
    for (long w = 0; w * win < chordEnd; ++w)
        if (env[w] >= chordPeak * pow(10.0, -3.0 / 20.0)) {
            attack = (double)(w * win) / rate;
            break;
        }
    long lastLoud = -1;
    for (long w = 0; w < windows; ++w)
        if (env[w] > allPeak * 0.001) lastLoud = w;
    double release = ((lastLoud + 1) * win - lastOff) / rate;
    if (release < 0.0) release = 0.0;

    /* Spectral centroid of the mono sum over the notes, Hann windows, hop of half a window. */
    double re[FFT_SIZE], im[FFT_SIZE], weighted = 0.0, power = 0.0;
    for (long start = 0; start + FFT_SIZE <= lastOff && start + FFT_SIZE <= frames; start += FFT_SIZE / 2) {
        for (int k = 0; k < FFT_SIZE; ++k) {
            const double hann = 0.5 - 0.5 * cos(2.0 * M_PI * k / FFT_SIZE);
            re[k] = hann * 0.5 * (audio[2 * (start + k)] + audio[2 * (start + k) + 1]);
            im[k] = 0.0;
        }
        fft(re, im, FFT_SIZE);
        for (int k = 1; k < FFT_SIZE / 2; ++k) {
            const double p = re[k] * re[k] + im[k] * im[k];
            weighted += p * k * rate / FFT_SIZE;
            power += p;
        }
    }
    const double silent = lastNonZero < 0 ? 0.0 : (lastNonZero + 1 - lastOff) / rate;
    printf("lufs=%.2f tp=%.2f peak=%.2f rms=%.2f centroid=%.0f attack=%.3f release=%.3f silent=%.3f\n", lufs,
           db(tp0 > tp1 ? tp0 : tp1), db(peak), db(lastOff > 0 ? sqrt(sum / lastOff) : 0.0),
           power > 0.0 ? weighted / power : 0.0, attack, release, silent);
    free(env);
    free(audio);
    return 0;
}
