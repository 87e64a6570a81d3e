#!/usr/bin/env python3
"""Writes the demo song (examples/demo.mid) and the small test song
(tests/tools/data/tiny.mid). Run from anywhere; the output is deterministic.

The demo: 13 bars in A minor, chords and a melody on channel 1, a bass line
on channel 2; 100 bpm, then 120 bpm from bar 7, where a program change
switches the sound. The mod wheel swells in the first section, a pitch bend
scoops into the melody's pickup, and the sustain pedal holds the last chord.
"""
import os
import struct

TPQ = 480  # ticks per quarter note
BAR = 4 * TPQ


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track_chunk(events):
    """events: (tick, bytes) pairs; channel messages use running status."""
    data = bytearray()
    now = 0
    running = None
    for tick, message in sorted(events, key=lambda e: e[0]):
        data += var_len(tick - now)
        now = tick
        status = message[0]
        if status < 0xF0 and status == running:
            data += message[1:]
        else:
            data += message
            running = status if status < 0xF0 else None
    data += var_len(0) + b"\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def midi_file(fmt, division, tracks):
    header = b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division)
    return header + b"".join(track_chunk(t) for t in tracks)


def tempo(tick, bpm):
    micros = round(60_000_000 / bpm)
    return (tick, b"\xFF\x51\x03" + micros.to_bytes(3, "big"))


def name(text):
    return (0, b"\xFF\x03" + var_len(len(text)) + text.encode())


def note(events, channel, start, length, key, velocity):
    events.append((start, bytes([0x90 | channel, key, velocity])))
    events.append((start + length, bytes([0x80 | channel, key, 64])))


def controller(tick, channel, number, value):
    return (tick, bytes([0xB0 | channel, number, value]))


def bend(tick, channel, value):  # value 0..16383, 8192 is the centre
    return (tick, bytes([0xE0 | channel, value & 0x7F, value >> 7]))


# Chords as MIDI notes, one a bar (the twelfth bar has two).
A, F, C, G, E, Dm = (57, 60, 64), (57, 60, 65), (55, 60, 64), (55, 59, 62), (56, 59, 64), (57, 62, 65)
CHORDS = [A, F, C, G, F, E, Dm, G, C, A]
BASS_ROOTS = [45, 41, 48, 43, 41, 40, 38, 43, 48, 45]
MELODY_A = [  # (beat in the section, beats, key)
    (0, 1, 69), (1, 1, 72), (2, 2, 76), (4, 1.5, 74), (5.5, 0.5, 74), (6, 2, 72),
    (8, 1, 72), (9, 1, 76), (10, 2, 79), (12, 3, 74), (15, 1, 71),
    (16, 1, 72), (17, 1, 69), (18, 2, 65), (20, 2, 64),
]
PICKUP = (22.5, 1.5, 71)  # scooped into with the pitch wheel
MELODY_B = [
    (0, 1, 74), (1, 1, 77), (2, 1, 81), (3, 1, 77), (4, 2, 79), (6, 1, 74), (7, 1, 71),
    (8, 1.5, 72), (9.5, 0.5, 74), (10, 2, 76), (12, 1, 81), (13, 1, 79), (14, 1, 76), (15, 1, 72),
    (16, 2, 77), (18, 1, 76), (19, 1, 74), (20, 2, 76), (22, 2, 71), (24, 4, 69),
]


def demo():
    section_b = 6 * BAR
    end = 13 * BAR
    meta = [name("Tarvik demo"), (0, b"\xFF\x58\x04\x04\x02\x18\x08"), tempo(0, 100), tempo(section_b, 120)]
    meta.append((end, b"\xFF\x01\x03end"))

    chords = [name("Chords")]
    for bar, chord in enumerate(CHORDS + [A]):
        start = bar * BAR if bar < 10 else 10 * BAR
        if bar == 5:  # the E chord gives way to the pickup in the second half
            for key in chord:
                note(chords, 0, start, 2 * TPQ - 40, key, 68)
            continue
        length = BAR - 30
        if bar == 10:  # F then E in bar 11, the held A minor in bars 12 and 13
            for key in F:
                note(chords, 0, start, 2 * TPQ - 20, key, 70)
            for key in E:
                note(chords, 0, start + 2 * TPQ, 2 * TPQ - 20, key, 70)
            chords.append(controller(11 * BAR, 0, 64, 127))
            for key in A + (69,):
                note(chords, 0, 11 * BAR, BAR, key, 72)
            chords.append(controller(end - TPQ // 2, 0, 64, 0))
            continue
        for key in chord:
            note(chords, 0, start, length, key, 64 + (bar % 2) * 6)
    chords.append((section_b - 10, bytes([0xC0, 24])))  # "Saw Synth" in the factory bank
    for i in range(17):  # mod wheel swell over bars 3 and 4, back to rest in bar 5
        chords.append(controller(2 * BAR + i * TPQ // 2, 0, 1, min(96, i * 12)))
    chords.append(controller(4 * BAR + TPQ, 0, 1, 0))

    melody = [name("Melody")]
    for beat, beats, key in MELODY_A:
        note(melody, 0, int(beat * TPQ), int(beats * TPQ) - 20, key, 92)
    beat, beats, key = PICKUP
    start = int(beat * TPQ)
    for i in range(9):  # from a whole tone below up to the note
        melody.append(bend(start + i * 30, 0, round(i * 8192 / 8)))
    note(melody, 0, start, int(beats * TPQ) - 20, key, 96)
    for beat, beats, key in MELODY_B:
        note(melody, 0, section_b + int(beat * TPQ), int(beats * TPQ) - 20, key, 96)

    bass = [name("Bass")]
    for bar, root in enumerate(BASS_ROOTS):
        start = bar * BAR
        if bar < 6:  # quarter notes, an octave jump on beat three
            for beat, key in enumerate((root, root, root + 12, root + 7)):
                note(bass, 1, start + beat * TPQ, TPQ - 60, key, 100)
        else:  # eighth notes
            for step in range(8):
                note(bass, 1, start + step * TPQ // 2, TPQ // 2 - 40, root + (12 if step % 4 == 3 else 0), 104)
    for step, key in enumerate((41, 41, 41, 41, 40, 40, 40, 44)):
        note(bass, 1, 10 * BAR + step * TPQ // 2, TPQ // 2 - 40, key, 104)
    note(bass, 1, 11 * BAR, 2 * BAR - TPQ, 33, 100)
    return midi_file(1, TPQ, [meta, chords, melody, bass])


def tiny():
    """One second at 96 ticks per quarter: 0.5 s at 120 bpm (96 ticks), then
    0.5 s at 60 bpm (48 ticks). A chord, a bend, a controller, a late note."""
    events = [tempo(0, 120), tempo(96, 60), (144, b"\xFF\x01\x01.")]
    for key in (60, 64, 67):
        note(events, 0, 0, 90, key, 100)
    events.append(controller(24, 0, 1, 64))
    events.append(bend(48, 0, 12000))
    events.append(bend(96, 0, 8192))
    note(events, 9, 100, 40, 72, 110)  # channel 10, ends at tick 140
    return midi_file(0, 96, [events])


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    outputs = {"examples/demo.mid": demo(), "tests/tools/data/tiny.mid": tiny()}
    for path, data in outputs.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
        print(f"{path}: {len(data)} bytes")


if __name__ == "__main__":
    main()
