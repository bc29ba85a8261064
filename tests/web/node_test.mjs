// The web build under node takes the native command line and leaves the same bytes.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {difference, freshDir, runNative, runWeb, showArgs} from './runs.mjs';

const cases = [
  // Each card's path through all three parts: shots, log, cache files, end screen.
  {name: 'gus', args: ['--card', 'gus', ...showArgs]},
  {name: 'sb-stereo', args: ['--card', 'sb-stereo', ...showArgs]},
  // A second run in the same folder starts from the cache files the first left.
  {name: 'cached', args: ['--card', 'gus', ...showArgs], again: true},
  // Failures keep their status and message: a usage error and a refused object file.
  {name: 'usage', args: ['--until', 'soon']},
  {name: 'object-missing', args: ['--headless', 'nothere.obj']},
];

for (const c of cases) {
  test(`web build under node equals native: ${c.name}`, () => {
    const nativeDir = freshDir(`node-${c.name}-native`);
    const webDir = freshDir(`node-${c.name}-web`);
    let native = runNative(c.args, nativeDir);
    let web = runWeb(c.args, webDir);
    if (c.again) {
      native = runNative(c.args, nativeDir);
      web = runWeb(c.args, webDir);
    }
    assert.equal(difference(native, web), null);
  });
}

test('web build refuses what it cannot write, by name', () => {
  const web = runWeb(['--headless', '--until', '10', '--shot', '5:a.png'], freshDir('node-png'));
  assert.equal(web.status, 2);
  assert.match(web.stderr, /--shot a\.png: the web build writes raw shots/);
});
