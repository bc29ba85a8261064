// The real-time page in headless Chromium, watched for a while (default 70 s: part 1,
// part 2 and the start of part 3): the timeline's pace against the wall clock, the audio
// worklet's underruns, and the processor time per part, both the program's own share of
// the page's thread and all of Chromium's processes together (from /proc).
//
//   node bench/web/realtime.mjs [SECONDS]     after a web build (./run.sh --web builds it)
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {launch, serve} from '../../tests/web/page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const seconds = Number(process.argv[2] || 70);
const site = await serve(path.resolve(here, '../../build/web/runner'));
const browser = await launch();
const page = await browser.newPage();
const clockTicks = 100;  // /proc's jiffies per second

// Every process below this one (Chromium's): utime + stime in seconds.
function chromiumCpu() {
  const root = process.pid;
  const parent = {};
  const cpu = {};
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent[name] = Number(fields[1]);
      cpu[name] = (Number(fields[11]) + Number(fields[12])) / clockTicks;
    } catch {
      // gone
    }
  }
  let total = 0;
  for (const pid of Object.keys(cpu)) {
    if (Number(pid) === root) continue;
    for (let p = Number(pid); p; p = parent[p]) {
      if (p === root) {
        total += cpu[pid];
        break;
      }
    }
  }
  return total;
}

await page.goto(site.url + 'index.html?card=gus&log=log.txt');
const samples = [];
const start = Date.now();
while (Date.now() - start < seconds * 1000) {
  await page.waitForTimeout(250);
  const s = await page.evaluate(() => {
    // The log is written under a temporary name until the run ends.
    const name = FS.readdir('.').find((n) => n.startsWith('log.txt'));
    const log = name ? new TextDecoder().decode(FS.readFile(name)) : '';
    return {wall: performance.now(), busy: window.tidemark.stats.busyMs, log,
            audio: window.tidemark.stats.audio};
  });
  s.cpu = chromiumCpu();
  samples.push(s);
}
const last = samples[samples.length - 1];
await browser.close();
site.server.close();

// When each logged tick was first seen: the pace of the timeline against the wall clock.
const seen = new Map();
for (const s of samples) {
  // TimelineTick's lines (part 3's page turns count its own ticks).
  for (const m of s.log.matchAll(/^(?!part 3 page turn).* at (?:timeline )?tick (\d+)/gm)) {
    if (!seen.has(m.index)) seen.set(m.index, {tick: Number(m[1]), wall: s.wall});
  }
}
// A least-squares line through (wall, tick) from part 1 on, against the calibrated period's
// rate (the timer ticks once a period, which the program measured on the display).
const points = [...seen.values()].filter((p) => p.tick > 0);
const period = Number((last.log.match(/timer calibrated: period (\d+)/) || [0, 0])[1]);
const n = points.length;
const mx = points.reduce((a, p) => a + p.wall, 0) / n;
const my = points.reduce((a, p) => a + p.tick, 0) / n;
const slope = points.reduce((a, p) => a + (p.wall - mx) * (p.tick - my), 0) /
              points.reduce((a, p) => a + (p.wall - mx) ** 2, 0) * 1000;
const pace = slope / (1193182 / period);

// The parts by their log lines; processor time between their starts.
const partStart = (text) => {
  for (const s of samples) if (s.log.includes(text)) return s;
  return null;
};
const marks = [['part 1', partStart('part 1 starts')], ['part 2', partStart('part 2 starts')],
               ['part 3', partStart('part 3 starts')], ['end', last]].filter(([, s]) => s);
const parts = [];
for (let i = 0; i + 1 < marks.length; ++i) {
  const [name, a] = marks[i];
  const b = marks[i + 1][1];
  const wall = (b.wall - a.wall) / 1000;
  parts.push({part: name, seconds: +wall.toFixed(1),
              programShare: +((b.busy - a.busy) / 1000 / wall).toFixed(3),
              chromiumShare: +((b.cpu - a.cpu) / wall).toFixed(3)});
}
console.log(JSON.stringify({seconds, period, pace: +pace.toFixed(4), ticksSeen: points.length,
                            audio: last.audio, parts}, null, 1));
