// The page: loads the module, keeps the page's own instance (programs,
// texts, state, files, later the panel) and, from the first gesture on, the
// sound instance in the audio worklet; every change reaches both.
import { Synth } from './synth.js';
import { startAudio, renderOffline } from './audio.js';
import { parseMidi, songEvents } from './midi-file.js';
import { listenToKeys } from './keyboard.js';
import { setUpMidiInput } from './midi-input.js';
import { savedState, setAsideSavedState, keepState, download } from './state.js';

const $ = (id) => document.getElementById(id);
const kDemoProgram = 'Lucid Dreams';

function supported() {
  return typeof WebAssembly === 'object' && typeof AudioWorkletNode === 'function' &&
    typeof OfflineAudioContext === 'function';
}

function say(text) { $('message').textContent = text; }

async function boot() {
  if (!supported()) {
    $('unsupported').hidden = false;
    return;
  }
  const module = await WebAssembly.compileStreaming(fetch('tarvik.wasm'));
  const synth = new Synth(module, 48000);  // the page's instance renders nothing
  const saved = savedState();
  if (saved) {
    const why = synth.loadState(saved);
    if (why) {
      setAsideSavedState();
      say(`The bank saved in this browser could not be read (${why}); the factory bank is in use.`);
    }
  }
  const state = keepState(() => synth.saveState());
  let audio = null;
  let starting = null;
  const pending = [];  // what happened before the sound ran
  const toSound = (apply) => (audio ? apply(audio) : pending.push(apply));
  const ensureAudio = () => {
    starting ??= startAudio(module, synth.saveState(), -1).then((a) => {
      audio = a;
      $('audio-hint').hidden = true;
      for (const apply of pending.splice(0)) apply(audio);
      return a;
    }, (error) => {
      say(`Audio could not start: ${error.message}`);
      starting = null;
    });
    return starting;
  };
  addEventListener('pointerdown', ensureAudio, { capture: true });
  addEventListener('keydown', ensureAudio, { capture: true });

  const playNote = (note, velocity) => {
    toSound((a) => a.midi(velocity > 0 ? [0x90, note, velocity] : [0x80, note, 0]));
  };
  listenToKeys(document, playNote);
  const midiIn = (bytes) => {
    const kind = bytes[0] & 0xf0;
    // Controllers, programs and bend also move the page's instance (and the panel).
    if (kind === 0xb0 || kind === 0xc0 || kind === 0xe0) {
      synth.midi(0, bytes[0], bytes[1] ?? 0, bytes[2] ?? 0);
      state.changed();
    }
    if (kind >= 0x80 && kind <= 0xe0) toSound((a) => a.midi(Array.from(bytes.subarray(0, 3))));
  };
  setUpMidiInput($('midi-input'), midiIn, say);

  const useState = () => {
    const bytes = synth.saveState();
    toSound((a) => a.loadState(bytes));
    state.changed();
  };
  $('download-bank').addEventListener('click', () => download(synth.saveState('fxb'), 'Tarvik Bank.fxb'));
  $('load-file').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (!file) return;
    const why = file.size > 16 << 20 ? 'it is far larger than any bank' : synth.loadState(new Uint8Array(await file.arrayBuffer()));
    if (why) {
      say(`${file.name} was not loaded: ${why}. The bank in use is kept.`);
    } else {
      say(`${file.name} loaded.`);
      useState();
    }
  });
  const demo = fetch('demo.mid').then((r) => r.arrayBuffer()).then((b) => parseMidi(new Uint8Array(b)));
  $('play-demo').addEventListener('click', async () => {
    const [a, song] = await Promise.all([ensureAudio(), demo]);
    synth.selectProgram(synth.findProgram(kDemoProgram));
    useState();
    a.playSong(songEvents(song, a.context.sampleRate));
  });

  $('instrument').hidden = false;
  // For the tests and the curious: the page's parts.
  window.tarvikPage = {
    module, synth, state, playNote, ensureAudio,
    async renderDemo(rate, seconds) {
      const program = synth.findProgram(kDemoProgram);
      return renderOffline(module, rate, seconds, songEvents(await demo, rate), program);
    },
  };
  document.body.dataset.ready = 'true';
}

boot().catch((error) => say(`Tarvik could not start: ${error.message}`));
