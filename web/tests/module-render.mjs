// The sound module under Node, without a browser: the demo's first seconds
// rendered through web/page/synth.js must equal tarvik-render's output (the
// plug-in, block size 128) bit for bit. A failure here lies in the module or
// the engine's wasm build; one only in the browser test lies in the worklet.
//
// node module-render.mjs WEB_DIR TARVIK_RENDER DEMO.mid WORK_DIR
import { readFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { nativeRender, firstDifference, kDemoProgramName, kDemoSeconds } from './native.mjs';

const [webDir, renderTool, demoPath, workDir] = process.argv.slice(2);
const { Synth, SongPlayer, kQuantum } = await import(pathToFileURL(join(webDir, 'synth.js')));
const { parseMidi, songEvents } = await import(pathToFileURL(join(webDir, 'midi-file.js')));
const { decodeWaveRom } = await import(pathToFileURL(join(webDir, 'assets.js')));
const module = new WebAssembly.Module(gunzipSync(readFileSync(join(webDir, 'tarvik.wasm.gz'))));
const waveRom = decodeWaveRom(new Uint8Array(gunzipSync(readFileSync(join(webDir, 'waverom.bin.gz')))));
const song = parseMidi(readFileSync(demoPath));

let failed = false;
for (const rate of [44100, 48000]) {
  const frames = kDemoSeconds * rate;
  const expected = nativeRender(renderTool, demoPath, rate, frames, join(workDir, `native-${rate}.wav`));
  const synth = new Synth(module, rate, waveRom);
  synth.selectProgram(synth.findProgram(kDemoProgramName));
  const player = new SongPlayer(songEvents(song, rate));
  const left = new Float32Array(frames);
  const right = new Float32Array(frames);
  for (let position = 0; position < frames; position += kQuantum) {
    const n = Math.min(kQuantum, frames - position);
    player.feed(synth, n);
    synth.process(n);
    left.set(synth.left.subarray(0, n), position);
    right.set(synth.right.subarray(0, n), position);
  }
  const difference = firstDifference(expected, [left, right]);
  if (difference) {
    console.error(`${rate} Hz: the module differs from the native render: ${difference}`);
    failed = true;
  } else {
    console.log(`${rate} Hz: ${frames} frames equal to the native render bit for bit`);
  }
}
process.exit(failed ? 1 : 0);
