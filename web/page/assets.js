// What the page fetches besides its scripts: the module and the data it is
// handed at run time, all gzip-compressed and inflated here, so any server
// sends them small (web/tools/WebAssets.cpp writes the data).

async function inflated(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url} is missing (${response.status})`);
  return response.body.pipeThrough(new DecompressionStream('gzip'));
}

export async function fetchModule(url = 'tarvik.wasm.gz') {
  const body = await inflated(url);
  return WebAssembly.compileStreaming(new Response(body, { headers: { 'Content-Type': 'application/wasm' } }));
}

async function fetchBytes(url) {
  return new Uint8Array(await new Response(await inflated(url)).arrayBuffer());
}

// The two wave ROMs, one after the other, from their coded form: per band of
// 2048 samples the second differences, 16-bit and wrapping, low bytes first.
export function decodeWaveRom(coded) {
  const count = coded.length / 2;
  const low = coded.subarray(0, count);
  const high = coded.subarray(count);
  const rom = new Int16Array(count);
  for (let band = 0; band < count; band += 2048) {
    let last = 0;
    let lastStep = 0;
    for (let j = band; j < band + 2048; ++j) {
      const change = low[j] | (high[j] << 8);
      lastStep = (lastStep + change) & 0xffff;
      last = (last + lastStep) & 0xffff;
      rom[j] = last;  // stored as a 16-bit two's-complement value
    }
  }
  return rom;
}

export async function fetchWaveRom(url = 'waverom.bin.gz') { return decodeWaveRom(await fetchBytes(url)); }

// The panel bitmaps: [{ id, width, height, unitWidth, unitHeight, rgb }].
export async function fetchPanelBitmaps(list = 'panel.json', pixels = 'panel.bin.gz') {
  const [entries, bytes] = await Promise.all([fetch(list).then((r) => r.json()), fetchBytes(pixels)]);
  let at = 0;
  return entries.map(([id, width, height, unitWidth, unitHeight]) => {
    const rgb = bytes.subarray(at, at + width * height * 3);
    at += rgb.length;
    return { id, width, height, unitWidth, unitHeight, rgb };
  });
}
