// What the browser tests check, one scenario a ctest case.
import { join } from 'node:path';

import { nativeRender, firstDifference, kDemoSeconds } from './native.mjs';

async function openPage(page, url) {
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
}

export const scenarios = {
  // The demo's first seconds through the page's own worklet in an
  // OfflineAudioContext, bit for bit the plug-in's render.
  async render({ page, url, renderTool, demoPath, workDir }) {
    await openPage(page, url);
    for (const rate of [44100, 48000]) {
      const frames = kDemoSeconds * rate;
      const expected = nativeRender(renderTool, demoPath, rate, frames, join(workDir, `browser-${rate}.wav`));
      const channels = await page.evaluate(async (rate, seconds) => {
        const [left, right] = await window.tarvikPage.renderDemo(rate, seconds);
        // Bits as base64, so no value is rounded on its way out of the page.
        const encode = (a) => {
          const bytes = new Uint8Array(a.buffer, a.byteOffset, a.byteLength);
          let text = '';
          for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
          return btoa(text);
        };
        return [encode(left), encode(right)];
      }, rate, kDemoSeconds);
      const actual = channels.map((text) => {
        const bytes = Buffer.from(text, 'base64');
        return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4);
      });
      const difference = firstDifference(expected, actual);
      if (difference) throw new Error(`at ${rate} Hz the page's render differs from the plug-in's: ${difference}`);
    }
  },
};
