// The audio worklet: the instrument's sound instance, one 128-frame quantum
// per process call. Messages from the page act between quanta: MIDI bytes
// are queued at frame 0 of the coming quantum, parameters, programs and
// states set before it. process() allocates nothing, and neither does the
// module for a message; only the messages themselves are the browser's.
import { Synth, SongPlayer, kQuantum } from './synth.js';

class TarvikProcessor extends AudioWorkletProcessor {
  // processorOptions: { module (compiled tarvik.wasm), waveRom, program (or -1),
  // state (a saved state's bytes, or null), song (packed events, or null) }.
  constructor(options) {
    super();
    const o = options.processorOptions;
    this.synth = new Synth(o.module, sampleRate, o.waveRom);
    if (o.state) this.synth.loadRawState(o.state);
    if (o.program >= 0) this.synth.selectProgram(o.program);
    this.player = o.song ? new SongPlayer(o.song) : null;
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    const s = this.synth;
    switch (message.type) {
      case 'midi': s.midi(0, message.bytes[0], message.bytes[1] ?? 0, message.bytes[2] ?? 0); break;
      case 'parameter': s.setParameter(message.index, message.value); break;
      case 'program': s.selectProgram(message.program); break;
      case 'state': s.loadRawState(message.bytes); break;
      case 'song':
        s.midi(0, 0xb0, 123, 0);  // all notes off: a song started again leaves none hanging
        this.player = new SongPlayer(message.events);
        break;
      default: break;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const frames = out[0].length;
    if (frames > kQuantum) return true;  // never with today's quantum
    if (this.player) this.player.feed(this.synth, frames);
    this.synth.process(frames);
    const { left, right } = this.synth;
    const outLeft = out[0];
    const outRight = out.length > 1 ? out[1] : null;
    for (let i = 0; i < frames; ++i) {
      outLeft[i] = left[i];
      if (outRight) outRight[i] = right[i];
    }
    return true;
  }
}

registerProcessor('tarvik-synth', TarvikProcessor);
