// The instrument's sound module (tarvik.wasm) as the audio worklet uses it:
// one instance, 128-frame quanta, MIDI and parameter changes before each.
// Plain ES module: the worklet, the page's tests and Node all import it.
import { instantiate } from './wasi.js';

export const kQuantum = 128;

export class Synth {
  // module: a compiled WebAssembly.Module of tarvik.wasm; waveRom: the two
  // wave ROMs (assets.js), which the instrument needs before it is made.
  constructor(module, rate, waveRom) {
    this.exports = instantiate(module).exports;
    const samples = this.exports.tarvik_wave_rom_samples();
    if (waveRom.length !== 2 * samples) throw new Error('the wave ROMs do not fit this module');
    for (const which of [0, 1]) {
      new Int16Array(this.exports.memory.buffer, this.exports.tarvik_wave_rom(which), samples)
        .set(waveRom.subarray(which * samples, (which + 1) * samples));
    }
    if (!this.exports.tarvik_create(rate)) throw new Error(`the instrument cannot run at ${rate} Hz`);
    // The module allocates nothing once created, so these views stay valid.
    const memory = this.exports.memory.buffer;
    this.left = new Float32Array(memory, this.exports.tarvik_left(), kQuantum);
    this.right = new Float32Array(memory, this.exports.tarvik_right(), kQuantum);
  }

  // A message at frame 0..127 of the coming quantum.
  midi(frame, status, data1, data2) { this.exports.tarvik_midi(frame, status, data1, data2); }
  setParameter(index, value) { this.exports.tarvik_set_parameter(index, value); }
  // frames (1..128) into this.left and this.right.
  process(frames) { this.exports.tarvik_process(frames); }

  // Not during a quantum.
  parameter(index) { return this.exports.tarvik_parameter(index); }
  program() { return this.exports.tarvik_program(); }
  selectProgram(program) { this.exports.tarvik_select_program(program); }
  programName(program) { return cString(this.exports.memory, this.exports.tarvik_program_name(program)); }
  // Not during a quantum: a saved state, bank (.fxb) or program (.fxp) file
  // (Uint8Array). Returns null when loaded, else why it was refused (the
  // instrument keeps what it had).
  loadState(bytes) {
    const e = this.exports;
    const at = e.tarvik_file_buffer(bytes.length);
    if (at) new Uint8Array(e.memory.buffer, at, bytes.length).set(bytes);
    if (e.tarvik_load_file(bytes.length)) return null;
    return cString(e.memory, e.tarvik_error()) || 'the file cannot be read';
  }
  // A raw state (saveState's), without the file handling: what the worklet
  // loads, allocating nothing in the module. False if refused.
  loadRawState(bytes) {
    const e = this.exports;
    const at = e.tarvik_file_buffer(bytes.length);
    if (!at) return false;
    new Uint8Array(e.memory.buffer, at, bytes.length).set(bytes);
    return e.tarvik_load_state(bytes.length) !== 0;
  }
  // The raw state ('state'), a bank ('fxb') or a program ('fxp') file, as a new Uint8Array.
  saveState(kind = 'state') {
    const e = this.exports;
    const size = e.tarvik_save_file({ state: 0, fxb: 1, fxp: 2 }[kind]);
    return new Uint8Array(e.memory.buffer, e.tarvik_file_data(), size).slice();
  }
  // The first program of that name, or -1.
  findProgram(name) {
    for (let p = 0; p < 96; ++p) if (this.programName(p) === name) return p;
    return -1;
  }
}

export function cString(memory, address) {
  const bytes = new Uint8Array(memory.buffer, address);
  let end = 0;
  while (bytes[end] !== 0) ++end;
  return String.fromCharCode(...bytes.subarray(0, end));
}

// Plays packed song events (see midi-file.js songEvents) into a synth,
// quantum by quantum, each message at its frame's offset within the quantum
// that holds it: the command line's host does the same with blocks of 128.
export class SongPlayer {
  constructor(events) {
    this.events = events;
    this.next = 0;
    this.position = 0;  // frames played
  }

  // Queues the messages of the coming frames; call before synth.process(frames).
  feed(synth, frames) {
    const e = this.events;
    const end = this.position + frames;
    while (4 * this.next < e.length && e[4 * this.next] < end) {
      const i = 4 * this.next++;
      synth.midi(Math.max(e[i] - this.position, 0), e[i + 1], e[i + 2], e[i + 3]);
    }
    this.position = end;
  }
}
