#include "AudioWriter.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct FormatName {
    const char* name;
    AudioFormat format;
};
constexpr FormatName kFormatNames[] = {
    {"wav", AudioFormat::Wav24},      {"wav16", AudioFormat::Wav16}, {"wav24", AudioFormat::Wav24},
    {"wav32", AudioFormat::WavFloat}, {"flac", AudioFormat::Flac24}, {"flac16", AudioFormat::Flac16},
    {"flac24", AudioFormat::Flac24},
};

int sndfileFormat(AudioFormat format) {
    switch (format) {
        case AudioFormat::Wav16: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        case AudioFormat::Wav24: return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        case AudioFormat::WavFloat: return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        case AudioFormat::Flac16: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        case AudioFormat::Flac24: return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    }
    return 0;
}

constexpr int kChunkFrames = 4096;  // frames interleaved per write of silence

// Why a file could not be written, in our words rather than the audio library's.
std::string writeFailure(const std::string& path, int error) {
    std::string reason;
    switch (error) {
        case 0: reason = "the write failed"; break;
        case ENOENT: reason = "no such folder"; break;
        case ENOTDIR: reason = "a part of the path is not a folder"; break;
        case EACCES:
        case EPERM: reason = "permission denied"; break;
        case EISDIR: reason = "that is a folder"; break;
        case ENOSPC: reason = "the disk is full"; break;
        case EROFS: reason = "the file system is read-only"; break;
        default: reason = std::strerror(error); break;
    }
    return "cannot write " + path + ": " + reason;
}

}  // namespace

bool parseAudioFormat(const std::string& name, AudioFormat& format) {
    for (const FormatName& entry : kFormatNames) {
        if (name == entry.name) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

std::string audioFormatNames() {
    std::string names;
    for (const FormatName& entry : kFormatNames)
        names += (names.empty() ? "" : ", ") + std::string(entry.name);
    return names;
}

bool formatFromExtension(const std::string& path, AudioFormat& format) {
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "wav" || extension == "wave")
        format = AudioFormat::Wav24;
    else if (extension == "flac")
        format = AudioFormat::Flac24;
    else
        return false;
    return true;
}

AudioWriter::AudioWriter(const std::string& path, AudioFormat format, int sampleRate, int channels,
                         float gain)
    : path(path), channels(channels), integerFormat(format != AudioFormat::WavFloat), gain(gain) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = sndfileFormat(format);
    if (!sf_format_check(&info))
        throw AudioError("cannot write " + path + ": format not available at this rate");
    // Opened here, so a failure has its system reason; the audio library closes the descriptor.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) throw AudioError(writeFailure(path, errno));
    file = sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
    if (file == nullptr) {
        std::remove(path.c_str());
        throw AudioError("cannot write " + path + ": the audio library could not start the file");
    }
    // Peaks above full scale clip in integer formats instead of wrapping around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The float format's peak chunk carries a time stamp; without it equal renders give equal files.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

AudioWriter::~AudioWriter() {
    if (file != nullptr) sf_close(file);
}

void AudioWriter::write(const float* const* data, int frames) {
    if (frames <= 0) return;
    interleaved.resize(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    float* out = interleaved.data();
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            float sample = data[c][i] * gain;
            if (!std::isfinite(sample)) {
                ++stats.nonFinite;
                if (integerFormat) sample = 0.0f;
            } else {
                const double magnitude = std::fabs(sample);
                stats.peak = std::max(stats.peak, magnitude);
                stats.sumOfSquares += magnitude * magnitude;
                if (integerFormat && magnitude > 1.0) ++stats.clipped;
            }
            *out++ = sample;
        }
    }
    errno = 0;
    if (sf_writef_float(file, interleaved.data(), frames) != frames)
        throw AudioError(writeFailure(path, errno));
    stats.frames += frames;
}

void AudioWriter::writeSilence(int64_t frames) {
    interleaved.assign(static_cast<size_t>(kChunkFrames) * static_cast<size_t>(channels), 0.0f);
    while (frames > 0) {
        const sf_count_t now = std::min<int64_t>(frames, kChunkFrames);
        errno = 0;
        if (sf_writef_float(file, interleaved.data(), now) != now)
            throw AudioError(writeFailure(path, errno));
        frames -= now;
        stats.frames += now;
    }
}

void AudioWriter::close() {
    if (file == nullptr) return;
    const int result = sf_close(file);
    file = nullptr;
    if (result != 0) throw AudioError(writeFailure(path, errno));
}
