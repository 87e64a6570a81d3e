// Standard MIDI File reader: formats 0 and 1 become one time-ordered list of
// channel messages with their times in seconds, the tempo map applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct MidiMessage {
    double seconds = 0.0;         // from the start of the song
    uint8_t data[3] = {0, 0, 0};  // status with channel, then up to two data bytes
    uint8_t size = 0;             // 2 or 3
};

struct MidiSong {
    int format = 0;
    int trackCount = 0;
    std::vector<MidiMessage> messages;  // sorted by time; ties keep track, then file order
    double lengthSeconds = 0.0;         // the latest end of track or message
    std::vector<std::string> warnings;  // one line each: what was read past, not refused
};

// Thrown for every file that cannot be read; what() is one line for the user.
class MidiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Meta events and system exclusive messages are skipped; tempo changes in any
// track apply to all tracks from their tick on. An RMID file (the song in the
// "data" chunk of a RIFF file) is read as the song it wraps. Bytes after the
// last declared track that form no whole chunk are ignored with a warning.
MidiSong parseMidi(const uint8_t* data, size_t size);
MidiSong readMidiFile(const std::string& path);
