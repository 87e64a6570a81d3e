// The page's sound: the audio context and the worklet node that runs the
// instrument, live (started by the first click, as browsers require) or
// offline for a render of a song.
const kWorklet = new URL('./worklet.js', import.meta.url);

function synthNode(context, options) {
  return new AudioWorkletNode(context, 'tarvik-synth', {
    numberOfInputs: 0,
    numberOfOutputs: 1,
    outputChannelCount: [2],
    processorOptions: options,
  });
}

// The live instrument. module: compiled tarvik.wasm, waveRom its ROMs
// (assets.js); state(): the bytes of the state to start from, taken when the
// worklet is ready; stopped() hears that the worklet's instrument stopped.
export async function startAudio({ module, waveRom }, state, stopped) {
  const context = new AudioContext({ latencyHint: 'interactive' });
  await context.audioWorklet.addModule(kWorklet);
  const node = synthNode(context, { module, waveRom, state: state(), program: -1, song: null });
  node.onprocessorerror = () => stopped();
  node.connect(context.destination);
  if (context.state !== 'running') await context.resume();
  return {
    context,
    node,
    midi(bytes) { node.port.postMessage({ type: 'midi', bytes }); },
    setParameter(index, value) { node.port.postMessage({ type: 'parameter', index, value }); },
    selectProgram(program) { node.port.postMessage({ type: 'program', program }); },
    loadState(bytes) { node.port.postMessage({ type: 'state', bytes }); },
    playSong(events) { node.port.postMessage({ type: 'song', events }); },
  };
}

// seconds of the song (packed events at `rate`) through the worklet in an
// OfflineAudioContext: [left, right] Float32Arrays.
export async function renderOffline({ module, waveRom }, rate, seconds, events, program, state = null) {
  const frames = Math.round(seconds * rate);
  const context = new OfflineAudioContext({ numberOfChannels: 2, length: frames, sampleRate: rate });
  await context.audioWorklet.addModule(kWorklet);
  synthNode(context, { module, waveRom, state, program, song: events }).connect(context.destination);
  const buffer = await context.startRendering();
  return [buffer.getChannelData(0), buffer.getChannelData(1)];
}
