// What the browser tests check, one scenario a ctest case. Each gets the
// browser page, the page's URL, the tools and a work folder.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { nativeRender, firstDifference, kDemoSeconds } from './native.mjs';

const kVolume = 47;                   // the store index of Volume
const kVolumeCentre = [219, 249];     // its knob's centre in panel units
const kDragSteps = 40;                // one pixel up each

async function openPage(page, url, scale = 1) {
  await page.setViewport({ width: 1600, height: 1000, deviceScaleFactor: scale });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
}

function fromBase64Floats(text) {
  const bytes = Buffer.from(text, 'base64');
  return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4);
}

// The page's offline render of the demo (from the demo's program, or from
// the page's state) as [left, right].
async function pageRender(page, rate, demoProgram) {
  const channels = await page.evaluate(async (rate, seconds, demoProgram) => {
    const [left, right] = await window.tarvikPage.renderDemo(rate, seconds, demoProgram);
    // Bits as base64, so no value is rounded on its way out of the page.
    const encode = (a) => {
      const bytes = new Uint8Array(a.buffer, a.byteOffset, a.byteLength);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    };
    return [encode(left), encode(right)];
  }, rate, kDemoSeconds, demoProgram);
  return channels.map(fromBase64Floats);
}

// A drag up on Volume with the page's mouse, pixel by pixel, at zoom 100 %.
async function dragVolume(page) {
  const box = await (await page.$('#panel')).boundingBox();
  const [x, y] = [box.x + kVolumeCentre[0], box.y + kVolumeCentre[1]];
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= kDragSteps; ++i) await page.mouse.move(x, y - i);
  await page.mouse.up();
  return page.evaluate((index) => window.tarvikPage.synth.parameter(index), kVolume);
}

function referenceTool(webDir) { return join(webDir, '..', 'web-cmake', 'web-panel-reference'); }

function check(condition, what) { if (!condition) throw new Error(what); }

export const scenarios = {
  // A browser without AudioWorklet gets one sentence, not a broken page.
  async fallback({ page, url }) {
    await page.evaluateOnNewDocument(() => { delete window.AudioWorkletNode; });
    await page.goto(url);
    await page.waitForSelector('#unsupported:not([hidden])', { timeout: 5000 });
    const hidden = await page.evaluate(() => document.getElementById('instrument').hidden);
    check(hidden, 'the instrument shows without AudioWorklet');
  },

  // The demo's first seconds through the page's own worklet in an
  // OfflineAudioContext, bit for bit the plug-in's render.
  async render({ page, url, renderTool, demoPath, workDir }) {
    await openPage(page, url);
    for (const rate of [44100, 48000]) {
      const frames = kDemoSeconds * rate;
      const expected = nativeRender(renderTool, demoPath, rate, frames, join(workDir, `browser-${rate}.wav`));
      const difference = firstDifference(expected, await pageRender(page, rate, true));
      if (difference) throw new Error(`at ${rate} Hz the page's render differs from the plug-in's: ${difference}`);
    }
  },

  // The canvas after load is the plug-in's panel, pixel for pixel, at the
  // zoom the device pixel ratio gives.
  async panel({ browser, url, webDir, workDir }) {
    for (const [scale, zoom] of [[1, 100], [1.5, 150], [2, 200]]) {
      const out = join(workDir, `panel-${zoom}.rgba`);
      const [width, height] = execFileSync(referenceTool(webDir), ['pixels', String(zoom), out]).toString()
        .trim().split(' ').map(Number);
      const page = await browser.newPage();
      await openPage(page, url, scale);
      const shown = await page.evaluate(() => {
        const canvas = document.getElementById('panel');
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let text = '';
        for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
        const css = canvas.getBoundingClientRect();
        return { width: canvas.width, height: canvas.height, cssWidth: css.width, pixels: btoa(text) };
      });
      await page.close();
      check(shown.width === width && shown.height === height,
        `at ${zoom} % the canvas is ${shown.width} x ${shown.height}, not ${width} x ${height}`);
      check(Math.abs(shown.cssWidth - width / scale) < 0.5, `at ${zoom} % the canvas is shown ${shown.cssWidth} wide`);
      const expected = readFileSync(out);
      const actual = Buffer.from(shown.pixels, 'base64');
      const at = expected.findIndex((v, i) => v !== actual[i]);
      if (at >= 0) {
        const pixel = Math.floor(at / 4);
        throw new Error(`at ${zoom} % pixel ${pixel % width}, ${Math.floor(pixel / width)} differs from the plug-in's`);
      }
    }
  },

  // A drag on Volume moves it as far as the same drag on the plug-in's panel;
  // a key of the computer keyboard sounds its note.
  async playing({ page, url, webDir }) {
    await openPage(page, url);
    const [, before, after] = execFileSync(referenceTool(webDir),
      ['drag', '100', String(kVolumeCentre[0]), String(kVolumeCentre[1]), String(kDragSteps)]).toString()
      .trim().split(' ').map(Number);
    check(after !== before, 'the reference drag moved nothing');
    const dragged = await dragVolume(page);
    check(dragged === Math.fround(after), `the drag left Volume at ${dragged}, the plug-in's at ${after}`);

    // The program menu: a click on the program box opens it, one on an entry chooses it.
    const box = await (await page.$('#panel')).boundingBox();
    await page.mouse.click(box.x + 620, box.y + 274);
    const entry = await page.evaluate(() => {
      const popup = document.querySelector('canvas.popup')?.getBoundingClientRect();
      return popup && [popup.x + 20, popup.y + 2 * 18 + 9];  // the third entry of 18 units
    });
    check(entry, 'the program box opened no menu');
    await page.mouse.click(...entry);
    const chosen = await page.evaluate(() => [window.tarvikPage.synth.program(),
      document.querySelectorAll('canvas.popup').length]);
    check(chosen[0] === 2 && chosen[1] === 0, `the menu's third entry left program ${chosen[0]}, ${chosen[1]} popups`);

    // Q is C4 (MIDI note 60, 261.6 Hz). A plain program, chosen as the program menu chooses.
    await page.evaluate(async () => {
      const { synth, panel, ensureAudio } = window.tarvikPage;
      await ensureAudio();
      synth.selectProgram(synth.findProgram('Simple Sound'));
      panel.update();
    });
    await page.keyboard.down('KeyQ');
    const hz = await page.evaluate(() => new Promise((resolve) => {
      const audio = window.tarvikPage.audio();
      const analyser = new AnalyserNode(audio.context, { fftSize: 8192 });
      audio.node.connect(analyser);
      setTimeout(() => {
        const x = new Float32Array(analyser.fftSize);
        analyser.getFloatTimeDomainData(x);
        // The fundamental: the first lag whose normalised autocorrelation comes near its best.
        const rate = audio.context.sampleRate;
        const r = (lag) => {
          let s = 0, a = 0, b = 0;
          for (let i = 0; i + lag < x.length; ++i) { s += x[i] * x[i + lag]; a += x[i] * x[i]; b += x[i + lag] ** 2; }
          return a > 0 && b > 0 ? s / Math.sqrt(a * b) : 0;
        };
        const lags = [];
        for (let lag = Math.floor(rate / 1000); lag <= Math.ceil(rate / 60); ++lag) lags.push([lag, r(lag)]);
        const best = Math.max(...lags.map(([, v]) => v));
        const first = lags.find(([lag, v], i) => v >= 0.9 * best && v >= (lags[i + 1]?.[1] ?? -1) &&
          v >= (lags[i - 1]?.[1] ?? -1));
        resolve(first && best > 0.5 ? rate / first[0] : 0);
      }, 400);
    }));
    await page.keyboard.up('KeyQ');
    check(Math.abs(hz / 261.63 - 1) < 0.03, `the key Q sounded at ${hz.toFixed(1)} Hz, not C4 (261.6 Hz)`);
  },

  // An edit survives a reload; a damaged saved bank and a junk file are
  // refused with a message, the bank in use kept.
  async state({ page, url, workDir }) {
    await openPage(page, url);
    const factory = await page.evaluate((index) => window.tarvikPage.synth.parameter(index), kVolume);
    const edited = await dragVolume(page);
    check(edited !== factory, 'the drag moved nothing');
    await page.evaluate(() => window.tarvikPage.state.now());
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    const kept = await page.evaluate((index) => window.tarvikPage.synth.parameter(index), kVolume);
    check(kept === edited, `after a reload Volume is ${kept}, not the ${edited} it was set to`);

    const junk = join(workDir, 'junk.fxb');
    writeFileSync(junk, Buffer.from('CcnK this is no bank at all'));
    const input = await page.$('#load-file');
    await input.uploadFile(junk);
    await page.waitForFunction(() => document.getElementById('message').textContent.includes('not loaded'));
    const afterJunk = await page.evaluate((index) => window.tarvikPage.synth.parameter(index), kVolume);
    check(afterJunk === edited, 'a refused file changed the bank in use');

    // Damaged before the page's script runs (leaving, the page saves its own bank).
    await page.evaluateOnNewDocument(() => localStorage.setItem('tarvik-state', btoa('damaged bytes, no state')));
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    const message = await page.evaluate(() => document.getElementById('message').textContent);
    check(message.includes('could not be read'), `a damaged saved bank gave the message "${message}"`);
    const fresh = await page.evaluate((index) => window.tarvikPage.synth.parameter(index), kVolume);
    check(fresh === factory, 'with a damaged saved bank the factory bank is not in use');
  },

  // A program file from tarvik-render fills the current program alone. The
  // downloaded bank is the file tarvik-render writes for that state, and the
  // plug-in renders it as the page does.
  async bank({ page, url, renderTool, demoPath, workDir }) {
    await openPage(page, url);
    const silence = join(workDir, 'silence.mid');
    writeFileSync(silence, Buffer.from('4d546864000000060000000101e04d54726b0000000400ff2f00', 'hex'));
    const programFile = join(workDir, 'Motor Bass.fxp');
    execFileSync(renderTool, ['--quiet', '--program', 'Motor Bass', '--tail', '0', '--save-state', programFile,
      silence, join(workDir, 'scratch.wav')]);
    await (await page.$('#load-file')).uploadFile(programFile);
    await page.waitForFunction(() => document.getElementById('message').textContent === 'Motor Bass.fxp loaded.');
    const [program, name] = await page.evaluate(() => {
      const { synth } = window.tarvikPage;
      return [synth.program(), synth.programName(synth.program())];
    });
    check(program === 0 && name === 'Motor Bass', `the program file made program ${program} "${name}"`);

    await dragVolume(page);
    await page.evaluate(() => {
      const { synth, panel } = window.tarvikPage;
      synth.selectProgram(synth.findProgram('Lucid Dreams'));
      panel.update();
    });
    const downloads = join(workDir, 'downloads');
    rmSync(downloads, { recursive: true, force: true });  // a file of an earlier run is no download
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.click('#download-bank');
    const file = join(downloads, 'Tarvik Bank.fxb');
    for (let i = 0; i < 100 && !existsSync(file); ++i) await new Promise((r) => setTimeout(r, 50));
    check(existsSync(file), `no download arrived (${existsSync(downloads) ? readdirSync(downloads) : 'none'})`);

    // Saved again by tarvik-render after a song without events, which changes nothing.
    const again = join(workDir, 'again.fxb');
    execFileSync(renderTool, ['--quiet', '--state', file, '--tail', '0', '--save-state', again, silence,
      join(workDir, 'scratch.wav')]);
    check(readFileSync(again).equals(readFileSync(file)), 'tarvik-render writes another file for the same bank');

    const rate = 48000;
    const expected = nativeRender(renderTool, demoPath, rate, kDemoSeconds * rate, join(workDir, 'bank.wav'),
      { state: file });
    const difference = firstDifference(expected, await pageRender(page, rate, false));
    if (difference) throw new Error(`the downloaded bank renders otherwise in tarvik-render: ${difference}`);
  },
};
