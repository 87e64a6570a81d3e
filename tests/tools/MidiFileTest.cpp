// The MIDI file reader: formats, running status, tempo maps and broken files.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "MidiFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes header(int format, int tracks, int division) {
    return {'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            0,
            uint8_t(format),
            0,
            uint8_t(tracks),
            uint8_t(division >> 8),
            uint8_t(division)};
}

// A track chunk around raw event bytes (delta times included); no end of track is added.
Bytes track(const Bytes& events) {
    const uint8_t head[] = {'M', 'T', 'r', 'k', 0, 0, uint8_t(events.size() >> 8), uint8_t(events.size())};
    Bytes out(std::begin(head), std::end(head));
    out.resize(sizeof(head) + events.size());
    std::copy(events.begin(), events.end(), out.begin() + sizeof(head));
    return out;
}

Bytes file(Bytes head, std::initializer_list<Bytes> tracks) {
    for (const Bytes& t : tracks) head.insert(head.end(), t.begin(), t.end());
    return head;
}

MidiSong parse(const Bytes& bytes) { return parseMidi(bytes.data(), bytes.size()); }

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(MidiFile, FormatZeroWithRunningStatusAndTwoByteMessages) {
    // 480 ticks per quarter at the default 120 bpm: 480 ticks are half a second.
    const Bytes events = concat({
        {0x00, 0x90, 60, 100},  // note on
        {0x00, 64, 90},         // running status: another note on
        {0x83, 0x60, 60, 0},    // 480 ticks later, velocity 0
        {0x00, 0xC3, 5},        // program change, one data byte
        {0x00, 7},              // running status on a two-byte message
        {0x00, 0xE1, 0x00, 0x40},
        {0x00, 0xD2, 0x33},
        kEnd,
    });
    const MidiSong song = parse(file(header(0, 1, 480), {track(events)}));
    ASSERT_EQ(song.messages.size(), 7u);
    EXPECT_EQ(song.format, 0);
    const uint8_t expected[7][3] = {{0x90, 60, 100}, {0x90, 64, 90},  {0x90, 60, 0},  {0xC3, 5, 0},
                                    {0xC3, 7, 0},    {0xE1, 0, 0x40}, {0xD2, 0x33, 0}};
    const uint8_t sizes[7] = {3, 3, 3, 2, 2, 3, 2};
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(song.messages[i].size, sizes[i]);
        for (int b = 0; b < 3; ++b) EXPECT_EQ(song.messages[i].data[b], expected[i][b]);
    }
    EXPECT_DOUBLE_EQ(song.messages[1].seconds, 0.0);
    EXPECT_DOUBLE_EQ(song.messages[2].seconds, 0.5);
    EXPECT_DOUBLE_EQ(song.lengthSeconds, 0.5);
}

TEST(MidiFile, MetaAndSystemExclusiveAreSkippedAndKeepRunningStatus) {
    const Bytes events = concat({
        {0x00, 0xFF, 0x03, 0x04, 'n', 'a', 'm', 'e'},
        {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7},  // system exclusive with its length
        {0x00, 0xB0, 1, 64},
        {0x10, 0xF7, 0x02, 0x01, 0x02},  // escaped bytes
        {0x10, 0xFF, 0x7F, 0x00},        // empty sequencer-specific event
        {0x00, 2, 65},                   // running status across them
        kEnd,
    });
    const MidiSong song = parse(file(header(0, 1, 96), {track(events)}));
    ASSERT_EQ(song.messages.size(), 2u);
    EXPECT_EQ(song.messages[1].data[0], 0xB0);
    EXPECT_EQ(song.messages[1].data[1], 2);
    EXPECT_DOUBLE_EQ(song.messages[1].seconds, 32 * 0.5 / 96);
}

TEST(MidiFile, TempoChangesApplyAcrossTracksFromTheirTick) {
    // 96 ticks per quarter: 120 bpm until tick 96 (0.5 s), then 60 bpm.
    const Bytes tempoTrack = track(concat(
        {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, {0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}, kEnd}));
    const Bytes notes = track(concat({{0x30, 0x91, 60, 100},  // tick 48: 0.25 s
                                      {0x48, 0x81, 60, 0},    // tick 120: 0.5 + 24/96 s
                                      {0x18, 0x91, 62, 100},
                                      kEnd}));  // tick 144: 1.0 s
    const MidiSong song = parse(file(header(1, 2, 96), {tempoTrack, notes}));
    ASSERT_EQ(song.messages.size(), 3u);
    EXPECT_EQ(song.trackCount, 2);
    EXPECT_DOUBLE_EQ(song.messages[0].seconds, 0.25);
    EXPECT_DOUBLE_EQ(song.messages[1].seconds, 0.75);
    EXPECT_DOUBLE_EQ(song.messages[2].seconds, 1.0);

    // The same change placed in the last track still times the first.
    const MidiSong reversed = parse(file(header(1, 2, 96), {notes, tempoTrack}));
    ASSERT_EQ(reversed.messages.size(), 3u);
    EXPECT_DOUBLE_EQ(reversed.messages[2].seconds, 1.0);
}

TEST(MidiFile, LaterTempoAtTheSameTickWinsAndTracksMergeInTimeOrder) {
    const Bytes a = track(concat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},  // 120 bpm
                                  {0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90},  // 240 bpm at the same tick
                                  {0x60, 0x90, 1, 1},
                                  kEnd}));  // tick 96
    const Bytes b = track(concat({{0x30, 0x90, 2, 1}, {0x30, 0x90, 3, 1}, {0x60, 0x90, 4, 1}, kEnd}));
    const MidiSong song = parse(file(header(1, 2, 96), {a, b}));
    ASSERT_EQ(song.messages.size(), 4u);
    const int order[] = {2, 1, 3, 4};  // at tick 96, track a's note comes before track b's
    for (int i = 0; i < 4; ++i) EXPECT_EQ(song.messages[size_t(i)].data[1], order[i]);
    EXPECT_DOUBLE_EQ(song.messages[1].seconds, 0.25);
    EXPECT_DOUBLE_EQ(song.messages[3].seconds, 0.5);  // tick 192
}

TEST(MidiFile, LengthIsTheLatestTrackEnd) {
    const Bytes shortTrack = track(concat({{0x00, 0x90, 60, 100}, {0x60, 0x80, 60, 0}}));  // no end of track
    const Bytes longTrack = track({0x83, 0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 1, 1});  // bytes after its end
    const MidiSong song = parse(file(header(1, 2, 96), {shortTrack, longTrack}));
    EXPECT_EQ(song.messages.size(), 2u);
    EXPECT_DOUBLE_EQ(song.lengthSeconds, 384 * 0.5 / 96);
}

TEST(MidiFile, TimeCodeDivision) {
    // 25 frames per second, 40 ticks per frame: 1000 ticks a second, tempo ignored.
    const int division = (0x100 - 25) << 8 | 40;
    const Bytes events =
        concat({{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}, {0x87, 0x68, 0x90, 60, 1}, kEnd});
    const MidiSong song = parse(file(header(0, 1, division), {track(events)}));
    ASSERT_EQ(song.messages.size(), 1u);
    EXPECT_DOUBLE_EQ(song.messages[0].seconds, 1.0);
}

TEST(MidiFile, UnknownChunksAreSkipped) {
    const Bytes alien = {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 0xFF, 0xFF};
    const MidiSong song = parse(file(header(0, 1, 96), {alien, track(concat({{0x00, 0x90, 60, 1}, kEnd}))}));
    EXPECT_EQ(song.messages.size(), 1u);
}

TEST(MidiFile, BrokenFilesAreRejectedWithAReason) {
    const Bytes good = file(header(0, 1, 96), {track(concat({{0x00, 0x90, 60, 100}, kEnd}))});
    Bytes cutInEvent = good;
    cutInEvent.resize(cutInEvent.size() - 5);  // chunk length now runs past the end
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "not a standard MIDI file"},
        {"other file",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0},
         "not a standard MIDI file"},
        {"chunk runs past the end", cutInEvent, "truncated chunk"},
        {"event runs past its chunk", file(header(0, 1, 96), {track({0x00, 0x90, 60})}), "truncated data"},
        {"meta runs past its chunk", file(header(0, 1, 96), {track({0x00, 0xFF, 0x51, 0x03, 0x07})}),
         "truncated"},
        {"sysex longer than its chunk", file(header(0, 1, 96), {track({0x00, 0xF0, 0x7F, 1})}), "truncated"},
        {"delta of five bytes", file(header(0, 1, 96), {track({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 1, 1})}),
         "variable-length"},
        {"data without status", file(header(0, 1, 96), {track({0x00, 60, 100})}), "without a status"},
        {"status in data", file(header(0, 1, 96), {track({0x00, 0x90, 60, 0x90})}), "data byte"},
        {"system common byte", file(header(0, 1, 96), {track({0x00, 0xF4})}), "unexpected status"},
        {"format 2", file(header(2, 1, 96), {track(kEnd)}), "format 2"},
        {"division 0", file(header(0, 1, 0), {track(kEnd)}), "division"},
        {"bad frame rate", file(header(0, 1, (0x100 - 23) << 8 | 4), {track(kEnd)}), "time-code"},
        {"missing track", file(header(1, 2, 96), {track(kEnd)}), "declares 2 tracks but holds 1"},
        {"short header", {'M', 'T', 'h', 'd', 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}, "header too short"},
        {"partial chunk header before the last track",
         concat({file(header(1, 2, 96), {track(kEnd)}), {'M', 'T', 'r'}}), "truncated chunk header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parse(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const MidiError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(MidiFile, EveryCutAndCorruptionOfARealSongIsSafe) {
    std::ifstream in(TARVIK_DEMO_MIDI, std::ios::binary);
    const Bytes song((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(song.size(), 1000u);
    EXPECT_GT(parse(song).messages.size(), 300u);
    for (size_t length = 0; length < song.size(); ++length) {
        try {
            parse(Bytes(song.begin(), song.begin() + static_cast<long>(length)));
        } catch (const MidiError&) {
        }
    }
    std::mt19937 random(850);
    for (int round = 0; round < 2000; ++round) {
        Bytes bent = song;
        for (int flip = 0; flip < 4; ++flip) bent[random() % bent.size()] = static_cast<uint8_t>(random());
        try {
            const MidiSong result = parse(bent);
            for (const MidiMessage& m : result.messages) ASSERT_GE(m.seconds, 0.0);
        } catch (const MidiError&) {
        }
    }
}

// Past the last declared track: a whole chunk of any kind is skipped, anything else ignored with a warning.
TEST(MidiFile, BytesAfterTheLastTrackAreIgnored) {
    const Bytes good =
        file(header(0, 1, 96), {track(concat({{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}, kEnd}))});
    struct Case {
        const char* name;
        Bytes bytes;
        size_t warnings;
    };
    const Case cases[] = {
        {"seven junk bytes", concat({good, {'g', 'a', 'r', 'b', 'a', 'g', 'e'}}), 1},
        {"partial chunk header", concat({good, {'M', 'T', 'r'}}), 1},
        {"chunk longer than the file", concat({good, {'X', 'Y', 'Z', 'W', 0, 0, 1, 0, 1}}), 1},
        {"whole unknown chunk", concat({good, {'X', 'Y', 'Z', 'W', 0, 0, 0, 1, 7}}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MidiSong song = parse(c.bytes);
        EXPECT_EQ(song.messages.size(), 2u);
        ASSERT_EQ(song.warnings.size(), c.warnings);
        if (c.warnings > 0) {
            EXPECT_NE(song.warnings[0].find("after the last track ignored"), std::string::npos);
        }
    }
}

TEST(MidiFile, RmidIsReadAsTheSongItWraps) {
    const Bytes song =
        file(header(0, 1, 96), {track(concat({{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}, kEnd}))});
    auto le = [](uint32_t v) {
        return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    const Bytes odd = {'D', 'I', 'S', 'P', 1, 0, 0, 0, 'x', 0};  // an odd-sized chunk and its pad byte
    const Bytes rmid = concat({{'R', 'I', 'F', 'F'},
                               le(uint32_t(4 + odd.size() + 8 + song.size())),
                               {'R', 'M', 'I', 'D'},
                               odd,
                               {'d', 'a', 't', 'a'},
                               le(uint32_t(song.size())),
                               song});
    EXPECT_EQ(parse(rmid).messages.size(), 2u);
    Bytes cut = rmid;
    cut.resize(cut.size() - 4);
    EXPECT_THROW(parse(cut), MidiError);
    // No data chunk, and a last chunk of odd size without its pad byte: an error, not a read past the end.
    const Bytes unpadded = concat(
        {{'R', 'I', 'F', 'F'}, le(4 + 9), {'R', 'M', 'I', 'D'}, {'D', 'I', 'S', 'P', 1, 0, 0, 0, 'x'}});
    EXPECT_THROW(parse(unpadded), MidiError);
}

TEST(MidiFile, ReadingNamesTheFile) {
    try {
        readMidiFile("/nonexistent/song.mid");
        FAIL() << "accepted";
    } catch (const MidiError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open /nonexistent/song.mid: No such file or directory");
    }
    EXPECT_THROW(readMidiFile("/"), MidiError);
}
