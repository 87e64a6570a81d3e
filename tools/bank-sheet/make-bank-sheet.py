#!/usr/bin/env python3
"""Renders every factory program's audition through the plug-in, measures it and
writes the bank sheet: docs/bank-sheet.md, a spectrogram a program in docs/bank/
a contact sheet of all 96 (docs/bank/contact-sheet.png), a short Ogg Opus clip of
every program's audition (docs/bank/program-NN.opus) and one of the demo song
(docs/demo.opus).

    tools/bank-sheet/make-bank-sheet.py [--render PATH] [--work DIR] [--jobs N]

PATH is the command-line host (default build/tools/render/tarvik-render); the
rendered audio stays in DIR (default a temporary folder) and is not part of
the sheet. Needs a C compiler, libebur128-dev, libsndfile1-dev, sox,
imagemagick and a font (Debian: apt-get install libebur128-dev libsndfile1-dev
sox imagemagick fonts-dejavu-core). The program's category, audition register and design note come
from the comment after its row in engine/FactoryBank.inc.
"""
import argparse
import concurrent.futures
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
BANK = os.path.join(ROOT, "engine", "FactoryBank.inc")
CHORD_END = 2.75  # seconds; see make-auditions.py
LAST_OFF = 5.95
CHORD_HOLD = 2.0  # the 8-note chord, held this long at velocity 127
CHORD_RATE = 48000
TAIL_LIMIT = 20  # seconds rendered after the song at most
SPECTRO_SECONDS = 10
# Targets the sheet checks.
MIN_LUFS = -30.0
MAX_TRUE_PEAK = -1.0
MAX_CHORD_TRUE_PEAK = -1.0
SPREAD_LU = 3.0  # around the designed programs' median
MAX_DECAY_S = 12.0
TRIM_PARAMETERS = 5  # programs this many values apart or fewer count as trims of each other
FIXED = (0, 2, 5)
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"  # Debian's fonts-dejavu-core
CLIP_SECONDS = 4.5  # the audition's chord and its first melody notes
DEMO = os.path.join(ROOT, "examples", "demo.mid")
DEMO_PROGRAM = "Lucid Dreams"  # as scripts/tarvik.sh demo plays it
DEMO_CLIP_SECONDS = 12.0

ROW = re.compile(r'/\*\s*(\d+) \*/ \{"([^"]*)", \{([^}]*)\}\},\s*//\s*([^,]+), (bass|mid|high): (.*)$')


def read_bank():
    programs = []
    for line in open(BANK, encoding="utf-8"):
        m = ROW.match(line.strip())
        if m:
            values = [float(v) for v in m.group(3).split(",")]
            programs.append(dict(index=int(m.group(1)), name=m.group(2), values=values, category=m.group(4).strip(),
                                 register=m.group(5), note=m.group(6).strip()))
    if [p["index"] for p in programs] != list(range(96)) or any(len(p["values"]) != 59 for p in programs):
        sys.exit("could not read 96 rows of 59 values with their comments from " + BANK)
    return programs


def distances(programs):
    """For each program the smallest number of differing values to any other one."""
    nearest = []
    for p in programs:
        best = (59, None)
        for q in programs:
            if q is not p:
                d = sum(1 for a, b in zip(p["values"], q["values"]) if a != b)
                best = min(best, (d, q["index"]), key=lambda t: t[0])
        nearest.append(best)
    return nearest


def measure(tool, render, work, program):
    i = program["index"]
    wav = os.path.join(work, "program-%02d.wav" % i)
    midi = os.path.join(HERE, "audition-%s.mid" % program["register"])
    subprocess.run([render, "--quiet", "--program", str(i), "--tail", str(TAIL_LIMIT), "--format", "wav32", midi, wav],
                   check=True)
    out = subprocess.run([tool, wav, str(CHORD_END), str(LAST_OFF)], check=True, capture_output=True, text=True).stdout
    result = {k: float(v) for k, v in (item.split("=") for item in out.split())}
    result["tailcut"] = result["silent"] >= TAIL_LIMIT - 0.1
    chord_wav = os.path.join(work, "chord-%02d.wav" % i)
    chord_midi = os.path.join(HERE, "chord-%s.mid" % program["register"])
    subprocess.run([render, "--quiet", "--program", str(i), "--rate", str(CHORD_RATE), "--tail", str(TAIL_LIMIT),
                    "--format", "wav32", chord_midi, chord_wav], check=True)
    out = subprocess.run([tool, chord_wav, str(CHORD_HOLD), str(CHORD_HOLD)], check=True, capture_output=True,
                         text=True).stdout
    chord = {k: float(v) for k, v in (item.split("=") for item in out.split())}
    result["chordpeak"] = chord["peak"]
    result["chordtp"] = chord["tp"]
    return result


def clip(tool, render, work, out, midi, seconds, program):
    wav = os.path.join(work, os.path.basename(out) + ".wav")
    subprocess.run([render, "--quiet", "--program", str(program), "--rate", str(CHORD_RATE), "--tail", "0", "--format",
                    "wav32", midi, wav], check=True)
    subprocess.run([tool, wav, out, str(seconds)], check=True)


def spectrogram(work, out_dir, i):
    wav = os.path.join(work, "program-%02d.wav" % i)
    png = os.path.join(out_dir, "program-%02d.png" % i)
    subprocess.run(["sox", "-V1", wav, "-n", "remix", "-", "pad", "0", str(SPECTRO_SECONDS), "trim", "0",
                    str(SPECTRO_SECONDS), "rate", "32k", "spectrogram", "-x", "200", "-y", "97", "-z", "90", "-r",
                    "-o", png], check=True)
    return png


def fmt_time(seconds):
    return "%.0f ms" % (seconds * 1000) if seconds < 1 else "%.2f s" % seconds


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--render", default=os.path.join(ROOT, "build", "tools", "render", "tarvik-render"))
    ap.add_argument("--work", default=None)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--tsv", help="also write the measurements as tab-separated values to this file")
    ap.add_argument("--no-images", action="store_true", help="measure only; leave docs/ untouched")
    args = ap.parse_args()

    work = args.work or tempfile.mkdtemp(prefix="bank-sheet-")
    os.makedirs(work, exist_ok=True)
    tool = os.path.join(work, "measure-audition")
    subprocess.run(["cc", "-O2", "-o", tool, os.path.join(HERE, "measure-audition.c"), "-lebur128", "-lsndfile",
                    "-lm"], check=True)
    encoder = os.path.join(work, "encode-clip")
    subprocess.run(["cc", "-O2", "-o", encoder, os.path.join(HERE, "encode-clip.c"), "-lsndfile", "-lm"], check=True)
    programs = read_bank()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda p: measure(tool, args.render, work, p), programs))
    nearest = distances(programs)

    rows = list(zip(programs, results, nearest))
    designed = [t for t in rows if t[0]["index"] not in FIXED]
    median = statistics.median(r["lufs"] for _, r, _ in designed)
    if args.tsv:
        with open(args.tsv, "w") as f:
            for p, r, (d, q) in rows:
                f.write("\t".join([str(p["index"]), p["name"]] + ["%s=%s" % kv for kv in r.items()] +
                                  ["near=%d:%s" % (d, q)]) + "\n")

    spread = max(abs(r["lufs"] - median) for _, r, _ in designed)
    loudest = max(designed, key=lambda t: t[1]["lufs"])
    quietest_designed = min(designed, key=lambda t: t[1]["lufs"])
    quietest = min(rows, key=lambda t: t[1]["lufs"])
    max_tp = max(designed, key=lambda t: t[1]["tp"])
    max_chord = max(designed, key=lambda t: t[1]["chordtp"])
    max_chord_peak = max(designed, key=lambda t: t[1]["chordpeak"])
    max_decay = max(rows, key=lambda t: t[1]["silent"])
    distinct = sum(1 for d, _ in nearest if d > TRIM_PARAMETERS)
    duplicates = sum(1 for d, _ in nearest if d == 0)

    def misses(p, r):
        out = []
        if r["lufs"] <= MIN_LUFS:
            out.append("silent")
        if r["tp"] > MAX_TRUE_PEAK:
            out.append("true peak")
        if r["chordtp"] > MAX_CHORD_TRUE_PEAK:
            out.append("chord peak")
        if abs(r["lufs"] - median) > SPREAD_LU:
            out.append("loudness")
        if r["silent"] > MAX_DECAY_S or r["tailcut"]:
            out.append("decay")
        return out

    for p, r, (d, q) in rows:
        m = misses(p, r)
        print("%2d %-18s %-8s %-4s %6.1f LUFS %6.1f dBTP chord %5.1f dBFS %5.1f dBTP %5.0f Hz att %5.3f rel %5.2f "
              "sil %5.2f near %2d (%s)%s%s" % (
                  p["index"], p["name"], p["category"], p["register"], r["lufs"], r["tp"], r["chordpeak"],
                  r["chordtp"], r["centroid"], r["attack"], r["release"], r["silent"], d, q,
                  "  given" if p["index"] in FIXED else "", "  MISSES " + ", ".join(m) if m else ""))
    print("designed: median %.1f LUFS, spread %.1f LU, max true peak %.1f dBTP (%s), max chord true peak %.1f dBTP "
          "(%s); max decay %.2f s (%s), %d of 96 more than %d values from every other, %d duplicates" % (
              median, spread, max_tp[1]["tp"], max_tp[0]["name"], max_chord[1]["chordtp"], max_chord[0]["name"],
              max_decay[1]["silent"], max_decay[0]["name"], distinct, TRIM_PARAMETERS, duplicates))
    if args.no_images:
        return

    docs = os.path.join(ROOT, "docs")
    image_dir = os.path.join(docs, "bank")
    os.makedirs(image_dir, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        pngs = list(pool.map(lambda p: spectrogram(work, image_dir, p["index"]), programs))
        list(pool.map(lambda p: clip(encoder, args.render, work, os.path.join(image_dir, "program-%02d.opus" % p["index"]),
                                     os.path.join(HERE, "audition-%s.mid" % p["register"]), CLIP_SECONDS, p["index"]),
                      programs))
    clip(encoder, args.render, work, os.path.join(docs, "demo.opus"), DEMO, DEMO_CLIP_SECONDS, DEMO_PROGRAM)
    contact = os.path.join(image_dir, "contact-sheet.png")
    labels = []
    for p, png in zip(programs, pngs):
        labels += ["-label", "%d %s" % (p["index"], p["name"]), png]
    subprocess.run(["montage"] + labels + ["-tile", "8x12", "-geometry", "200x97+3+3", "-font", FONT, "-pointsize", "11",
                                           "-background", "white", "-depth", "8", "-colors", "128", contact],
                   check=True)

    lines = ["# Factory bank sheet", "",
             "Generated by `tools/bank-sheet/make-bank-sheet.py` from `engine/FactoryBank.inc`; do not edit by hand.",
             "",
             "Each program plays the audition of its register (`tools/bank-sheet/audition-*.mid`, written by "
             "`make-auditions.py`): a three-note C minor chord held 2.75 s, then six melody notes of 0.45 s, "
             "6 seconds in all at velocity 100, rendered at 44100 Hz with block size 512 until exact silence. "
             "Bass plays C2..C3, mid C4..D#5, high C5..D#6.", "",
             "Each program also plays the chord of its register (`tools/bank-sheet/chord-*.mid`), the way a polysynth "
             "is played at full strength: C, E and G over two octaves and C and E once more, eight notes at "
             "velocity 127 held 2 s and released, 16 voices, rendered at 48000 Hz. Bass plays C2..E4, mid C3..E5, "
             "high C4..E6.", "",
             "Programs 0, 2 and 5 keep the values they were given; their figures are shown as they are, marked "
             "*given*, and the targets are reckoned over the 93 designed programs.", "",
             "- Loudness: integrated EBU R128 loudness of the whole audition; true peak over both channels.",
             "- Chord peak: sample peak and true peak (EBU R128, 4x oversampled) of the chord over both channels.",
             "- Brightness: power-weighted spectral centroid of the mono sum while the notes play.",
             "- Attack: from the first note-on until the 5 ms level comes within 3 dB of its highest value "
             "during the chord.",
             "- Release: from the last note-off until the level stays 60 dB below the audition's highest level.",
             "- Silence: from the last note-off to the last non-zero sample.",
             "- Spectrograms: mono sum, 0..16 kHz, the first 10 seconds, 90 dB range.",
             "- Clips: the first %.1f s of the audition at 48000 Hz, Ogg Opus at about 64 kbit/s." % CLIP_SECONDS, "",
             "## Targets", "",
             "| target | figure | |",
             "|---|---|---|",
             "| every program sounds (above %.0f LUFS) | quietest %.1f LUFS (%d %s) | %s |" % (
                 MIN_LUFS, quietest[1]["lufs"], quietest[0]["index"], quietest[0]["name"],
                 "met" if quietest[1]["lufs"] > MIN_LUFS else "missed"),
             "| median loudness of the designed programs | %.1f LUFS | |" % median,
             "| every designed program within %.0f LU of that median | loudest %.1f LUFS (%d %s), quietest %.1f LUFS "
             "(%d %s), spread %.1f LU | %s |" % (
                 SPREAD_LU, loudest[1]["lufs"], loudest[0]["index"], loudest[0]["name"],
                 quietest_designed[1]["lufs"], quietest_designed[0]["index"], quietest_designed[0]["name"], spread,
                 "met" if spread <= SPREAD_LU else "missed"),
             "| every designed program's audition: true peak at most %.0f dBTP | highest %.1f dBTP (%d %s) | %s |" % (
                 MAX_TRUE_PEAK, max_tp[1]["tp"], max_tp[0]["index"], max_tp[0]["name"],
                 "met" if max_tp[1]["tp"] <= MAX_TRUE_PEAK else "missed"),
             "| every designed program's 8-note chord: true peak at most %.0f dBTP | highest %.1f dBTP (%d %s); "
             "highest sample peak %.1f dBFS (%d %s) | %s |" % (
                 MAX_CHORD_TRUE_PEAK, max_chord[1]["chordtp"], max_chord[0]["index"], max_chord[0]["name"],
                 max_chord_peak[1]["chordpeak"], max_chord_peak[0]["index"], max_chord_peak[0]["name"],
                 "met" if max_chord[1]["chordtp"] <= MAX_CHORD_TRUE_PEAK else "missed"),
             "| exact silence within %.0f s of the last note-off | longest %.2f s (%d %s) | %s |" % (
                 MAX_DECAY_S, max_decay[1]["silent"], max_decay[0]["index"], max_decay[0]["name"],
                 "met" if max_decay[1]["silent"] <= MAX_DECAY_S and not max_decay[1]["tailcut"] else "missed"),
             "| no two programs alike | %d identical | %s |" % (duplicates, "met" if duplicates == 0 else "missed"),
             "| at least 80 programs more than %d values from every other | %d of 96 | %s |" % (
                 TRIM_PARAMETERS, distinct, "met" if distinct >= 80 else "missed"),
             ""]
    missing = [(p, misses(p, r)) for p, r, _ in rows if misses(p, r)]
    if missing:
        lines += ["Programs outside a target: " + "; ".join(
            "%d %s (%s%s)" % (p["index"], p["name"], ", ".join(m), ", given values" if p["index"] in FIXED else "")
            for p, m in missing) + ".", ""]
    lines += ["![All 96 spectrograms](bank/contact-sheet.png)", "", "## Programs", "",
              "| # | name | category | register | loudness | true peak | chord peak | chord true peak | brightness | "
              "attack | release | silence | nearest | note | clip | spectrogram |",
              "|---:|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|---|"]
    for p, r, (d, q) in rows:
        lines.append("| %d | %s%s | %s | %s | %.1f LUFS | %.1f dBTP | %.1f dBFS | %.1f dBTP | %.0f Hz | %s | %s | %s | "
                     "%d (#%s) | %s | [listen](bank/program-%02d.opus) | ![%s](bank/program-%02d.png) |" % (
                         p["index"], p["name"], " (*given*)" if p["index"] in FIXED else "", p["category"],
                         p["register"], r["lufs"], r["tp"], r["chordpeak"], r["chordtp"], r["centroid"],
                         fmt_time(r["attack"]), fmt_time(r["release"]), fmt_time(r["silent"]), d, q, p["note"],
                         p["index"], p["name"], p["index"]))
    lines += ["", "*nearest*: the fewest parameter values in which the program differs from another program, and "
                  "which one.", ""]
    with open(os.path.join(docs, "bank-sheet.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
