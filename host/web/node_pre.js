// Under node the web build is the command-line program: it sees the host's files as the
// native program does (each top-level folder of the host mounted over the wasm file
// system, the current directory the process's own), the process's environment, and its
// standard output byte for byte.
// (emscripten's ENVIRONMENT_IS_NODE is set only after this runs.)
if (typeof process === 'object' && process.versions && process.versions.node) {
  // emscripten's start-up would fetch() the .wasm by file path, which node's fetch refuses.
  Module['wasmBinary'] = require('fs').readFileSync(require('path').join(__dirname, 'tidemark.wasm'));
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    const fs = require('fs');
    for (const name of fs.readdirSync('/')) {
      if (name === 'dev' || name === 'proc' || name === 'sys' || name === 'tidemark') continue;
      let stat;
      try {
        stat = fs.statSync('/' + name);
      } catch (e) {
        continue;
      }
      if (!stat.isDirectory()) continue;
      try {
        FS.mkdir('/' + name);
      } catch (e) {
        // already there (/tmp, /home)
      }
      FS.mount(NODEFS, {root: '/' + name}, '/' + name);
    }
    FS.chdir(process.cwd());
    ENV = {};
    const strings = [];
    for (const key of Object.keys(process.env)) strings.push(key + '=' + process.env[key]);
    getEnvStrings.strings = strings;
    // Bytes straight to the process's descriptors: emscripten's own printing is by lines.
    const out = [[], []];
    const write = (fd, list, c) => {
      if (c !== null) list.push(c);
      if (c === null || c === 10 || list.length >= 4096) {
        if (list.length) fs.writeSync(fd, Buffer.from(list));
        list.length = 0;
      }
    };
    FS.init(null, (c) => write(1, out[0], c), (c) => write(2, out[1], c));
    process.on('exit', () => {
      write(1, out[0], null);
      write(2, out[1], null);
    });
  });
}
