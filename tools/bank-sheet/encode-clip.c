/* Writes a short listening clip of a rendered file for the bank sheet.
 *
 *   encode-clip IN.wav OUT.opus SECONDS
 *
 * The first SECONDS of IN (48 kHz stereo), faded out over its last 0.25 s,
 * as Ogg Opus at about 64 kbit/s through libsndfile.
 * Build: cc -O2 -o encode-clip encode-clip.c -lsndfile -lm
 */
#include <math.h>
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>

#define FADE_S 0.25
/* libsndfile maps its compression level 0..1 onto the Opus bitrate; this level gives about 64 kbit/s in stereo. */
#define COMPRESSION_LEVEL 0.9

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s IN.wav OUT.opus SECONDS\n", argv[0]);
        return 2;
    }
    SF_INFO info = {0};
    SNDFILE* in = sf_open(argv[1], SFM_READ, &info);
    if (in == NULL || info.channels != 2 || info.samplerate != 48000) {
        fprintf(stderr, "%s: cannot read a 48 kHz stereo file\n", argv[1]);
        return 1;
    }
    long frames = (long)(atof(argv[3]) * info.samplerate);
    if (frames > (long)info.frames) frames = (long)info.frames;
    float* audio = calloc((size_t)(2 * (frames > 0 ? frames : 1)), sizeof(float));
    if (audio == NULL || sf_readf_float(in, audio, frames) != frames) return 1;
    sf_close(in);
    const long fade = (long)(FADE_S * info.samplerate);
    for (long i = frames - fade; i < frames; ++i)
        if (i >= 0) {
            const float g = 0.5f - 0.5f * (float)cos(M_PI * (double)(frames - i) / (double)fade);
            audio[2 * i] *= g;
            audio[2 * i + 1] *= g;
        }

    SF_INFO outInfo = {0};
    outInfo.samplerate = info.samplerate;
    outInfo.channels = 2;
    outInfo.format = SF_FORMAT_OGG | SF_FORMAT_OPUS;
    SNDFILE* out = sf_open(argv[2], SFM_WRITE, &outInfo);
    if (out == NULL) {
        fprintf(stderr, "%s: %s\n", argv[2], sf_strerror(NULL));
        return 1;
    }
    int mode = SF_BITRATE_MODE_VARIABLE;
    double level = COMPRESSION_LEVEL;
    sf_command(out, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    sf_command(out, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    if (sf_writef_float(out, audio, frames) != frames) {
        fprintf(stderr, "%s: %s\n", argv[2], sf_strerror(out));
        return 1;
    }
    sf_close(out);
    free(audio);
    return 0;
}
