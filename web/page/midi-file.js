// Standard MIDI files (formats 0 and 1) to one time-ordered list of channel
// messages in seconds, the tempo map applied, read the way tarvik-render
// reads them so the page and the command line play a song on the same frames.

const kDefaultTempo = 500000;  // microseconds per quarter note, 120 bpm

function messageSize(status) {
  const kind = status & 0xf0;
  return kind === 0xc0 || kind === 0xd0 ? 2 : 3;
}

class Reader {
  constructor(bytes, start, end, what) {
    this.bytes = bytes;
    this.pos = start;
    this.end = end;
    this.what = what;
  }
  fail(why) { throw new Error(`${this.what}: ${why}`); }
  byte() {
    if (this.pos >= this.end) this.fail('cut short');
    return this.bytes[this.pos++];
  }
  skip(n) {
    if (n > this.end - this.pos) this.fail('cut short');
    this.pos += n;
  }
  bigEndian(n) {
    let v = 0;
    for (let i = 0; i < n; ++i) v = v * 256 + this.byte();
    return v;
  }
  variableLength() {
    let v = 0;
    for (let i = 0; i < 4; ++i) {
      const b = this.byte();
      v = v * 128 + (b & 0x7f);
      if (!(b & 0x80)) return v;
    }
    this.fail('variable-length number longer than four bytes');
  }
}

function readTrack(track, messages, tempos) {
  let tick = 0;
  let running = 0;
  while (track.pos < track.end) {
    tick += track.variableLength();
    let first = track.byte();
    if (first === 0xff) {
      const type = track.byte();
      const length = track.variableLength();
      const body = track.pos;
      track.skip(length);
      if (type === 0x2f) return tick;
      if (type === 0x51 && length === 3) {
        const b = track.bytes;
        const tempo = (b[body] << 16) | (b[body + 1] << 8) | b[body + 2];
        if (tempo > 0) tempos.push({ tick, tempo });
      }
      continue;
    }
    if (first === 0xf0 || first === 0xf7) {
      track.skip(track.variableLength());
      continue;
    }
    if (first > 0xf0) track.fail(`unexpected status byte ${first.toString(16)}`);
    if (first & 0x80) {
      running = first;
      first = track.byte();
    } else if (running === 0) {
      track.fail('data byte without a status');
    }
    const data = [running, first, 0];
    if (messageSize(running) === 3) data[2] = track.byte();
    if ((data[1] | data[2]) & 0x80) track.fail('status byte where a data byte belongs');
    messages.push({ tick, data });
  }
  return tick;
}

function tempoMap(division, changes) {
  const segments = [];
  if (division & 0x8000) {
    const fps = -((division >> 8) << 24 >> 24);
    const ticksPerFrame = division & 0xff;
    if (![24, 25, 29, 30].includes(fps) || ticksPerFrame === 0) throw new Error('bad time-code division');
    const framesPerSecond = fps === 29 ? 30000 / 1001 : fps;
    segments.push({ tick: 0, seconds: 0, perTick: 1 / (framesPerSecond * ticksPerFrame) });
  } else {
    if (division === 0) throw new Error('division of 0 ticks per quarter note');
    segments.push({ tick: 0, seconds: 0, perTick: kDefaultTempo / (1e6 * division) });
    const sorted = changes.map((c, i) => ({ ...c, i })).sort((a, b) => a.tick - b.tick || a.i - b.i);
    for (const change of sorted) {
      const start = secondsAt(segments, change.tick);
      if (segments[segments.length - 1].tick === change.tick) segments.pop();
      segments.push({ tick: change.tick, seconds: start, perTick: change.tempo / (1e6 * division) });
    }
  }
  return segments;
}

function secondsAt(segments, tick) {
  let s = segments[0];
  for (const segment of segments) if (segment.tick <= tick) s = segment;
  return s.seconds + (tick - s.tick) * s.perTick;
}

// { messages: [{ seconds, data: [status, data1, data2] }], lengthSeconds }.
// Throws an Error with a one-line message for a file it cannot read.
export function parseMidi(bytes) {
  const file = new Reader(bytes, 0, bytes.length, 'the file');
  if (bytes.length < 14 || String.fromCharCode(...bytes.subarray(0, 4)) !== 'MThd')
    throw new Error('not a standard MIDI file');
  file.skip(4);
  const headerLength = file.bigEndian(4);
  if (headerLength < 6) file.fail('header too short');
  const format = file.bigEndian(2);
  const declaredTracks = file.bigEndian(2);
  const division = file.bigEndian(2);
  file.skip(headerLength - 6);
  if (format > 1) throw new Error(`MIDI file format ${format} is not supported`);
  const ticked = [];
  const tempos = [];
  const ends = [];
  while (file.pos < file.end && ends.length < declaredTracks) {
    if (file.end - file.pos < 8) file.fail('truncated chunk header');
    const id = String.fromCharCode(...bytes.subarray(file.pos, file.pos + 4));
    file.skip(4);
    const length = file.bigEndian(4);
    if (length > file.end - file.pos) file.fail('truncated chunk');
    if (id === 'MTrk') {
      const track = new Reader(bytes, file.pos, file.pos + length, `track ${ends.length + 1}`);
      ends.push(readTrack(track, ticked, tempos));
    }
    file.skip(length);
  }
  if (ends.length < declaredTracks)
    throw new Error(`the file declares ${declaredTracks} tracks but holds ${ends.length}`);
  // Tracks were appended in file order; the sort is stable, so ties keep track, then file, order.
  ticked.sort((a, b) => a.tick - b.tick);
  const segments = tempoMap(division, tempos);
  const messages = ticked.map((m) => ({ seconds: secondsAt(segments, m.tick), data: m.data }));
  let endTick = ticked.length ? ticked[ticked.length - 1].tick : 0;
  for (const end of ends) endTick = Math.max(endTick, end);
  return { messages, lengthSeconds: secondsAt(segments, endTick) };
}

// The song as frames at a sample rate, packed for the worklet: four Int32
// values a message (frame, status, data1, data2). Frames round half away
// from zero, as the command line's do.
export function songEvents(song, rate) {
  const events = new Int32Array(4 * song.messages.length);
  song.messages.forEach((m, i) => {
    events.set([Math.round(m.seconds * rate), m.data[0], m.data[1], m.data[2]], 4 * i);
  });
  return events;
}
