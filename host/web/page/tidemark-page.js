// The page around the program: the command line from the query string, the cache files
// in IndexedDB, the canvas, the cards' audio and the deterministic mode.
//
//   index.html                      the show in real time (the setup screen first)
//   index.html?card=gus&keys=...    options as on the command line: ?NAME=VALUE is
//                                   --NAME VALUE, a bare ?NAME is --NAME
//   index.html?headless&until=700&shot=700:a.raw
//                                   the headless host's deterministic run: virtual clock,
//                                   scripted keys, files in a fresh folder of its own; when
//                                   it ends, window.tidemark.result holds the exit status,
//                                   standard output and error, every file it wrote and
//                                   each sound card's own stream
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const args = [];
  for (const [name, value] of params) {
    args.push('--' + name);
    if (value !== '') args.push(value);
  }
  const headless = params.has('headless');
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  const consoleText = document.getElementById('console');
  const context2d = canvas.getContext('2d', {alpha: false});
  let image = null;
  const stdout = [];  // bytes, as the program wrote them
  const stderr = [];
  const started = performance.now();

  const page = {
    args,
    headless,
    // Figures a test or a curious user reads.
    stats: {loadMs: null, setupMs: null, storage: null, frames: 0, busyMs: 0, audio: {}},
    result: null,
    ended: false,
  };
  window.tidemark = page;

  function setStatus(text) { status.textContent = text; }

  // --- drawing -----------------------------------------------------------------------
  let firstDraw = true;
  function draw(rgba, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      image = null;
    }
    if (!image) image = context2d.createImageData(width, height);
    image.data.set(rgba);
    context2d.putImageData(image, 0, 0);
    page.stats.frames++;
    if (firstDraw) {
      firstDraw = false;
      page.stats.setupMs = performance.now() - started;
      setStatus('Running: F11 or Alt+Enter for fullscreen');
    }
  }

  // Time the program ran since it was last suspended: the page's share of the thread.
  let resumedAt = null;
  function suspended() {
    if (resumedAt !== null) page.stats.busyMs += performance.now() - resumedAt;
    resumedAt = null;
  }
  function resumed() { resumedAt = performance.now(); }

  function nextFrame() {
    suspended();
    persistSoon();
    return new Promise((resolve) => requestAnimationFrame(() => { resumed(); resolve(); }));
  }

  let waiter = null;
  function waitEvent(ms) {
    suspended();
    return new Promise((resolve) => {
      const timer = setTimeout(done, ms);
      function done() {
        clearTimeout(timer);
        waiter = null;
        resumed();
        resolve();
      }
      waiter = done;
    });
  }
  function wake() { if (waiter) waiter(); }

  const screen = document.getElementById('screen');
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (screen.requestFullscreen) {
      screen.requestFullscreen().catch(() => {});
    }
  }
  document.getElementById('fullscreen').addEventListener('click', () => {
    toggleFullscreen();
    screen.focus();
  });

  // --- sound: one AudioContext per card, at the card's rate ----------------------------
  const sources = [];
  let audioPaused = false;
  function openSource(id, rate) {
    const s = {rate, node: null, pending: [], context: null};
    try {
      s.context = new AudioContext({sampleRate: rate, latencyHint: 'interactive'});
    } catch (e) {
      console.warn('tidemark: no audio at ' + rate + ' Hz: ' + e);
      return s;
    }
    s.context.audioWorklet.addModule('tidemark-audio.js').then(() => {
      s.node = new AudioWorkletNode(s.context, 'tidemark-card', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        // Start once 100 ms are queued; keep at most half a second.
        processorOptions: {startFrames: Math.round(rate / 10), maxFrames: Math.round(rate / 2)},
      });
      s.node.port.onmessage = (e) => { page.stats.audio[id] = Object.assign({rate}, e.data); };
      s.node.connect(s.context.destination);
      for (const chunk of s.pending) s.node.port.postMessage(chunk, [chunk.buffer]);
      s.pending = [];
      if (audioPaused) s.context.suspend();
    }).catch((e) => console.warn('tidemark: audio worklet failed: ' + e));
    return s;
  }
  // The deterministic mode keeps each card's stream for its result instead.
  const streams = [];
  function keepAudio(id, rate, samples) {
    const s = streams[id] || (streams[id] = {rate, chunks: [], frames: 0});
    if (s.rate !== rate) {
      s.rates = (s.rates || []).concat([[s.frames, rate]]);
      s.rate = rate;
    }
    s.chunks.push(samples);
    s.frames += samples.length / 2;
  }
  function playAudio(id, rate, samples) {
    if (headless) {
      keepAudio(id, rate, samples);
      return;
    }
    let s = sources[id];
    if (!s || s.rate !== rate) {
      // A card that changes its rate: the old context plays out what it holds, then closes.
      if (s && s.context) {
        const old = s.context;
        setTimeout(() => old.close().catch(() => {}), 1000);
      }
      s = sources[id] = openSource(id, rate);
    }
    if (!s.context) return;
    if (s.node) {
      s.node.port.postMessage(samples, [samples.buffer]);
    } else {
      s.pending.push(samples);
    }
  }
  function pauseAudio(paused) {
    audioPaused = paused;
    for (const s of sources) {
      if (!s || !s.context) continue;
      if (paused) s.context.suspend(); else s.context.resume();
    }
  }
  // Browsers start audio only after a gesture: the setup screen's keys are one.
  function unlockAudio() {
    if (audioPaused) return;
    for (const s of sources) if (s && s.context && s.context.state === 'suspended') s.context.resume();
  }
  window.addEventListener('keydown', unlockAudio, true);
  window.addEventListener('pointerdown', unlockAudio, true);

  // --- cache files in IndexedDB ------------------------------------------------------
  let persisting = false;
  let persistedAt = 0;
  let storage = false;
  function persist() {
    if (!storage || persisting) return;
    persisting = true;
    FS.syncfs(false, (err) => {
      persisting = false;
      persistedAt = performance.now();
      if (err) console.warn('tidemark: cache files not saved: ' + err);
    });
  }
  function persistSoon() {
    if (storage && performance.now() - persistedAt > 2000) persist();
  }
  document.addEventListener('visibilitychange', () => { if (document.hidden) persist(); });

  // Private browsing may have no IndexedDB, or refuse it: the show runs and saves nothing.
  function mountCache(done) {
    FS.mkdir('/cache');
    FS.chdir('/cache');
    if (typeof indexedDB === 'undefined') {
      page.stats.storage = 'none';
      done();
      return;
    }
    try {
      FS.mount(IDBFS, {}, '/cache');
    } catch (e) {
      page.stats.storage = 'none';
      done();
      return;
    }
    FS.syncfs(true, (err) => {
      if (err) {
        console.warn('tidemark: no storage for cache files: ' + err);
        page.stats.storage = 'none';
      } else {
        storage = true;
        page.stats.storage = 'indexeddb';
      }
      done();
    });
  }

  function collectResult(statusCode) {
    const files = {};
    for (const name of FS.readdir('/run')) {
      if (name === '.' || name === '..') continue;
      const path = '/run/' + name;
      if (FS.isFile(FS.stat(path).mode)) files[name] = FS.readFile(path);
    }
    const text = (bytes) => new TextDecoder().decode(new Uint8Array(bytes));
    // Each card's own stream: interleaved left and right at `rate` (`rates` lists the
    // changes, [frame, rate], where it changed).
    const cards = streams.map((s) => {
      const samples = new Int16Array(s.frames * 2);
      let at = 0;
      for (const c of s.chunks) {
        samples.set(c, at);
        at += c.length;
      }
      return {rate: s.rate, rates: s.rates || [], samples};
    });
    return {status: statusCode, stdout: text(stdout), stderr: text(stderr), files, cards};
  }

  function ended(statusCode) {
    if (page.ended) return;
    page.ended = true;
    suspended();
    if (headless) {
      page.result = collectResult(statusCode);
      page.stats.runMs = performance.now() - runStarted;
      setStatus('Deterministic run ended with status ' + statusCode);
    } else {
      persist();
      // What the program printed as it left (the end screen) is what is left to see.
      screen.style.display = 'none';
      setStatus('The show has ended. Reload the page to see it again.');
    }
  }

  let runStarted = 0;
  window.Module = {
    canvas,
    arguments: args,
    noInitialRun: true,
    tidemarkPage: {draw, nextFrame, waitEvent, wake, toggleFullscreen, playAudio, pauseAudio,
                   ended: () => ended(null)},
    // The program starts with an empty environment, the same in every browser.
    preRun: [() => {
      ENV = {};
      getEnvStrings.strings = [];
      let line = [];
      let errLine = [];
      FS.init(null, (c) => {
        if (c === null) return;
        stdout.push(c);
        line.push(c);
        if (c === 10 && !headless) {
          consoleText.textContent += new TextDecoder().decode(new Uint8Array(line));
          line = [];
        }
      }, (c) => {
        if (c === null) return;
        stderr.push(c);
        errLine.push(c);
        if (c === 10) {
          console.warn(new TextDecoder().decode(new Uint8Array(errLine)));
          errLine = [];
        }
      });
    }],
    onExit: (code) => ended(code),
    onAbort: (what) => {
      for (const c of new TextEncoder().encode('abort: ' + what + '\n')) stderr.push(c);
      setStatus('The program stopped: ' + what);
      ended(-1);
    },
    onRuntimeInitialized: () => {
      page.stats.loadMs = performance.now() - started;
      const run = () => {
        setStatus(headless ? 'Deterministic run…' : 'Starting…');
        runStarted = performance.now();
        resumed();
        try {
          Module.callMain(args);
        } catch (e) {
          if (!(e && e.name === 'ExitStatus')) {
            for (const c of new TextEncoder().encode(String(e) + '\n')) stderr.push(c);
            ended(-1);
          }
        }
        suspended();
        // A headless run never yields, so it has finished here.
        if (headless && !page.ended) ended(Module.EXITSTATUS === undefined ? 0 : Module.EXITSTATUS);
      };
      if (headless) {
        FS.mkdir('/run');
        FS.chdir('/run');
        run();
      } else {
        mountCache(run);
      }
    },
  };
})();
