// The page: loads the module, keeps the page's own instance (the panel,
// programs, texts, state, files) and, from the first gesture on, the sound
// instance in the audio worklet. Everything that changes the sound reaches
// both: the panel's edits and notes, the computer keyboard, MIDI input,
// programs and loaded files.
import { Synth } from './synth.js';
import { fetchModule, fetchWaveRom, fetchPanelBitmaps } from './assets.js';
import { startAudio, renderOffline } from './audio.js';
import { parseMidi, songEvents } from './midi-file.js';
import { listenToKeys } from './keyboard.js';
import { setUpMidiInput } from './midi-input.js';
import { Panel } from './panel.js';
import { savedState, setAsideSavedState, keepState, download } from './state.js';

const $ = (id) => document.getElementById(id);
const kDemoProgram = 'Lucid Dreams';
const kLargestFile = 1 << 20;  // bytes; a bank file has 31 kB

function supported() {
  return typeof WebAssembly === 'object' && typeof AudioWorkletNode === 'function' &&
    typeof OfflineAudioContext === 'function' && typeof DecompressionStream === 'function';
}

function say(text) { $('message').textContent = text; }

async function boot() {
  if (!supported()) {
    $('unsupported').hidden = false;
    return;
  }
  const bitmaps = fetchPanelBitmaps();
  const [module, waveRom] = await Promise.all([fetchModule(), fetchWaveRom()]);
  const sound = { module, waveRom };
  const synth = new Synth(module, 48000, waveRom);  // the page's instance: its sound goes nowhere
  const saved = savedState();
  if (saved) {
    const why = synth.loadState(saved);
    if (why) {
      setAsideSavedState();
      say(`The bank saved in this browser could not be read (${why}); the factory bank is in use.`);
    }
  }
  const state = keepState(() => synth.saveState());

  // The sound: started by the first gesture from the page instance's state;
  // notes played before it runs wait for it.
  let audio = null;
  let starting = null;
  const waitingNotes = [];
  const ensureAudio = () => {
    const stopped = () => say('The sound stopped (the audio worklet failed); reload the page to start it again.');
    starting ??= startAudio(sound, () => synth.saveState(), stopped).then((a) => {
      audio = a;
      $('audio-hint').textContent = 'Audio is on.';
      for (const bytes of waitingNotes.splice(0)) a.midi(bytes);
      return a;
    }, (error) => {
      say(`Audio could not start: ${error.message}`);
      starting = null;
    });
    return starting;
  };
  addEventListener('pointerdown', ensureAudio, { capture: true });
  addEventListener('keydown', ensureAudio, { capture: true });
  const sendNote = (bytes) => (audio ? audio.midi(bytes) : waitingNotes.push(bytes));
  const sendState = () => audio?.loadState(synth.saveState());

  const panel = new Panel(synth, $('panel'), {
    onOutgoing(kind, index, value) {
      if (kind === 'note') sendNote(value > 0 ? [0x90, index, value] : [0x80, index, 0]);
      else audio?.setParameter(index, value);
    },
    onProgram(program) { audio?.selectProgram(program); state.changed(); },
    onChange() { state.changed(); },
  });

  // Notes from elsewhere also go to the page's instance, so the panel's keys show them.
  const playNote = (note, velocity) => {
    const bytes = velocity > 0 ? [0x90, note, velocity] : [0x80, note, 0];
    synth.midi(0, ...bytes);
    sendNote(bytes);
  };
  listenToKeys(document, playNote);
  const midiIn = (data) => {
    const bytes = [data[0], data[1] ?? 0, data[2] ?? 0];
    const kind = bytes[0] & 0xf0;
    if (kind < 0x80 || kind > 0xe0) return;
    synth.midi(0, ...bytes);
    if (kind === 0x80 || kind === 0x90) sendNote(bytes);
    else {
      audio?.midi(bytes);
      panel.knowProgram();
      state.changed();
    }
  };
  setUpMidiInput($('midi-input'), midiIn, (text) => { $('midi-note').textContent = text; });

  $('download-bank').addEventListener('click', () => download(synth.saveState('fxb'), 'Tarvik Bank.fxb'));
  const loadFile = async (file) => {
    const why = file.size > kLargestFile ? 'it is far larger than any bank'
      : synth.loadState(new Uint8Array(await file.arrayBuffer()));
    if (why) {
      say(`${file.name} was not loaded: ${why}. The bank in use is kept.`);
      return false;
    }
    say(`${file.name} loaded.`);
    sendState();
    state.changed();
    return true;
  };
  $('load-file').addEventListener('change', (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (file) loadFile(file);
  });
  const demo = fetch('demo.mid').then((r) => r.arrayBuffer()).then((b) => parseMidi(new Uint8Array(b)));
  $('play-demo').addEventListener('click', async () => {
    const [a, song] = await Promise.all([ensureAudio(), demo]);
    synth.selectProgram(synth.findProgram(kDemoProgram));
    sendState();
    state.changed();
    a.playSong(songEvents(song, a.context.sampleRate));
  });

  panel.open(await bitmaps);
  $('instrument').hidden = false;
  // For the tests and the curious: the page's parts.
  window.tarvikPage = {
    module, synth, panel, state, playNote, ensureAudio, loadFile,
    audio: () => audio,
    // The demo's first seconds through the worklet, offline, from the
    // page's state or (demoProgram) from the demo's program.
    async renderDemo(rate, seconds, demoProgram = true) {
      const program = demoProgram ? synth.findProgram(kDemoProgram) : -1;
      return renderOffline(sound, rate, seconds, songEvents(await demo, rate), program, synth.saveState());
    },
  };
  document.body.dataset.ready = 'true';
}

boot().catch((error) => say(`Tarvik could not start: ${error.message}`));
