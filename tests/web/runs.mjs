// Runs the native program and the web build on the same command line, each in a fresh
// folder of its own with an empty environment, and collects what each leaves: exit status,
// standard output and error, and every file it wrote.
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

export const nativeProgram = process.env.TIDEMARK_NATIVE;
export const webProgram = process.env.TIDEMARK_WEB;
export const workDir = process.env.TIDEMARK_WORK;

// Shots in each part of the show (part 1 from tick 0, part 2 from about 1,100, part 3 from
// about 3,100), the setup screen and the end screen, and the log.
export const showArgs = ['--headless', '--until', '3300', '--shot', 'setup:setup.raw',
                         '--shot', '300:part1.raw', '--shot', '1500:part2.raw',
                         '--shot', '3200:part3.raw', '--shot', 'end:end.raw', '--log', 'log.txt'];

export function freshDir(name) {
  const dir = path.join(workDir, name);
  fs.rmSync(dir, {recursive: true, force: true});
  fs.mkdirSync(dir, {recursive: true});
  return dir;
}

export function readFiles(dir) {
  const files = {};
  for (const name of fs.readdirSync(dir).sort()) files[name] = fs.readFileSync(path.join(dir, name));
  return files;
}

function run(command, args, dir) {
  const r = spawnSync(command, args, {cwd: dir, env: {}, timeout: 120000});
  if (r.error) throw r.error;
  return {status: r.status, stdout: r.stdout.toString('latin1'), stderr: r.stderr.toString('latin1'),
          files: readFiles(dir)};
}

export function runNative(args, dir) { return run(nativeProgram, args, dir); }
export function runWeb(args, dir) { return run(process.execPath, [webProgram, ...args], dir); }

// The log's line naming the loops' forms says what this processor runs: the browser runs
// the plain loops, the native build its fastest. Everything else must match.
function withoutFormsLine(log) {
  const text = log.toString('latin1');
  return Buffer.from(text.startsWith('forms ') ? text.slice(text.indexOf('\n') + 1) : text, 'latin1');
}

// Whether the web build's output equals the native one byte for byte; a message naming
// the first difference otherwise.
export function difference(native, web) {
  if (native.status !== web.status) return `exit status ${native.status} native, ${web.status} web`;
  if (native.stdout !== web.stdout) return 'standard output differs';
  if (native.stderr !== web.stderr) return `standard error differs: ${JSON.stringify(native.stderr)} against ${JSON.stringify(web.stderr)}`;
  const names = Object.keys(native.files).join(' ');
  if (names !== Object.keys(web.files).join(' ')) return `files ${names} native, ${Object.keys(web.files).join(' ')} web`;
  for (const name of Object.keys(native.files)) {
    let [a, b] = [native.files[name], web.files[name]];
    if (name === 'log.txt') [a, b] = [withoutFormsLine(a), withoutFormsLine(b)];
    if (!a.equals(b)) return `${name} differs`;
  }
  return null;
}
