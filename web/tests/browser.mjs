// The page in Debian's Chromium, headless, driven by puppeteer-core: one
// scenario per run, each with its own local server and browser profile.
//
// node browser.mjs SCENARIO WEB_DIR NODE_MODULES TARVIK_RENDER DEMO.mid WORK_DIR
// Exits 77 (skipped) when /usr/bin/chromium is missing.
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

import { serve } from './serve.mjs';
import { scenarios } from './scenarios.mjs';

const kChromium = '/usr/bin/chromium';
const [name, webDir, nodeModules, renderTool, demoPath, workDir] = process.argv.slice(2);
const scenario = scenarios[name];
if (!scenario) {
  console.error(`no scenario ${name}; there are: ${Object.keys(scenarios).join(', ')}`);
  process.exit(2);
}
if (!existsSync(kChromium)) {
  console.log(`skipped: ${kChromium} is missing (Debian's chromium package)`);
  process.exit(77);
}
const puppeteer = createRequire(join(nodeModules, 'node_modules', 'x.js'))('puppeteer-core');

const server = await serve(webDir);
const profile = mkdtempSync(join(workDir, `chromium-${name}-`));
const args = ['--headless=new', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', `--user-data-dir=${profile}`, '--autoplay-policy=no-user-gesture-required'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: kChromium, args, headless: true, userDataDir: profile });
let failed = false;
try {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  page.on('console', (m) => { if (m.type() === 'error') console.error(`page console: ${m.text()}`); });
  const context = { browser, page, url: server.url, webDir, renderTool, demoPath, workDir };
  await scenario(context);
  console.log(`${name}: passed`);
} catch (error) {
  console.error(`${name}: ${error.message}`);
  failed = true;
} finally {
  const pid = browser.process()?.pid;
  await browser.close().catch(() => { if (pid) process.kill(pid, 'SIGKILL'); });
  await server.close();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
