#include "Renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "EventList.h"

namespace {

constexpr int kChannels = 16;
constexpr int kKeys = 128;
constexpr uint8_t kSustainController = 64;

// Notes and sustain pedals still down when the song ends, so the tail can release them.
class HeldNotes {
public:
    void track(const uint8_t* data) {
        const int channel = data[0] & 0x0F;
        const int kind = data[0] & 0xF0;
        const int key = data[1] & 0x7F;
        if (kind == 0x90 && data[2] != 0) {
            ++count[channel][key];
        } else if (kind == 0x80 || kind == 0x90) {
            if (count[channel][key] > 0) --count[channel][key];
        } else if (kind == 0xB0 && data[1] == kSustainController) {
            sustain[channel] = data[2] >= 64;
        }
    }

    template <typename Add>
    void release(Add add) const {
        for (int channel = 0; channel < kChannels; ++channel) {
            const auto status = static_cast<uint8_t>(channel);
            if (sustain[channel]) add(uint8_t(0xB0 | status), kSustainController);
            for (int key = 0; key < kKeys; ++key)
                for (int n = 0; n < count[channel][key]; ++n) add(uint8_t(0x80 | status), uint8_t(key));
        }
    }

private:
    int count[kChannels][kKeys] = {};
    bool sustain[kChannels] = {};
};

struct Buffers {
    Buffers(int inputs, int outputs, int frames)
        : inputData(static_cast<size_t>(std::max(inputs, 1)) * static_cast<size_t>(frames), 0.0f),
          outputData(static_cast<size_t>(std::max(outputs, 1)) * static_cast<size_t>(frames), 0.0f) {
        for (int c = 0; c < std::max(inputs, 1); ++c) in.push_back(inputData.data() + c * frames);
        for (int c = 0; c < std::max(outputs, 1); ++c) out.push_back(outputData.data() + c * frames);
    }
    std::vector<float> inputData, outputData;
    std::vector<float*> in, out;
};

// Index of the last frame with a non-zero sample in any channel, or -1.
int lastSoundingFrame(const std::vector<float*>& out, int channels, int frames) {
    for (int i = frames - 1; i >= 0; --i)
        for (int c = 0; c < channels; ++c)
            if (out[static_cast<size_t>(c)][i] != 0.0f) return i;
    return -1;
}

}  // namespace

int64_t frameOf(double seconds, int sampleRate) { return std::llround(seconds * sampleRate); }

int64_t songFrameCount(const MidiSong& song, int sampleRate) {
    // The small allowance keeps a length of exactly n frames, give or take rounding, at n.
    int64_t frames =
        std::max<int64_t>(0, static_cast<int64_t>(std::ceil(song.lengthSeconds * sampleRate - 1e-6)));
    if (!song.messages.empty())
        frames = std::max(frames, frameOf(song.messages.back().seconds, sampleRate) + 1);
    return frames;
}

RenderResult renderSong(RenderTarget& host, const MidiSong& song, const RenderSettings& settings,
                        const RenderCallbacks& callbacks) {
    RenderResult result;
    const int channels = host.numOutputs();
    const int block = settings.blockSize;
    Buffers buffers(host.numInputs(), channels, block);
    // A block holds at most every message of the song; the tail at most their note-offs and the pedals.
    hostkit::EventList events(song.messages.size() + kChannels);
    HeldNotes held;
    result.songFrames = songFrameCount(song, settings.sampleRate);

    host.start();
    auto renderBlock = [&](int64_t position, int frames) {
        host.setSamplePosition(position);
        if (!events.empty()) host.processEvents(events.list());
        host.process(buffers.in.data(), buffers.out.data(), frames);
        events.clear();
    };

    size_t next = 0;
    for (int64_t position = 0; position < result.songFrames; position += block) {
        const int frames = static_cast<int>(std::min<int64_t>(block, result.songFrames - position));
        for (; next < song.messages.size(); ++next) {
            const MidiMessage& m = song.messages[next];
            const int64_t frame = frameOf(m.seconds, settings.sampleRate);
            if (frame >= position + frames) break;
            events.add(m.data[0], m.data[1], m.data[2],
                       static_cast<int32_t>(std::max<int64_t>(frame - position, 0)));
            held.track(m.data);
        }
        renderBlock(position, frames);
        callbacks.write(buffers.out.data(), frames);
        if (callbacks.progress) callbacks.progress(position + frames, result.songFrames, false);
    }

    // The tail: release what the song left held, then render until a stretch of
    // exact silence; trailing silence is not written.
    const int64_t maxTail = std::llround(std::max(settings.maxTailSeconds, 0.0) * settings.sampleRate);
    const int64_t silenceToStop = std::max<int64_t>(block, settings.sampleRate / 10);
    held.release([&](uint8_t status, uint8_t data1) { events.add(status, data1, 0, 0); });
    int64_t silentFrames = 0;
    for (int64_t rendered = 0; rendered < maxTail; rendered += block) {
        const int frames = static_cast<int>(std::min<int64_t>(block, maxTail - rendered));
        renderBlock(result.songFrames + rendered, frames);
        const int sounding = lastSoundingFrame(buffers.out, channels, frames) + 1;
        if (sounding > 0) {
            callbacks.writeSilence(silentFrames);
            callbacks.write(buffers.out.data(), sounding);
            result.tailFrames += silentFrames + sounding;
            silentFrames = 0;
        }
        silentFrames += frames - sounding;
        if (callbacks.progress)
            callbacks.progress(result.songFrames + rendered + frames, result.songFrames, true);
        if (silentFrames >= silenceToStop) {
            result.tailSilent = true;
            break;
        }
    }
    host.stop();
    return result;
}
