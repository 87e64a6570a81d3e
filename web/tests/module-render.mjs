// The sound module under Node, without a browser: the demo's first seconds
// rendered through web/page/synth.js must equal tarvik-render's output (the
// plug-in, block size 128) bit for bit. A failure here lies in the module or
// the engine's wasm build; one only in the browser test lies in the worklet.
//
// node module-render.mjs WEB_DIR TARVIK_RENDER DEMO.mid WORK_DIR
import { readFileSync, writeFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { nativeRender, firstDifference, midiFileOf, kDemoProgramName, kDemoSeconds } from './native.mjs';

const [webDir, renderTool, demoPath, workDir] = process.argv.slice(2);
const { Synth, SongPlayer, kQuantum } = await import(pathToFileURL(join(webDir, 'synth.js')));
const { parseMidi, songEvents } = await import(pathToFileURL(join(webDir, 'midi-file.js')));
const { decodeWaveRom } = await import(pathToFileURL(join(webDir, 'assets.js')));
const module = new WebAssembly.Module(gunzipSync(readFileSync(join(webDir, 'tarvik.wasm.gz'))));
const waveRom = decodeWaveRom(new Uint8Array(gunzipSync(readFileSync(join(webDir, 'waverom.bin.gz')))));
const song = parseMidi(readFileSync(demoPath));

// The song's frames through the module from program (a number or name).
function render(song, rate, frames, program) {
  const synth = new Synth(module, rate, waveRom);
  synth.selectProgram(typeof program === 'number' ? program : synth.findProgram(program));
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
  return [left, right];
}

let failed = false;
function compare(what, expected, actual) {
  const difference = firstDifference(expected, actual);
  if (difference) {
    console.error(`${what}: the module differs from the native render: ${difference}`);
    failed = true;
  } else {
    console.log(`${what}: ${expected[0].length} frames equal to the native render bit for bit`);
  }
}

for (const rate of [44100, 48000]) {
  const frames = kDemoSeconds * rate;
  const expected = nativeRender(renderTool, demoPath, rate, frames, join(workDir, `native-${rate}.wav`));
  compare(`the demo's first ${kDemoSeconds} s at ${rate} Hz`, expected, render(song, rate, frames, kDemoProgramName));
}

// The whole song with programs across the bank, tails included: other
// paths of the engine (noise, chorus, resonance, modulation), and decays
// towards silence, where the plug-in flushes denormals to zero and wasm
// cannot: the engine must never meet one.
const notesOnly = { messages: song.messages.filter((m) => (m.data[0] & 0xf0) !== 0xc0) };
const notesPath = join(workDir, 'demo-notes.mid');
writeFileSync(notesPath, midiFileOf(notesOnly.messages));
const replayed = parseMidi(readFileSync(notesPath));
const rate = 48000;
const frames = Math.round(replayed.lengthSeconds * rate);
for (const program of [0, 13, 27, 41, 55, 69, 83, 95]) {
  const expected = nativeRender(renderTool, notesPath, rate, frames, join(workDir, `program-${program}.wav`),
    { program: String(program) });
  compare(`the demo's notes with program ${program}`, expected, render(replayed, rate, frames, program));
}
process.exit(failed ? 1 : 0);
