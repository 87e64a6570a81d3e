// What the browser tests compare with: the native plug-in, through
// tarvik-render, and the comparison of two renders bit for bit.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

export const kDemoProgramName = 'Lucid Dreams';  // what the demo is played with (scripts/tarvik.sh demo)
export const kDemoSeconds = 10;

// The demo's first `frames` frames from the plug-in, block size 128, as
// [left, right] Float32Arrays; played with the demo's program, or
// options.program (a name or number), or from the state file options.state.
export function nativeRender(tool, demo, rate, frames, wavPath, options = {}) {
  const start = options.state ? ['--state', options.state] : ['--program', options.program ?? kDemoProgramName];
  execFileSync(tool, ['--quiet', ...start, '--block', '128', '--rate', String(rate), '--tail', '0', '--format',
    'wav32', ...(options.extra ?? []), demo, wavPath]);
  const render = readFloatWav(readFileSync(wavPath), frames);
  if (!render[0].some((v) => v !== 0)) throw new Error(`the native render at ${rate} Hz is silent`);
  return render;
}

// A 32-bit float stereo WAV file's first `frames` frames.
export function readFloatWav(bytes, frames) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let pos = 12;
  let channels = 0;
  while (pos + 8 <= bytes.length) {
    const id = String.fromCharCode(...bytes.subarray(pos, pos + 4));
    const size = view.getUint32(pos + 4, true);
    if (id === 'fmt ') {
      channels = view.getUint16(pos + 10, true);
      if (view.getUint16(pos + 22, true) !== 32) throw new Error('not a 32-bit float WAV file');
    } else if (id === 'data') {
      if (channels !== 2) throw new Error('not a stereo WAV file');
      const available = Math.floor(size / 8);
      if (available < frames) throw new Error(`the render holds ${available} frames, not ${frames}`);
      const left = new Float32Array(frames);
      const right = new Float32Array(frames);
      for (let i = 0; i < frames; ++i) {
        left[i] = view.getFloat32(pos + 8 + 8 * i, true);
        right[i] = view.getFloat32(pos + 12 + 8 * i, true);
      }
      return [left, right];
    }
    pos += 8 + size + (size & 1);
  }
  throw new Error('no data in the WAV file');
}

// null when both renders hold the same bits; otherwise where they first differ.
export function firstDifference(expected, actual) {
  for (let c = 0; c < 2; ++c) {
    const a = new Uint32Array(expected[c].buffer, expected[c].byteOffset, expected[c].length);
    const b = new Uint32Array(actual[c].buffer, actual[c].byteOffset, actual[c].length);
    if (a.length !== b.length) return `${b.length} frames instead of ${a.length}`;
    for (let i = 0; i < a.length; ++i)
      if (a[i] !== b[i])
        return `${c ? 'right' : 'left'} channel, frame ${i}: ${actual[c][i]} instead of ${expected[c][i]}`;
  }
  return null;
}

// A format-0 MIDI file (480 ticks a quarter at 120 bpm: 960 ticks a second)
// of messages [{ seconds, data }], so a song can be played with another
// program than its own.
export function midiFileOf(messages) {
  const variable = (v) => {
    const out = [v & 0x7f];
    for (v >>= 7; v > 0; v >>= 7) out.unshift((v & 0x7f) | 0x80);
    return out;
  };
  const track = [];
  let last = 0;
  for (const m of messages) {
    const tick = Math.round(m.seconds * 960);
    const kind = m.data[0] & 0xf0;
    track.push(...variable(tick - last), ...m.data.slice(0, kind === 0xc0 || kind === 0xd0 ? 2 : 3));
    last = tick;
  }
  track.push(0, 0xff, 0x2f, 0);
  const n = track.length;
  return Uint8Array.from([0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0,
    0x4d, 0x54, 0x72, 0x6b, (n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255, ...track]);
}
