/* Writes a short listening clip of a rendered file for the bank sheet.
 *
 *   encode-clip IN.wav OUT.opus SECONDS
 *
 * The first SECONDS of IN (48 kHz stereo), faded out over its last 0.25 s,
 * as Ogg Opus at about 64 kbit/s through libsndfile. libsndfile numbers the
 * Ogg stream at random; the clip gets a fixed number instead, so the same
 * audio always gives the same file.
 * Build: cc -O2 -o encode-clip encode-clip.c -lsndfile -lm
 */
#include <math.h>
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>

#define FADE_S 0.25
/* libsndfile maps its compression level 0..1 onto the Opus bitrate; this level gives about 64 kbit/s in
 * stereo. */
#define COMPRESSION_LEVEL 0.9
#define STREAM_SERIAL 0x54617276u

/* The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected,
 * starting from 0, over the page with its checksum field zero. */
static unsigned long pageCrc(const unsigned char* page, long size) {
    unsigned long crc = 0;
    for (long i = 0; i < size; ++i) {
        crc ^= (unsigned long)page[i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000ul ? (crc << 1) ^ 0x04C11DB7ul : crc << 1) & 0xFFFFFFFFul;
    }
    return crc;
}

/* Gives every page of the file the fixed stream number. */
static int renumber(const char* path) {
    FILE* f = fopen(path, "r+b");
    if (f == NULL) return 0;
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    unsigned char* data = malloc((size_t)(size > 0 ? size : 1));
    rewind(f);
    int ok = data != NULL && fread(data, 1, (size_t)size, f) == (size_t)size;
    for (long at = 0; ok && at + 27 <= size;) {
        if (data[at] != 'O' || data[at + 1] != 'g' || data[at + 2] != 'g' || data[at + 3] != 'S') {
            ok = 0;
            break;
        }
        const int segments = data[at + 26];
        long length = 27 + segments;
        for (int i = 0; i < segments && at + 27 + i < size; ++i) length += data[at + 27 + i];
        if (at + length > size) {
            ok = 0;
            break;
        }
        for (int i = 0; i < 4; ++i) {
            data[at + 14 + i] = (unsigned char)(STREAM_SERIAL >> (8 * i));
            data[at + 22 + i] = 0;
        }
        const unsigned long crc = pageCrc(data + at, length);
        for (int i = 0; i < 4; ++i) data[at + 22 + i] = (unsigned char)(crc >> (8 * i));
        at += length;
    }
    if (ok) {
        rewind(f);
        ok = fwrite(data, 1, (size_t)size, f) == (size_t)size;
    }
    free(data);
    return fclose(f) == 0 && ok;
}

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
    if (!renumber(argv[2])) {
        fprintf(stderr, "%s: not a readable Ogg file\n", argv[2]);
        return 1;
    }
    return 0;
}
