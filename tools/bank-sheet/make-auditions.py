#!/usr/bin/env python3
"""Writes the three audition phrases of the bank sheet (audition-bass.mid,
audition-mid.mid, audition-high.mid beside this script) and the three chords
(chord-bass.mid, chord-mid.mid, chord-high.mid). Run from anywhere; the
output is deterministic.

Each phrase is 6 seconds at 120 bpm, velocity 100 throughout: a three-note
chord held for 2.75 s (long enough for a slow pad to open), then a six-note
melody of 0.45 s notes on the beat; the last note ends at 5.95 s. The three
differ only in register. tests/plugin/FactoryBankTest.cpp plays the same
notes.

Each chord is the way a polysynth is played at full strength: root, third and
fifth of C major over two octaves and then root and third once more, eight
notes at velocity 127 held for 2 s, from C2 (bass), C3 (mid) or C4 (high).
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("demo_midi", os.path.join(HERE, "..", "make-demo-midi.py"))
midi = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(midi)

TPQ = midi.TPQ  # ticks per quarter note; one beat is 0.5 s at 120 bpm
VELOCITY = 100
CHORD_TICKS = 11 * TPQ // 2  # 2.75 s
MELODY_START = 6 * TPQ  # 3.0 s
MELODY_GATE = 9 * TPQ // 10  # 0.45 s

# Chord keys and melody keys (MIDI note numbers), C minor in each register.
PHRASES = {
    "bass": ((36, 43, 48), (36, 39, 43, 46, 43, 36)),
    "mid": ((60, 63, 67), (67, 70, 72, 75, 72, 67)),
    "high": ((72, 75, 79), (79, 82, 84, 87, 84, 79)),
}


def audition(register):
    chord, melody = PHRASES[register]
    events = [midi.tempo(0, 120), midi.name("Tarvik audition (" + register + ")")]
    for key in chord:
        midi.note(events, 0, 0, CHORD_TICKS, key, VELOCITY)
    for i, key in enumerate(melody):
        midi.note(events, 0, MELODY_START + i * TPQ, MELODY_GATE, key, VELOCITY)
    return midi.midi_file(0, TPQ, [events])


CHORD_VELOCITY = 127
CHORD_HOLD_TICKS = 4 * TPQ  # 2 s
CHORD_ROOTS = {"bass": 36, "mid": 48, "high": 60}
CHORD_STEPS = (0, 4, 7, 12, 16, 19, 24, 28)


def chord(register):
    events = [midi.tempo(0, 120), midi.name("Tarvik chord (" + register + ")")]
    for step in CHORD_STEPS:
        midi.note(events, 0, 0, CHORD_HOLD_TICKS, CHORD_ROOTS[register] + step, CHORD_VELOCITY)
    return midi.midi_file(0, TPQ, [events])


def main():
    for register in PHRASES:
        with open(os.path.join(HERE, "audition-" + register + ".mid"), "wb") as f:
            f.write(audition(register))
        with open(os.path.join(HERE, "chord-" + register + ".mid"), "wb") as f:
            f.write(chord(register))


if __name__ == "__main__":
    main()
