// The page in headless Chromium: its deterministic mode leaves the native program's bytes,
// and the real-time page shows the setup screen, takes keys and plays the show.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {launch, serve} from './page.mjs';
import {difference, freshDir, runNative, showArgs, webProgram, workDir} from './runs.mjs';

let site;
let browser;

before(async () => {
  site = await serve(path.dirname(webProgram));
  browser = await launch();
});

after(async () => {
  await browser?.close();
  site?.server.close();
});

// The command line as the page's query string: --NAME VALUE is NAME=VALUE.
function query(args) {
  const q = new URLSearchParams();
  for (let i = 0; i < args.length; ++i) {
    const name = args[i].replace(/^--/, '');
    const value = args[i + 1] !== undefined && !args[i + 1].startsWith('--') ? args[++i] : '';
    q.append(name, value);
  }
  return q.toString().replace(/=(&|$)/g, '$1');
}

async function deterministic(page, args) {
  await page.goto(site.url + 'index.html?' + query(args));
  await page.waitForFunction(() => window.tidemark && window.tidemark.result, null,
                             {timeout: 120000, polling: 100});
  return page.evaluate(() => {
    const r = window.tidemark.result;
    const files = {};
    for (const name of Object.keys(r.files).sort()) files[name] = Array.from(r.files[name]);
    const cards = r.cards.map((c) => {
      let loud = 0;
      for (const v of c.samples) loud = Math.max(loud, Math.abs(v));
      return {rate: c.rate, rates: c.rates, frames: c.samples.length / 2, loud};
    });
    return {status: r.status, stdout: r.stdout, stderr: r.stderr, files, cards,
            runMs: window.tidemark.stats.runMs};
  });
}

test('deterministic mode in Chromium equals the native program', async () => {
  const args = ['--card', 'gus', ...showArgs];
  const native = runNative(args, freshDir('page-gus-native'));
  const page = await browser.newPage();
  const web = await deterministic(page, args);
  await page.close();
  const files = {};
  for (const [name, bytes] of Object.entries(web.files)) files[name] = Buffer.from(bytes);
  // The card's own stream came back: the GUS's rate for the player's voices, music in
  // it, and as long as the run's machine time (to tick 3,300 of the 70 Hz timeline, after
  // the start-up) give or take a second.
  assert.equal(web.cards.length, 1);
  const card = web.cards[0];
  assert.equal(card.rate, 24696);
  assert.ok(card.loud > 1000, 'the stream holds music');
  const seconds = card.frames / card.rate;
  assert.ok(seconds > 3300 / 70.05 && seconds < 3300 / 70.05 + 3, `${seconds} s of sound`);
  // The native run's text arrives as Latin-1 bytes, the page's decoded: compare as bytes.
  const asBytes = (s) => Buffer.from(s, 'latin1').toString('utf8');
  assert.equal(difference({...native, stdout: asBytes(native.stdout), stderr: asBytes(native.stderr)},
                          {...web, files}), null);
  console.log(`deterministic run to tick 3300 in Chromium: ${web.runMs.toFixed(0)} ms`);
});

// The canvas's size and how many colours it shows (a sample of its pixels).
function canvasFigures() {
  const c = document.getElementById('canvas');
  const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const colours = new Set();
  for (let i = 0; i < data.length; i += 4 * 7) colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
  return {width: c.width, height: c.height, colours: colours.size, stats: window.tidemark.stats};
}

test('real-time page: setup screen, keys, part 1, and the cache files kept for a second visit', async () => {
  const context = await browser.newContext({viewport: {width: 960, height: 760}});
  const page = await context.newPage();
  const shots = path.join(workDir, 'screenshots');
  fs.mkdirSync(shots, {recursive: true});
  const visits = [];
  for (const visit of [1, 2]) {
    await page.goto(site.url + 'index.html');
    // The setup screen is up once the text screen shows its colours.
    await page.waitForFunction(`(${canvasFigures})().colours > 2 && (window.setupAt = performance.now())`,
                               null, {timeout: 60000, polling: 10});
    const setup = await page.evaluate(`({...(${canvasFigures})(), setupAt: window.setupAt})`);
    assert.deepEqual([setup.width, setup.height], [720, 400], 'the setup screen in text mode');
    assert.ok(setup.colours > 2, 'the setup screen shows text');
    if (visit === 1) await page.screenshot({path: path.join(shots, 'setup.png')});
    // What the folder holds before the start-up steps run: the first visit's cache files
    // on the second.
    const kept = await page.evaluate(() => FS.readdir('.').filter((n) => n !== '.' && n !== '..').sort());
    // The user's Enter, through the page's keyboard: the defaults, then the start-up.
    const pressed = Date.now();
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('canvas').width === 320, null,
                               {timeout: 60000, polling: 50});
    const graphicsMs = Date.now() - pressed;
    await page.waitForTimeout(2500);
    const part1 = await page.evaluate(`(${canvasFigures})()`);
    assert.ok(part1.colours > 8, 'part 1 is drawn');
    if (visit === 1) {
      await page.screenshot({path: path.join(shots, 'part1.png')});
      // Fullscreen on the button, and off again on F11, which the page keeps from the
      // program.
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement?.id === 'screen', null, {timeout: 5000});
      await page.keyboard.press('F11');
      await page.waitForFunction(() => document.fullscreenElement === null, null, {timeout: 5000});
    }
    visits.push({kept: kept.join(' '), loadMs: Math.round(setup.stats.loadMs), setupMs: Math.round(setup.setupAt),
                 enterToGraphicsMs: graphicsMs, storage: part1.stats.storage, frames: part1.stats.frames,
                 audio: part1.stats.audio});
    // Let the cache files reach IndexedDB before leaving.
    await page.evaluate(() => new Promise((resolve) => FS.syncfs(false, resolve)));
  }
  console.log('visits: ' + JSON.stringify(visits));
  assert.equal(visits[0].storage, 'indexeddb');
  assert.equal(visits[0].kept, '');
  assert.equal(visits[1].kept, '1 2 B C');
  await context.close();
});

test('without storage (private browsing that refuses IndexedDB) the show runs and saves nothing', async () => {
  const context = await browser.newContext();
  await context.addInitScript(() => Object.defineProperty(window, 'indexedDB', {value: undefined}));
  const page = await context.newPage();
  await page.goto(site.url + 'index.html?card=gus');
  await page.waitForFunction(() => document.getElementById('canvas').width === 320, null,
                             {timeout: 60000, polling: 50});
  const stats = await page.evaluate(() => window.tidemark.stats);
  assert.equal(stats.storage, 'none');
  await context.close();
});
