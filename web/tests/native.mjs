// What the browser tests compare with: the native plug-in, through
// tarvik-render, and the comparison of two renders bit for bit.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

export const kDemoProgramName = 'Lucid Dreams';  // what the demo is played with (scripts/tarvik.sh demo)
export const kDemoSeconds = 10;

// The demo's first `frames` frames from the plug-in, block size 128, as
// [left, right] Float32Arrays; played with the demo's program unless
// options.state names a state file to start from instead.
export function nativeRender(tool, demo, rate, frames, wavPath, options = {}) {
  const start = options.state ? ['--state', options.state] : ['--program', kDemoProgramName];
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
