#include "MidiFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FileBytes.h"

namespace {

constexpr size_t kMaxFileBytes = 64u << 20;  // far beyond any real song
constexpr uint32_t kDefaultTempo = 500000;   // microseconds per quarter note, 120 bpm

struct TickedMessage {
    uint64_t tick;
    uint8_t data[3];
    uint8_t size;
};

struct TempoChange {
    uint64_t tick;
    uint32_t microsPerQuarter;
};

std::string hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof(text), "0x%02X", value & 0xFFu);
    return text;
}

// Bounded reading of one chunk; every overrun is reported, never read.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size, std::string what)
        : data(data), size(size), what(std::move(what)) {}

    bool atEnd() const { return pos >= size; }
    size_t position() const { return pos; }

    uint8_t byte() {
        need(1);
        return data[pos++];
    }
    uint32_t bigEndian(int bytes) {
        need(static_cast<size_t>(bytes));
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) value = (value << 8) | data[pos++];
        return value;
    }
    // At most four bytes of seven bits each, as the file format allows.
    uint32_t variableLength() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = byte();
            value = (value << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0) return value;
        }
        fail("bad variable-length number");
    }
    void skip(size_t bytes) {
        need(bytes);
        pos += bytes;
    }
    const uint8_t* here() const { return data + pos; }

    [[noreturn]] void fail(const std::string& message) const {
        throw MidiError(message + " in " + what + " at byte " + std::to_string(pos));
    }

private:
    void need(size_t bytes) const {
        if (bytes > size - pos) fail("truncated data");
    }

    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    std::string what;
};

uint8_t messageSize(uint8_t status) {
    const uint8_t kind = status & 0xF0u;
    return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
}

// Reads one track chunk's events; returns the tick of its end.
uint64_t readTrack(ByteReader& track, std::vector<TickedMessage>& messages,
                   std::vector<TempoChange>& tempos) {
    uint64_t tick = 0;
    // Kept across meta and system exclusive events: the file format says they
    // cancel it, but files that rely on it are common and nothing valid breaks.
    uint8_t runningStatus = 0;
    while (!track.atEnd()) {
        tick += track.variableLength();
        uint8_t first = track.byte();
        if (first == 0xFF) {
            const uint8_t type = track.byte();
            const uint32_t length = track.variableLength();
            if (type == 0x2F) return tick;  // end of track: anything after it is ignored
            const uint8_t* body = track.here();
            track.skip(length);  // checks that the whole event is there
            if (type == 0x51 && length == 3) {
                const uint32_t tempo = (uint32_t{body[0]} << 16) | (uint32_t{body[1]} << 8) | body[2];
                if (tempo > 0) tempos.push_back({tick, tempo});
            }
            continue;
        }
        if (first == 0xF0 || first == 0xF7) {
            track.skip(track.variableLength());
            continue;
        }
        if (first > 0xF0) track.fail("unexpected status byte " + hex(first));

        TickedMessage message{tick, {0, 0, 0}, 0};
        if (first & 0x80u) {
            runningStatus = first;
            first = track.byte();
        } else if (runningStatus == 0) {
            track.fail("data byte " + hex(first) + " without a status");
        }
        message.data[0] = runningStatus;
        message.data[1] = first;
        message.size = messageSize(runningStatus);
        if (message.size == 3) message.data[2] = track.byte();
        if ((message.data[1] | message.data[2]) & 0x80u) track.fail("status byte where a data byte belongs");
        messages.push_back(message);
    }
    return tick;  // a track without an end-of-track event ends at its last event
}

// Seconds per tick, piecewise constant between tempo changes.
class TempoMap {
public:
    TempoMap(uint16_t division, std::vector<TempoChange> changes) {
        if (division & 0x8000u) {
            // Time code: frames per second (stored negative) times ticks per frame; tempo is ignored.
            const int fps = -static_cast<int8_t>(division >> 8);
            const int ticksPerFrame = division & 0xFF;
            if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || ticksPerFrame == 0)
                throw MidiError("bad time-code division " + std::to_string(division));
            const double framesPerSecond = fps == 29 ? 30000.0 / 1001.0 : fps;
            segments.push_back({0, 0.0, 1.0 / (framesPerSecond * ticksPerFrame)});
            return;
        }
        if (division == 0) throw MidiError("division of 0 ticks per quarter note");
        const double ticksPerQuarter = division;
        std::stable_sort(changes.begin(), changes.end(),
                         [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
        segments.push_back({0, 0.0, kDefaultTempo / (1e6 * ticksPerQuarter)});
        for (const TempoChange& change : changes) {
            const double start = secondsAt(change.tick);
            if (segments.back().tick == change.tick) {
                segments.pop_back();  // the later change at a tick wins
                cursor = segments.empty() ? 0 : segments.size() - 1;
            }
            segments.push_back({change.tick, start, change.microsPerQuarter / (1e6 * ticksPerQuarter)});
        }
    }

    // Ticks must come in ascending order across calls after construction.
    double secondsAt(uint64_t tick) {
        while (cursor + 1 < segments.size() && segments[cursor + 1].tick <= tick) ++cursor;
        while (cursor > 0 && segments[cursor].tick > tick) --cursor;
        const Segment& s = segments[cursor];
        return s.seconds + static_cast<double>(tick - s.tick) * s.secondsPerTick;
    }

private:
    struct Segment {
        uint64_t tick;
        double seconds;
        double secondsPerTick;
    };
    std::vector<Segment> segments;
    size_t cursor = 0;
};

uint32_t littleEndian32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// The song inside an RMID file: RIFF chunks with little-endian sizes, padded to even lengths.
void unwrapRmid(const uint8_t*& data, size_t& size) {
    size_t pos = 12;
    // A last chunk of odd length may have no pad byte: pos can then pass the end by one.
    while (pos <= size && size - pos >= 8) {
        const uint32_t length = littleEndian32(data + pos + 4);
        if (std::memcmp(data + pos, "data", 4) == 0) {
            if (length > size - pos - 8) throw MidiError("truncated data chunk in the RMID file");
            data += pos + 8;
            size = length;
            return;
        }
        if (length > size - pos - 8) break;
        pos += 8 + length + (length & 1u);
    }
    throw MidiError("an RMID file without a MIDI data chunk");
}

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool isChunkId(const uint8_t* p) {
    for (int i = 0; i < 4; ++i)
        if (p[i] < 0x20 || p[i] > 0x7E) return false;
    return true;
}

}  // namespace

MidiSong parseMidi(const uint8_t* data, size_t size) {
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "RMID", 4) == 0)
        unwrapRmid(data, size);
    ByteReader file(data, size, "the file");
    if (size < 14 || std::memcmp(data, "MThd", 4) != 0) throw MidiError("not a standard MIDI file");
    file.skip(4);
    const uint32_t headerLength = file.bigEndian(4);
    if (headerLength < 6) file.fail("header too short");
    MidiSong song;
    song.format = static_cast<int>(file.bigEndian(2));
    const uint32_t declaredTracks = file.bigEndian(2);
    const uint16_t division = static_cast<uint16_t>(file.bigEndian(2));
    file.skip(headerLength - 6);
    if (song.format > 1)
        throw MidiError("MIDI file format " + std::to_string(song.format) + " is not supported");

    std::vector<TickedMessage> messages;
    std::vector<TempoChange> tempos;
    std::vector<uint64_t> trackEnds;
    while (!file.atEnd()) {
        const size_t left = size - file.position();
        // Past the last declared track, what forms no whole chunk is padding or junk, not a song.
        if (trackEnds.size() >= declaredTracks &&
            (left < 8 || !isChunkId(file.here()) || bigEndian32(file.here() + 4) > left - 8)) {
            song.warnings.push_back(std::to_string(left) + (left == 1 ? " byte" : " bytes") +
                                    " after the last track ignored");
            break;
        }
        if (left < 8) file.fail("truncated chunk header");
        const bool isTrack = std::memcmp(file.here(), "MTrk", 4) == 0;
        file.skip(4);
        const uint32_t length = file.bigEndian(4);
        if (length > size - file.position()) file.fail("truncated chunk");
        if (isTrack) {
            ByteReader track(file.here(), length, "track " + std::to_string(trackEnds.size() + 1));
            trackEnds.push_back(readTrack(track, messages, tempos));
        }
        file.skip(length);  // chunks of other kinds are skipped whole
    }
    if (trackEnds.size() < declaredTracks)
        throw MidiError("the file declares " + std::to_string(declaredTracks) + " tracks but holds " +
                        std::to_string(trackEnds.size()));
    song.trackCount = static_cast<int>(trackEnds.size());

    // Tracks were appended in file order, so a stable sort keeps ties in track, then file, order.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const TickedMessage& a, const TickedMessage& b) { return a.tick < b.tick; });
    TempoMap tempoMap(division, std::move(tempos));
    song.messages.reserve(messages.size());
    for (const TickedMessage& m : messages) {
        MidiMessage out;
        out.seconds = tempoMap.secondsAt(m.tick);
        std::copy(m.data, m.data + 3, out.data);
        out.size = m.size;
        song.messages.push_back(out);
    }
    uint64_t endTick = messages.empty() ? 0 : messages.back().tick;
    for (uint64_t end : trackEnds) endTick = std::max(endTick, end);
    song.lengthSeconds = tempoMap.secondsAt(endTick);
    return song;
}

MidiSong readMidiFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    try {
        bytes = readFileBytes(path, kMaxFileBytes);
    } catch (const std::runtime_error& e) {
        throw MidiError(e.what());
    }
    try {
        return parseMidi(bytes.data(), bytes.size());
    } catch (const MidiError& e) {
        throw MidiError(path + ": " + e.what());
    }
}
