#!/usr/bin/env python3
"""Tarvik in Ardour 7, headless: a session with one MIDI track holding the
plug-in (the VST, the VST 3 or the LV2 build) is made by ardour7-lua, a short phrase is
put on the track, ardour7-export renders it at 48 kHz, and the render is
compared with tarvik-render's of the same notes. The restore cases edit the
program before Ardour saves the session; the export, which loads it again,
must play the edit.

Usage: ardour_host_test.py CASE --vst Tarvik.so --lv2 Tarvik.lv2 --vst3 Tarvik.vst3 --render tarvik-render
       --scratch DIR
CASE: vst, lv2, vst3, restore-vst, restore-lv2, restore-vst3.

Each run has its own HOME and XDG folders, so no cache, blacklist or plug-in
path of an earlier run is seen. Every Ardour process is one step; one that
hangs is stopped by its id and started again.
"""
import argparse
import base64
import importlib.util
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
SKIP = 77
RATE = 48000
BLOCK = 1024  # the dummy backend's default period
TICKS = 1920  # Ardour's ticks per beat; also the phrase's division
BEAT = RATE // 2  # frames per beat at Ardour's default 120 BPM
SUPERCLOCK = 282240000  # Ardour 7's time unit per second
VST_ID = 1363433293  # 'QDWM' as Ardour numbers it
LV2_URI = "urn:morvath-audio:tarvik"
VST3_UID = "565354535144574D74617276696B0000"  # the class id as Ardour writes it
STEP_TIMEOUT = 60  # a step takes 2-4 s, 15 s on a crowded machine
EXPORT_QUIET_LIMIT = 20  # an export prints its progress; one that stops printing has hung
ATTEMPTS = 3

# The phrase, in beats: (start, length, key, velocity). Single notes first,
# for the pitch check, then a chord; the session runs on for the release. It
# starts after a second: a new instance's first half second sounds unlike
# later ones, and tarvik-render's instance is new where Ardour's has run.
PHRASE = [(2, 1, 57, 100), (3, 1, 69, 100), (4, 1, 81, 90), (5, 1, 60, 80), (5, 1, 64, 80), (5, 1, 67, 80)]
SESSION_BEATS = 8

PLAIN_PROGRAM = 9  # no noise, chorus or modulation; plays the keys at their own pitch

# The restore cases: program 11 with the filter frequency (parameter 20) opened up.
EDIT_PROGRAM = 11
EDIT_PARAM, EDIT_NAME, EDIT_VALUE = 20, "Flt-Frq", 0.9


class Failure(Exception):
    pass


class Hung(Failure):
    pass


class Crashed(Failure):
    """Ardour 7.3's session tools now and then abort on their own, whatever
    the plug-in: "Port already exists" while the dummy backend starts, or a
    signal out of its session teardown."""
    pass


ARDOUR_CRASH_MARKS = ("Port already exists",)


def log(text):
    print(text, flush=True)


# --- MIDI -------------------------------------------------------------------


def load_midi_writer():
    """The project's own SMF writer, from the script that makes the demo song."""
    path = os.path.join(ROOT, "tools", "make-demo-midi.py")
    found = importlib.util.spec_from_file_location("make_demo_midi", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def phrase_smf():
    """A format-0 file at 120 BPM: Ardour plays its beats at the session tempo,
    tarvik-render through the tempo event, so both hear the same seconds."""
    smf = load_midi_writer()
    events = [smf.tempo(0, 120)]
    for start, length, key, velocity in PHRASE:  # a note's off comes before a later note's on
        smf.note(events, 0, start * TICKS, length * TICKS, key, velocity)
    return smf.midi_file(0, TICKS, [events])


# --- The session -------------------------------------------------------------


def put_phrase(session_dir, name, midi_name):
    """Adds the phrase's source and region to the saved session, on the one
    MIDI track's playlist, and makes the session range the phrase plus its
    release: the 7.3 Lua API cannot make a MIDI region outside the editor."""
    path = os.path.join(session_dir, name + ".ardour")
    tree = ET.parse(path)
    root = tree.getroot()
    ids = [int(v) for e in root.iter() for k, v in e.attrib.items() if k == "id" and v.isdigit()]
    next_id = max(ids) + 1000
    source_id, whole_id, region_id, range_id = (str(next_id + i) for i in range(4))

    ET.SubElement(root.find("Sources"), "Source", {
        "name": midi_name, "type": "midi", "flags": "", "id": source_id, "captured-for": "", "origin": ""})
    length = "b%d@b0" % (SESSION_BEATS * TICKS)
    region = {
        "name": "phrase", "type": "midi", "muted": "0", "opaque": "1", "locked": "0", "automatic": "0",
        "whole-file": "1", "import": "0", "external": "0", "hidden": "0", "start": "b0", "length": length,
        "sync-position": "b0", "layering-index": "0", "source-0": source_id, "master-source-0": source_id}
    ET.SubElement(root.find("Regions"), "Region", dict(region, id=whole_id))
    playlists = [p for p in root.find("Playlists") if p.get("type") == "midi"]
    if len(playlists) != 1:
        raise Failure("expected one MIDI playlist in the saved session, found %d" % len(playlists))
    ET.SubElement(playlists[0], "Region", dict(region, id=region_id, **{"whole-file": "0"}))

    end = SESSION_BEATS * BEAT * (SUPERCLOCK // RATE)
    ET.SubElement(root.find("Locations"), "Location", {
        "id": range_id, "name": "session", "start": "a0", "end": "a%d" % end, "flags": "IsSessionRange",
        "locked": "0", "timestamp": str(int(time.time())), "cue": "0"})
    tree.write(path, encoding="UTF-8", xml_declaration=True)


# --- Audio -------------------------------------------------------------------


def read_wav(path):
    """Frames of a PCM or float WAV as one list of floats per channel."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise Failure("%s is not a WAV file" % path)
    pos, fmt, body = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        chunk = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", chunk[:16])
            if fmt[0] == 0xFFFE:
                fmt = (struct.unpack("<H", chunk[24:26])[0],) + fmt[1:]
        elif cid == b"data":
            body = chunk
        pos += 8 + size + (size & 1)
    if fmt is None or body is None:
        raise Failure("%s has no format or no data" % path)
    tag, channels, rate, _, _, bits = fmt
    width = bits // 8
    count = len(body) // (width * channels)
    if tag == 3 and bits == 32:
        values = struct.unpack("<%df" % (count * channels), body[:count * channels * 4])
    elif tag == 1 and bits in (16, 24, 32):
        scale = float(1 << (bits - 1))
        raw = body[:count * channels * width]
        values = [int.from_bytes(raw[i:i + width], "little", signed=True) / scale
                  for i in range(0, len(raw), width)]
    else:
        raise Failure("%s: unsupported WAV format %d/%d bits" % (path, tag, bits))
    return rate, [list(values[c::channels]) for c in range(channels)]


def db(value):
    return 20.0 * math.log10(value) if value > 0 else -math.inf


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples)) if samples else 0.0


def envelope(samples, begin, count, step=48):
    return [rms(samples[i:i + step]) for i in range(begin, begin + count, step)]


def lag(a, b, begin):
    """How many frames Ardour's note starts after tarvik-render's, to 1 ms,
    from their level envelopes around the note's start."""
    step, reach = 48, 20
    ea = envelope(a, max(0, begin - BEAT // 4), BEAT // 2, step)
    eb = envelope(b, max(0, begin - BEAT // 4), BEAT // 2, step)
    best, best_score = 0, -1.0
    for k in range(-reach, reach + 1):
        pairs = [(ea[i + k], eb[i]) for i in range(reach, len(eb) - reach)]
        norm = math.sqrt(sum(x * x for x, _ in pairs) * sum(y * y for _, y in pairs)) or 1.0
        score = sum(x * y for x, y in pairs) / norm
        if score > best_score:
            best, best_score = k, score
    return best * step


def cents(f, g):
    return 1200.0 * math.log2(f / g)


def pitch(samples):
    """Fundamental in Hz: the first dip of the normalised difference function
    below 0.15 (or its deepest dip), refined between frames."""
    lo, hi = RATE // 2000, RATE // 50
    n = len(samples) - hi
    diff = [0.0] * hi
    for tau in range(1, hi):
        diff[tau] = sum((samples[i] - samples[i + tau]) ** 2 for i in range(n))
    norm, total = [1.0] * hi, 0.0
    for tau in range(1, hi):
        total += diff[tau]
        norm[tau] = diff[tau] * tau / total if total > 0 else 1.0
    tau = next((t for t in range(lo, hi - 1) if norm[t] < 0.15), None)
    if tau is None:
        tau = min(range(lo, hi - 1), key=lambda t: norm[t])
    while tau + 1 < hi - 1 and norm[tau + 1] < norm[tau]:
        tau += 1
    a, b, c = norm[tau - 1], norm[tau], norm[tau + 1]
    shift = 0.5 * (a - c) / (a - 2 * b + c) if a - 2 * b + c != 0 else 0.0
    return RATE / (tau + shift)


def fit(chans):
    """The session's frames: a render that ends in silence sooner is padded."""
    frames = SESSION_BEATS * BEAT
    return [c[:frames] + [0.0] * (frames - len(c[:frames])) for c in chans]


def mono(chans):
    return [x + y for x, y in zip(*chans)]


def compare(ardour, reference, label, concert_pitch):
    """Checks Ardour's render against tarvik-render's; returns a summary.
    Sample for sample where the blocks allow, else per note: level within
    0.5 dB, the same start and the same pitch; with `concert_pitch` (a
    program that plays keys at their own pitch) single notes also sound at
    the key's frequency."""
    frames = SESSION_BEATS * BEAT
    for name, chans in (("Ardour", ardour), ("tarvik-render", reference)):
        if len(chans) != 2:
            raise Failure("%s: the %s render has %d channels, not 2" % (label, name, len(chans)))
    if len(ardour[0]) < frames:
        raise Failure("%s: Ardour rendered %d frames, the session has %d" % (label, len(ardour[0]), frames))
    a, r = fit(ardour), fit(reference)
    peak = max(abs(s) for c in a for s in c)
    if peak < 10 ** (-40 / 20):
        raise Failure("%s: Ardour's render is silent (peak %.1f dBFS)" % (label, db(peak)))
    diff = max(abs(x - y) for ca, cr in zip(a, r) for x, y in zip(ca, cr))
    if diff == 0.0:
        return "%s: bit-exact with tarvik-render over %d frames (peak %.1f dBFS)" % (label, frames, db(peak))

    problems, pitches, exact = [], [], []
    mono_a, mono_r = mono(a), mono(r)
    for start, length, key, _ in PHRASE:
        begin = start * BEAT
        if mono_a[begin:begin + length * BEAT] == mono_r[begin:begin + length * BEAT]:
            exact.append(str(key))
        late = lag(mono_a, mono_r, begin)
        if abs(late) > 48:
            problems.append("key %d starts %d frames after tarvik-render's" % (key, late))
        body = slice(begin + BEAT // 4, begin + length * BEAT)
        la, lr = db(rms(mono_a[body])), db(rms(mono_r[body]))
        if not abs(la - lr) <= 0.5:
            problems.append("key %d at %.2f dB, tarvik-render's at %.2f dB" % (key, la, lr))
        ba, br = brightness(mono_a[body]), brightness(mono_r[body])
        if not abs(ba - br) <= 0.05 * br:
            problems.append("key %d has brightness %.3f, tarvik-render's %.3f" % (key, ba, br))
    singles = [(start, key) for start, length, key, _ in PHRASE if sum(p[0] == start for p in PHRASE) == 1]
    for start, key in singles:
        window = slice(start * BEAT + BEAT * 3 // 4, start * BEAT + BEAT * 3 // 4 + 2048)  # past the attack
        pa, pr = pitch(mono_a[window]), pitch(mono_r[window])
        pitches.append((key, pa))
        if pa <= 0 or pr <= 0 or abs(cents(pa, pr)) > 10:
            problems.append("key %d sounds at %.1f Hz, in tarvik-render's at %.1f Hz" % (key, pa, pr))
        if concert_pitch and pa > 0 and abs(cents(pa, 440.0 * 2 ** ((key - 69) / 12))) > 10:
            problems.append("key %d sounds at %.1f Hz, not at its own pitch" % (key, pa))
    if problems:
        raise Failure("%s: differs from tarvik-render (largest sample difference %.3g):\n  %s" %
                      (label, diff, "\n  ".join(problems)))
    sounds = ", ".join("%d at %.1f Hz" % kp for kp in pitches)
    return ("%s: matches tarvik-render per note (level within 0.5 dB, brightness within 5 %%, start within "
            "1 ms, pitch within 10 cents: %s); bit-exact notes: %s; largest sample difference %.3g, peak "
            "%.1f dBFS" % (label, sounds, ", ".join(exact) or "none", diff, db(peak)))


# --- The steps ---------------------------------------------------------------


def sanitizer_runtime(plugin):
    """The sanitizer runtime a sanitized build of the plug-in links, if any."""
    try:
        out = subprocess.run(["ldd", plugin], capture_output=True, text=True, timeout=30).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    found = re.search(r"^\s*lib(?:asan|tsan)\.so\S*\s+=>\s+(\S+)", out, re.M)
    return found.group(1) if found else None


class Run:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        home = os.path.join(work, "home")
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"),
                        XDG_DATA_HOME=os.path.join(home, ".local/share"),
                        XDG_RUNTIME_DIR=os.path.join(home, "run"),
                        LXVST_PATH=os.path.join(work, "vst"), LV2_PATH=os.path.join(work, "lv2"))
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "JACK_DEFAULT_SERVER"):
            self.env.pop(key, None)
        for d in ("home/.config", "home/.cache", "home/.local/share", "home/run", "vst", "lv2"):
            os.makedirs(os.path.join(work, d), exist_ok=True)
        os.chmod(os.path.join(home, "run"), 0o700)

    def step(self, what, command, env=None, quiet_limit=None):
        """Runs one process to its end; its output is shown when it fails. One
        that runs past STEP_TIMEOUT, or prints nothing for `quiet_limit`
        seconds, is stopped as hung."""
        started = time.monotonic()
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, env=env or self.env, cwd=self.work)
        chunks, heard = [], [started]

        def read():
            for block in iter(lambda: proc.stdout.read1(4096), b""):
                chunks.append(block)
                heard[0] = time.monotonic()

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        hung = None
        while proc.poll() is None:
            now = time.monotonic()
            if now - started > STEP_TIMEOUT:
                hung = "no end after %d s" % STEP_TIMEOUT
            elif quiet_limit and now - heard[0] > quiet_limit:
                hung = "nothing printed for %d s" % quiet_limit
            if hung:
                proc.kill()
                proc.wait()
                break
            time.sleep(0.1)
        reader.join(10)  # a child of it may still hold the pipe
        text = b"".join(chunks).decode(errors="replace")
        if hung:
            raise Hung("%s: %s; stopped\n%s" % (what, hung, text))
        if proc.returncode != 0:
            crashed = proc.returncode < 0 or any(mark in text for mark in ARDOUR_CRASH_MARKS)
            raise (Crashed if crashed else Failure)("%s failed (exit %d)\n%s" % (what, proc.returncode, text))
        log("%s: %.1f s" % (what, time.monotonic() - started))
        return text

    def ardour_step(self, what, command, again=None, quiet_limit=None):
        """An Ardour process, started again when it hangs or crashes on its
        own: under load Ardour 7.3 now and then waits for good in its transport
        work, or aborts while its backend starts."""
        for attempt in range(1, ATTEMPTS + 1):
            try:
                return self.step(what, command, quiet_limit=quiet_limit)
            except (Hung, Crashed) as e:
                if attempt == ATTEMPTS:
                    raise Failure("%s hung or crashed %d times; the last:\n%s" % (what, ATTEMPTS, e))
                log("%s %s; starting it again" % (what, "hung" if isinstance(e, Hung) else "crashed"))
                if again:
                    again()

    def install_vst(self):
        """The plug-in goes in the search folder, older than the scanner's cache
        entry in whole seconds, or Ardour ignores the entry."""
        target = os.path.join(self.work, "vst", "Tarvik.so")
        shutil.copyfile(self.args.vst, target)
        past = time.time() - 60
        os.utime(target, (past, past))
        scanner = "/usr/lib/ardour7/ardour-vst-scanner"
        self.step("VST scan", [scanner, "-f", target], dict(self.env, LD_LIBRARY_PATH="/usr/lib/ardour7"))
        cache = os.path.join(self.work, "home/.cache/ardour7/vst")
        entries = [f for f in os.listdir(cache) if f.endswith(".v2i")]
        if len(entries) != 1:
            raise Failure("the VST scan left %d cache entries" % len(entries))
        info = ET.parse(os.path.join(cache, entries[0])).getroot().find("VST2Info")
        if info is None or info.get("id") != str(VST_ID) or info.get("is_instrument") != "1":
            raise Failure("the VST scan does not see Tarvik as an instrument with id %d" % VST_ID)
        return "lxvst", str(VST_ID)

    def install_vst3(self):
        """The bundle goes in ~/.vst3, older than the scanner's cache entry, as for the VST."""
        target = os.path.join(self.env["HOME"], ".vst3", "Tarvik.vst3")
        shutil.copytree(self.args.vst3, target)
        past = time.time() - 60
        for folder, _, files in os.walk(target):
            for entry in [folder] + [os.path.join(folder, f) for f in files]:
                os.utime(entry, (past, past))
        scanner = "/usr/lib/ardour7/ardour-vst3-scanner"
        self.step("VST3 scan", [scanner, target], dict(self.env, LD_LIBRARY_PATH="/usr/lib/ardour7"))
        cache = os.path.join(self.work, "home/.cache/ardour7/vst")
        entries = [f for f in os.listdir(cache) if f.endswith(".v3i")]
        if len(entries) != 1:
            raise Failure("the VST3 scan left %d cache entries" % len(entries))
        info = ET.parse(os.path.join(cache, entries[0])).getroot().find("VST3Info")
        if info is None or info.get("uid") != VST3_UID or "Instrument" not in info.get("category", ""):
            raise Failure("the VST3 scan does not see Tarvik as an instrument with uid %s" % VST3_UID)
        return "vst3", VST3_UID

    def install_lv2(self):
        shutil.copytree(self.args.lv2, os.path.join(self.work, "lv2", "Tarvik.lv2"))
        return "lv2", LV2_URI

    def make_session(self, format, plugin_id, program, edit):
        # Ardour names the interchange folder after the session's folder and
        # stops for good when it finds another one: both are called alike.
        name = "tarvik"
        session_dir = os.path.join(self.work, name)
        uri = {"lxvst": "VST:%d:%04d" % (VST_ID, program), "vst3": "VST3-P:%s:%04d" % (VST3_UID, program),
               "lv2": "%s:preset:%d" % (LV2_URI, program)}[format]
        command = ["ardour7-lua", self.args.lua, session_dir, name, format, plugin_id, uri]
        if edit:
            command += [str(EDIT_PARAM), repr(EDIT_VALUE)]
        self.ardour_step("ardour7-lua (create, %s)" % format, command,
                         lambda: shutil.rmtree(session_dir, ignore_errors=True))
        midi_dir = os.path.join(session_dir, "interchange", name, "midifiles")
        if not os.path.isdir(midi_dir):
            raise Failure("Ardour made no folder %s for the session's MIDI files" % midi_dir)
        with open(os.path.join(midi_dir, "phrase.mid"), "wb") as f:
            f.write(phrase_smf())
        put_phrase(session_dir, name, "phrase.mid")
        return session_dir, name

    def export(self, session_dir, name):
        out = os.path.join(self.work, "ardour.wav")
        self.ardour_step("ardour7-export",
                         ["ardour7-export", "-s", str(RATE), "-b", "float", "-o", out, session_dir, name],
                         lambda: os.path.exists(out) and os.remove(out), EXPORT_QUIET_LIMIT)
        rate, chans = read_wav(out)
        if rate != RATE:
            raise Failure("ardour7-export wrote %d Hz, not %d" % (rate, RATE))
        return chans

    def reference(self, tag, *options):
        midi = os.path.join(self.work, "phrase.mid")
        if not os.path.exists(midi):
            with open(midi, "wb") as f:
                f.write(phrase_smf())
        out = os.path.join(self.work, "reference-%s.wav" % tag)
        self.step("tarvik-render (%s)" % tag,
                  [self.args.render, "--plugin", self.args.vst, "--rate", str(RATE), "--block", str(BLOCK),
                   "--format", "wav32", "--quiet", *options, midi, out])
        return read_wav(out)[1]


def saved_chunk(session_dir, name, format):
    """The chunk Ardour's save wrote: base64 in the session file for a VST,
    a property of the plug-in's state file for an LV2."""
    root = ET.parse(os.path.join(session_dir, name + ".ardour")).getroot()
    proc = root.find(".//Processor[@type='%s']" % format)
    if proc is None:
        raise Failure("the saved session holds no Tarvik")
    if format in ("lxvst", "vst3"):
        chunk = proc.find(format + "/chunk")
        if chunk is None or not chunk.text:
            raise Failure("the saved session holds no chunk for Tarvik")
        data = base64.b64decode(chunk.text)
        if format == "lxvst":
            return data
        # A VST 3 preset: "VST3", a version, the class id, where its chunk list
        # starts; the component's state lies between the header and the list.
        if len(data) < 48 or data[:4] != b"VST3" or data[8:40].decode(errors="replace") != VST3_UID:
            raise Failure("the saved VST3 chunk is no preset of Tarvik's")
        end = struct.unpack("<q", data[40:48])[0]
        return data[48:end]
    state = proc.find("lv2")
    folder = state.get("state-dir", "-") if state is not None else "-"
    path = os.path.join(session_dir, "plugins", proc.get("id"), folder, "state.ttl")
    if not os.path.exists(path):
        raise Failure("Ardour saved no LV2 state for Tarvik")
    with open(path) as f:
        found = re.search(r'<%s#chunk>\s*"""([A-Za-z0-9+/=\s]*)"""' % re.escape(LV2_URI), f.read())
    if not found:
        raise Failure("the saved LV2 state holds no chunk property")
    return base64.b64decode("".join(found.group(1).split()))


def listed_state(run, chunk):
    """The current program and the edited parameter as the chunk holds them,
    read back by tarvik-render."""
    path = os.path.join(run.work, "saved.chunk")
    with open(path, "wb") as f:
        f.write(chunk)
    text = run.step("tarvik-render --list (saved state)",
                    [run.args.render, "--plugin", run.args.vst, "--state", path, "--list"])
    program = re.search(r"programs \(current (\d+)\)", text)
    # The raw value ends the line, after the panel's text.
    value = re.search(r"^\s*%d\s+%s\s.*?([0-9.]+)\s*$" % (EDIT_PARAM, re.escape(EDIT_NAME)), text, re.M)
    if not program or not value:
        raise Failure("tarvik-render --list did not show the saved program and %s:\n%s" % (EDIT_NAME, text))
    return int(program.group(1)), float(value.group(1))


def brightness(samples):
    """RMS of the first difference over RMS: rises as the filter opens."""
    level = rms(samples)
    return rms([b - a for a, b in zip(samples, samples[1:])]) / level if level > 0 else 0.0


def run_case(case, args, work):
    run = Run(args, work)
    fmt = case.split("-")[-1]
    format, plugin_id = {"vst": run.install_vst, "vst3": run.install_vst3, "lv2": run.install_lv2}[fmt]()
    if not case.startswith("restore-"):
        session_dir, name = run.make_session(format, plugin_id, PLAIN_PROGRAM, False)
        reference = run.reference("program %d" % PLAIN_PROGRAM, "--program", str(PLAIN_PROGRAM))
        log(compare(run.export(session_dir, name), reference, "%s, program %d" % (fmt.upper(), PLAIN_PROGRAM),
                    True))
        return

    # The edit as Ardour saved it, through the plug-in's own state.
    session_dir, name = run.make_session(format, plugin_id, EDIT_PROGRAM, True)
    program, value = listed_state(run, saved_chunk(session_dir, name, format))
    if program != EDIT_PROGRAM or abs(value - EDIT_VALUE) > 1e-6:
        raise Failure("Ardour saved program %d with %s=%g, not program %d with %g" %
                      (program, EDIT_NAME, value, EDIT_PROGRAM, EDIT_VALUE))
    log("saved state: program %d with %s=%g" % (program, EDIT_NAME, value))

    # The export loads the session: it must play the edit, not the factory program.
    ardour = run.export(session_dir, name)
    edit = "%s=%r" % (EDIT_NAME, EDIT_VALUE)
    edited = run.reference("edited", "--program", str(EDIT_PROGRAM), "--set", edit)
    factory = run.reference("factory", "--program", str(EDIT_PROGRAM))
    label = "%s, restored program %d with %s=%g" % (fmt.upper(), EDIT_PROGRAM, EDIT_NAME, EDIT_VALUE)
    log(compare(ardour, edited, label, False))
    ours, theirs = mono(fit(ardour)), mono(fit(factory))
    for start, length, key, _ in PHRASE:
        body = slice(start * BEAT + BEAT // 4, (start + length) * BEAT)
        restored, plain = brightness(ours[body]), brightness(theirs[body])
        if not restored > 1.2 * plain:
            raise Failure("%s: key %d is no brighter than the factory program's (%.3f against %.3f)" %
                          (label, key, restored, plain))
    log("%s: brighter than the factory program on every note" % label)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["vst", "lv2", "vst3", "restore-vst", "restore-lv2", "restore-vst3"])
    parser.add_argument("--vst", required=True)
    parser.add_argument("--lv2", required=True)
    parser.add_argument("--vst3", default="")
    parser.add_argument("--render", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the run's folder")
    args = parser.parse_args()
    args.lua = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_session.lua")

    missing = [t for t in ("ardour7-lua", "ardour7-export") if shutil.which(t) is None]
    if missing or not os.access("/usr/lib/ardour7/ardour-vst-scanner", os.X_OK):
        log("SKIP: Ardour 7 is not installed (%s missing); apt-get install ardour" %
            ", ".join(missing or ["ardour-vst-scanner"]))
        return SKIP

    runtime = sanitizer_runtime(args.vst)
    if runtime:
        # Ardour refuses a module whose sanitizer runtime it did not load
        # first, and hangs when the runtime is preloaded into it.
        log("SKIP: this Tarvik.so is built with %s, which Ardour cannot host; the Ardour cases run in the "
            "plain build" % os.path.basename(runtime))
        return SKIP

    os.makedirs(args.scratch, exist_ok=True)
    work = tempfile.mkdtemp(prefix=args.case + "-", dir=args.scratch)
    started = time.monotonic()
    try:
        run_case(args.case, args, work)
    except Failure as e:
        log("FAIL: %s\n(the run's files are kept in %s)" % (e, work))
        return 1
    log("%s: passed in %.1f s" % (args.case, time.monotonic() - started))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
