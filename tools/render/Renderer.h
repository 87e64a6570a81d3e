// The render loop: a song's MIDI through a plug-in, block by block, then the
// tail until the plug-in has fallen silent.
#pragma once

#include <cstdint>
#include <functional>

#include "MidiFile.h"
#include "RenderTarget.h"

struct RenderSettings {
    int sampleRate = 44100;
    int blockSize = 512;
    double maxTailSeconds = 30.0;  // 0 ends the file with the song
};

struct RenderResult {
    int64_t songFrames = 0;
    int64_t tailFrames = 0;   // written after the song, trailing silence excluded
    bool tailSilent = false;  // the tail reached exact silence before its limit
};

struct RenderCallbacks {
    // channels[c][0..frames) for each of the plug-in's outputs.
    std::function<void(const float* const* channels, int frames)> write;
    std::function<void(int64_t frames)> writeSilence;
    // Frames rendered so far, the song's length in frames, and whether the tail has begun.
    std::function<void(int64_t done, int64_t songFrames, bool inTail)> progress;
};

// Frame at which a message plays: its time rounded to the nearest frame.
int64_t frameOf(double seconds, int sampleRate);
// Frames the song takes, covering its length and its last message.
int64_t songFrameCount(const MidiSong& song, int sampleRate);

RenderResult renderSong(RenderTarget& host, const MidiSong& song, const RenderSettings& settings,
                        const RenderCallbacks& callbacks);
