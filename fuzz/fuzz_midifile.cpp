// Arbitrary bytes as a Standard MIDI File for tarvik-render's reader. A file
// it cannot read must give a MidiError of one line and nothing else; a file it
// reads must give what the renderer relies on: messages in time order, at
// finite times from 0 to the song's length, each a channel message of its
// proper size with data bytes below 0x80.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MidiFile.h"

namespace {

[[noreturn]] void finding(const char* what, size_t index) {
    std::fprintf(stderr, "%s (message %zu)\n", what, index);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MidiSong song;
    try {
        song = parseMidi(data, size);
    } catch (const MidiError& e) {
        if (e.what()[0] == 0 || std::strchr(e.what(), '\n') != nullptr)
            finding("an error that is not one line", 0);
        return 0;
    }
    if (song.format < 0 || song.format > 1 || song.trackCount < 0)
        finding("a format or track count out of range", 0);
    if (!std::isfinite(song.lengthSeconds) || song.lengthSeconds < 0.0)
        finding("a length that is not a time", 0);
    double previous = 0.0;
    for (size_t i = 0; i < song.messages.size(); ++i) {
        const MidiMessage& m = song.messages[i];
        if (!std::isfinite(m.seconds) || m.seconds < previous || m.seconds > song.lengthSeconds)
            finding("a message out of time order or past the song's end", i);
        previous = m.seconds;
        const uint8_t kind = m.data[0] & 0xF0;
        if (kind < 0x80 || kind > 0xE0) finding("a message that is not a channel message", i);
        if (m.size != ((kind == 0xC0 || kind == 0xD0) ? 2 : 3)) finding("a message of the wrong size", i);
        if (((m.data[1] | (m.size == 3 ? m.data[2] : 0)) & 0x80) != 0)
            finding("a data byte of 0x80 or more", i);
    }
    return 0;
}
