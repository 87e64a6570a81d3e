// Writes rendered audio to WAV (16-bit, 24-bit, 32-bit float) or FLAC through libsndfile.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct sf_private_tag;

enum class AudioFormat { Wav16, Wav24, WavFloat, Flac16, Flac24 };

class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "wav", "wav16", "wav24", "wav32", "flac", "flac16", "flac24"; false for anything else.
bool parseAudioFormat(const std::string& name, AudioFormat& format);
// The names parseAudioFormat takes, for messages: "wav, wav16, ...".
std::string audioFormatNames();
// From the file's extension: .wav is 24-bit WAV, .flac 24-bit FLAC; false if neither.
bool formatFromExtension(const std::string& path, AudioFormat& format);

class AudioWriter {
public:
    // gain: linear factor applied to every sample before it is written.
    AudioWriter(const std::string& path, AudioFormat format, int sampleRate, int channels, float gain = 1.0f);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    // channels[c][0..frames) for each channel given at construction.
    void write(const float* const* channels, int frames);
    void writeSilence(int64_t frames);
    void close();

    // Over the samples written so far, after the gain.
    struct Statistics {
        int64_t frames = 0;
        double peak = 0.0;          // largest finite magnitude
        double sumOfSquares = 0.0;  // of finite samples
        int64_t nonFinite = 0;      // NaN or infinite: 0 in integer formats, kept in float
        int64_t clipped = 0;        // beyond full scale in an integer format
    };
    const Statistics& statistics() const { return stats; }
    bool isInteger() const { return integerFormat; }

private:
    sf_private_tag* file = nullptr;
    std::string path;
    int channels;
    bool integerFormat;
    float gain;
    Statistics stats;
    std::vector<float> interleaved;
};
